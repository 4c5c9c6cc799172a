#pragma once

#include "Model/ClockDetailContext.h"
#include "Host/HostGesture.h"
#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"
#include "Platform/Date.h"
#include "Platform/Desktop/DisplaySleepInhibitor.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Frames/FrameSchedule.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/RetainedFrame.h"
#include "Platform/Frames/ViewExposure.h"
#include "Platform/Frames/WindowPixels.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace horvex {

class FaceTextScan;
class ScreenDataStore;
class FaceHostView;

// One round button of the host's chrome; paints its own symbol at the chrome's opacity.
class FaceHostChromeButton : public QAbstractButton {
    Q_OBJECT
public:
    FaceHostChromeButton(const QString& symbol, QWidget* parent);
    void setAccent(const QColor& accent);
    void setChromeOpacity(double opacity);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_glyph;
    QColor m_accent;
    double m_opacity = 0.24;
    QImage m_picture; // the button as last painted, for the accent and opacity below
    QColor m_pictureAccent;
    double m_pictureOpacity = -1;
};

// The area the face is drawn in; it takes the drags, taps and accessibility actions.
class FaceCanvasWidget : public QWidget {
    Q_OBJECT
public:
    explicit FaceCanvasWidget(FaceHostView* host);
    FaceHostView* host() const { return m_host; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    FaceHostView* m_host;
};

// Shows one face over the whole window and lets the user step through faces, styles,
// themes and languages by drag, tap, wheel, key or accessibility action. Keeps its own
// copy of the settings, loaded from the shared suite when it is made; every change it
// makes is written back to the suite at once.
class FaceHostView : public QWidget {
    Q_OBJECT
public:
    FaceHostView(std::optional<ClockDetailContext> context, std::function<void()> onExit,
                 QWidget* parent = nullptr);
    ~FaceHostView() override;

    // ---- State the presenter and tests read --------------------------------
    const HorvexSettings& settings() const { return m_settings; }
    int faceIndex() const { return m_faceIndex; }
    const std::optional<ClockDetailContext>& detailContext() const { return m_detailContext; }
    const FaceDescriptor& currentDescriptor() const;
    FacePalette currentPalette() const;
    std::optional<FaceVariant> currentVariant() const;
    QList<QList<int>> categoryGroups() const;
    bool hasCategorySiblings() const;
    std::optional<GestureCommand> tapCommand() const;
    bool hintVisible() const { return m_hintVisible; }
    bool introVisible() const { return m_introVisible; }
    // Where the intro card was last drawn (empty before it has been).
    QRect introCardArea() const { return m_introCard; }
    // Whether the chrome's row sits at the bottom, clear of words the face writes at the top.
    bool chromeBelow() const { return m_chromeBelow; }
    bool isContinuous() const; // 30 frames a second rather than one
    bool reduceMotion() const { return m_reduceMotion; }
    bool thermalThrottled() const { return m_thermalThrottled; }
    bool keepAwakeActive() const { return m_inhibitor.isActive(); }
    // The canvas offset of burn-in protection at an instant.
    QPointF burnInOffset(Date date) const;
    static QPointF burnInOffset(bool burnInShift, Date date);
    QString canvasAccessibleLabel(Date date) const;
    QString canvasAccessibleValue() const;
    QString canvasAccessibleHint() const;
    // Milliseconds until the next frame is due; -1 when none is scheduled.
    int scheduledFrameDelay() const { return m_schedule.interval(); }
    // Whether the face can be seen at all; frames are drawn only then.
    bool canBeSeen() const { return m_exposure->canBeSeen(); }
    // How the next frames are timed while shown.
    FrameSchedule::Step frameStep() const { return m_schedule.step(); }
    // How many frames have been shown (for measurements).
    quint64 framesDrawn() const { return m_framesDrawn; }
    // The instant the picture on show was drawn for.
    Date frameDate() const { return m_frameDate; }

    static const QList<GestureCommand>& accessibilityCommands();
    static QList<GestureCommand> accessibilityCommands(const FaceDescriptor& descriptor, bool hasCategorySiblings);

    // ---- Input -------------------------------------------------------------
    void perform(GestureCommand command);
    void stepItem(int delta);
    // A whole record: what differs is saved to the suite, keep-awake re-applied.
    void setSettings(const HorvexSettings& settings);
    // One edit of the settings sheet, saved as it is.
    void changeSettings(const HorvexSettings::Change& change);
    // A face chosen in the settings sheet; unknown ids are ignored.
    void faceSelected(const QString& faceID);
    // Adjustable action of the canvas: +1 increments, -1 decrements.
    void adjust(int delta);
    // Default activation of the canvas: what a single tap does, without the delay.
    void activate();

