#pragma once

#include "Host/FaceFrames.h"
#include "Host/HostGesture.h"
#include "Model/ClockDetailContext.h"
#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"
#include "Platform/Date.h"
#include "Platform/Desktop/DisplaySleepInhibitor.h"

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace horvex {

class FaceCanvasWidget;
class FaceHostChrome;
class FaceTextScan;
class ScreenDataStore;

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
    bool hintVisible() const;
    bool introVisible() const;
    // Where the intro card was last drawn (empty before it has been).
    QRect introCardArea() const;
    // Whether the chrome's row sits at the bottom, clear of words the face writes at the top.
    bool chromeBelow() const;
    bool isContinuous() const; // 30 frames a second rather than one
    bool reduceMotion() const { return m_reduceMotion; }
    bool thermalThrottled() const { return m_thermalThrottled; }
    bool keepAwakeActive() const { return m_inhibitor.isActive(); }
    // The canvas offset of burn-in protection at an instant.
    QPointF burnInOffset(Date date) const;
    QString canvasAccessibleLabel(Date date) const;
    QString canvasAccessibleValue() const;
    QString canvasAccessibleHint() const;
    // Milliseconds until the next frame is due; -1 when none is scheduled.
    int scheduledFrameDelay() const { return m_frames->scheduledDelay(); }
    // Whether the face can be seen at all; frames are drawn only then.
    bool canBeSeen() const { return m_frames->canBeSeen(); }
    // How the next frames are timed while shown.
    FrameSchedule::Step frameStep() const { return m_frames->step(); }
    // How many frames have been shown (for measurements).
    quint64 framesDrawn() const { return m_frames->framesDrawn(); }
    // How many times a frame fell due on the window's thread (FaceFrames::ticks).
    quint64 frameTicks() const { return m_frames->ticks(); }
    // The instant the picture on show was drawn for.
    Date frameDate() const { return m_frames->frameDate(); }
    // The face's frames: their timing, the pictures and their clock.
    FaceFrames& frames() const { return *m_frames; }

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

private:
    friend class FaceCanvasWidget;
    void exit();
    void selectFace(int index);
    void stepStyle(int delta);
    void stepTheme(int delta);
    void stepLanguage(int delta);
    // Marks a face as introduced and shows its card; true when the settings changed.
    bool introduceFace(const QString& faceID);
    void prepare(int index);
    const ClockFace* faceForFrame();
    // Writes what changed since the record was last loaded or written, once per step.
    void saveSettings();
    // Writes one change, judged against `held` (the host's copy before it).
    void writeSettings(const HorvexSettings::Change& change, const HorvexSettings& held);
    void settingsChanged();
    void applyKeepAwake();
    void cancelPendingTap();
    FaceEnvironment frameEnvironment() const;
    // A frame went on show: the canvas tells what it now shows.
    void frameWentOnShow();
    void setCanvasLabel(Date date);
    // Where the hint, the card or a widget of the host lies over the face (FaceHostChrome::faceCover).
    QRegion faceCover(const QWidget* native) const;
    HostGestureLayoutDirection gestureDirection() const;

    HorvexSettings m_settings;
    // The record as this host last loaded or wrote it: what a save compares against.
    HorvexSettings m_storedSettings;
    int m_faceIndex = 0;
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
    FaceHostChrome* m_chrome = nullptr; // the buttons, the hint and the intro card over the face
    FaceFrames* m_frames = nullptr; // the face's frames, from the clock's turn to the window
    FaceTextScan* m_textScan = nullptr; // where the face writes, followed as each frame goes on show
    qint64 m_labelMinute = 0; // the minute of the last frame shown, that the canvas's label reads
    bool m_exiting = false;
    int m_wheelAccumulated = 0;
};

} // namespace horvex