    // Drag and tap handling, in the canvas's coordinates, with event times in seconds.
    void dragChanged(QPointF start, QPointF location, double time);
    void dragEnded(QPointF start, QPointF location, QSizeF predictedEndTranslation, double time);
    void dragCancelled();
    void handleTap(double time);

signals:
    // The controls button, Ctrl+, or a swipe from the trailing edge asked for the settings sheet.
    void controlsRequested();
    void frameDrawn();

protected:
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FaceCanvasWidget;
    void exit();
    void selectFace(int index);
    void stepStyle(int delta);
    void stepTheme(int delta);
    void stepLanguage(int delta);
    void showHint();
    // Marks a face as introduced and shows its card; true when the settings changed.
    bool introduceFace(const QString& faceID);
    void showIntro();
    void prepare(int index);
    const ClockFace* faceForFrame();
    // Writes what changed since the record was last loaded or written, once per step.
    void saveSettings();
    // Writes one change, judged against `held` (the host's copy before it).
    void writeSettings(const HorvexSettings::Change& change, const HorvexSettings& held);
    void settingsChanged();
    void applyKeepAwake();
    void cancelPendingTap();
    void scheduleFrame();
    FrameSchedule::Step waitingStep();
    void timelineChanged();
    void frameDue();
    void drawFrame();
    bool showFrameDrawnAhead();
    void drawAhead();
    // Waits for the drawer to finish what it was given; the picture drawn ahead is then the GUI
    // thread's, to show at once or never.
    void waitForDrawer();
    // Shows the frame just made; `changed` is what changed on the canvas, all of it when absent.
    void frameShown(std::optional<QRect> changed = std::nullopt);
    // Sends what lies at `changed` (the canvas's coordinates) straight to the X window, the
    // chrome and anything else over the canvas included; false where Qt must paint it instead.
    bool putChanged(const QRect& changed);
    // Fills `picture` with the window's pixels at `inWindow` straight from the frame when nothing
    // lies over the face there; false when anything else is painted there.
    bool copyUncoveredFrame(QImage& picture, const QWidget* native, const QRect& inWindow) const;
    // Has the X window show the face's ground where it grows, until a frame is painted there.
    void groundTheWindow();
    // Where the frame on show lies on the canvas: its burn-in offset on whole points.
    QPoint frameOffset() const;
    QSize framePixels() const;
    // The ground around the frame on show: the face's own where it lays one over the whole frame,
    // else the palette's.
    QColor frameGround() const;
    FaceEnvironment frameEnvironment() const;
    void paintCanvas(QPainter& painter);
    void refreshChrome();
    // The chrome's row at the top, or at the bottom where the face writes under the top's buttons
    // and not under the bottom's; and a corner for the intro card clear of the face's words.
    void placeChrome();
    QRect introCardAt(QSize card) const;
    void setHintVisible(bool visible);
    void setIntroVisible(bool visible);
    HostGestureLayoutDirection gestureDirection() const;

    HorvexSettings m_settings;
    // The record as this host last loaded or wrote it: what a save compares against.
    HorvexSettings m_storedSettings;
    int m_faceIndex = 0;
    bool m_hintVisible = false;
    QTimer m_hintHideTimer;
    bool m_introVisible = false;
    QTimer m_introHideTimer;
    std::optional<double> m_touchStart;
    std::optional<double> m_lastTapAt;
    QTimer m_pendingTap;
    int m_cacheIndex = -1;
    std::unique_ptr<ClockFace> m_cachedFace;
    std::unique_ptr<ClockFace> m_frameFace;
    bool m_thermalThrottled = false;
    bool m_reduceMotion = false;
    DisplaySleepInhibitor m_inhibitor;
    std::optional<HostGestureIntent> m_lockedGestureIntent;
    bool m_gestureRejected = false;
    ScreenDataStore* m_dataStore = nullptr;
    std::function<void()> m_onExit;
    std::optional<ClockDetailContext> m_detailContext;

    FaceCanvasWidget* m_canvas = nullptr;
    QWidget* m_chrome = nullptr;
    FaceTextScan* m_textScan = nullptr; // where the face writes, for the chrome and the card
    bool m_chromeBelow = false;
    QRect m_introCard;
    // The corner last chosen for a card, and what it was chosen for.
    mutable std::tuple<QSize, QSize, bool, qint64> m_introCardAsked{};
    mutable QRect m_introCardChosen;
    FaceHostChromeButton* m_backButton = nullptr;
    FaceHostChromeButton* m_controlsButton = nullptr;
    FrameSchedule m_schedule; // one precise timer: the steady beat, or the next turn of the clock
    ViewExposure* m_exposure = nullptr;
    RetainedFrame m_frame; // the picture on show
    // The picture for the next turn of the clock, drawn while the current one is on show. Only
    // the drawer touches it while m_aheadPending; the GUI thread waits for the drawer first.
    RetainedFrame m_ahead;
    Date m_aheadDate;  // the turn it shows
    Date m_aheadUntil; // the turn after, when it is out of date
    QRect m_aheadChanged; // in its pixels: where it differs from the picture on show
    bool m_aheadPending = false;
    FrameDrawer m_drawer; // where frames are drawn: Qt fills in place there, on one core
    WindowPixels m_windowPixels; // once-a-second changes, sent to the X window past Qt
    // Where the window shows pixels sent past Qt, in the canvas's coordinates: Qt's own copy of
    // it is older, so an expose there is painted afresh rather than copied from that copy.
    QRegion m_sentPastQt;
    QPointer<QWindow> m_exposeWatched;
    QPointer<QWindow> m_groundedWindow; // the window told to show m_windowGround where it grows
    WId m_groundedID = 0;
    QColor m_windowGround;
    bool m_renderingToSend = false;
    Date m_frameDate;
    quint64 m_framesDrawn = 0;
    double m_hintOpacity = 0;
    double m_introOpacity = 0;
    double m_chromeOpacity = 0.24;
    QVariantAnimation m_hintAnimation;
    QVariantAnimation m_introAnimation;
    QVariantAnimation m_chromeAnimation;
    bool m_exiting = false;
    int m_wheelAccumulated = 0;
};

} // namespace horvex
