#pragma once

#include "Model/ClockFace.h"
#include "Platform/Date.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Frames/FrameSchedule.h"
#include "Platform/Frames/ViewExposure.h"
#include "Platform/Frames/WindowPixels.h"
#include "Platform/Surface/RetainedFrame.h"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWindow>

#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace horvex {

class FaceTextScan;

// The frames of the face a host shows on its canvas, from the clock's turn to the window's pixels.
//
// When: one precise timer (FrameSchedule) ticks on a steady beat for a face that moves all the
// time, or just after the second or minute turns for one that changes only then; nothing is
// drawn while the view cannot be seen (ViewExposure), and the current picture is drawn the
// moment it can be again.
// What: one retained frame. For a face that changes only as the clock turns, the next turn's
// picture is drawn ahead into it on the drawer's thread, in place, with the pixels that drawing
// changed kept aside as they were: laid back over the frame, they give the picture on show until
// the turn, where they are let go and only what changed is painted again. A second whole frame
// would cost the window's size again in memory for a picture that changes a few dots a second.
// Where: on X11 what changed once a second goes straight to the window (WindowPixels), past Qt's
// backing store; an expose of such pixels is painted afresh through Qt, whose copy is older.
//
// Face and environment come in from the host (Source); out come the canvas's picture (paint) and
// the word that a frame went on show (shown).
class FaceFrames : public QObject {
    Q_OBJECT
public:
    // The present instant; the wall clock unless a caller gives another (a test, say).
    using Clock = std::function<Date()>;

    // What the host tells of the face it shows, asked as each frame is drawn.
    struct Source {
        std::function<const ClockFace*()> face; // null: nothing drawn on the ground
        std::function<QString()> faceID;
        std::function<FaceEnvironment()> environment;
        std::function<bool()> continuous;   // drawn 30 times a second
        std::function<bool()> followsHeat;  // a face that gives way to the machine's heat is shown
        std::function<QPointF(Date)> shift; // the burn-in offset at an instant, in points
        // Whether something of the host's other than the frame shows at `inWindow` (the
        // coordinates of the window `native`): the chrome's buttons, the hint or the card.
        std::function<bool(const QWidget* native, const QRect& inWindow)> covered;
    };

    // Draws on `canvas`, a child of `view` that fills it; watches whether `view` can be seen.
    FaceFrames(QWidget* view, QWidget* canvas, Source source);
    ~FaceFrames() override;

    void setClock(Clock clock);

    // Draws the present frame at once, and the next turn's ahead: what it shows changed.
    void draw();
    // Arms the timer for the next frame as the face's cadence asks, or stops it out of sight.
    void schedule();
    // The cadence or environment changed (reduce motion, heat): a new beat from now.
    void restart();
    // A frame is due (the timer's tick): the one drawn ahead at a turn, else a fresh one.
    void frameDue();
    // No frame is drawn or scheduled until resumed (the host is leaving).
    void halt();
    void resume() { m_halted = false; }
    // The view is hidden: no timer, no heat followed, and the window no longer grounded.
    void stop();
    // Waits for the drawer: nothing then draws with the face it was given.
    void finishDrawing();
    // Paints the canvas's `region`: the frame at its burn-in offset, on the face's ground.
    void paint(QPainter& painter, const QRegion& region);

    bool canBeSeen() const;
    int scheduledDelay() const { return m_schedule.interval(); }
    FrameSchedule::Step step() const { return m_schedule.step(); }
    quint64 framesDrawn() const { return m_framesDrawn; }
    // The instant the picture on show was drawn for.
    Date frameDate() const { return m_frameDate; }
    // The ground around the frame on show: the face's own where it lays one over the whole
    // frame, else the palette's.
    QColor ground() const;
    FaceTextScan* textScan() const { return m_textScan; }

signals:
    // A frame went on show (painted or put to the window, or asked to be painted).
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameSchedule::Step waitingStep();
    bool showFrameDrawnAhead();
    void letGoOfPictures();
    void drawAhead();
    void frameShown(std::optional<std::vector<QRect>> changed = std::nullopt);
    bool putChanged(const std::vector<QRect>& changed);
    bool putRect(QWidget* native, int scale, const QRect& changed);
    bool copyUncoveredFrame(QImage& picture, const QWidget* native, const QRect& inWindow) const;
    void groundTheWindow();
    void releaseWindowGround();
    QPoint frameOffset() const;
    QSize framePixels() const;
    qint64 nowMsecs() const;

    QWidget* m_view;
    QWidget* m_canvas;
    Source m_source;
    Clock m_clock;
    bool m_halted = false;
    FaceTextScan* m_textScan = nullptr; // where the face writes, for the chrome and the card
    FrameSchedule m_schedule; // one precise timer: the steady beat, or the next turn of the clock
    ViewExposure* m_exposure = nullptr;
    // The picture on show; or, while m_holdsAhead, the next turn's, with the pixels of the one on
    // show kept in its before(). Only the drawer touches it while m_aheadPending; the GUI thread
    // waits for the drawer first.
    RetainedFrame m_frame;
    Date m_aheadDate;  // the turn drawn ahead
    Date m_aheadUntil; // the turn after, when it is out of date
    // In the frame's pixels: where the turn drawn ahead differs from the picture on show.
    std::vector<QRect> m_aheadChanged;
    bool m_aheadPending = false; // the drawer may still be drawing ahead
    bool m_holdsAhead = false;   // set by the drawer: m_frame holds the next turn
    FrameDrawer m_drawer; // where frames are drawn: Qt fills in place there, on one core
    WindowPixels m_windowPixels; // once-a-second changes, sent to the X window past Qt
    // Where the window shows pixels sent past Qt, in the canvas's coordinates: Qt's own copy of
    // it is older, so an expose there is painted afresh rather than copied from that copy.
    QRegion m_sentPastQt;
    QPointer<QWindow> m_exposeWatched;
    bool m_renderingToSend = false;
    QPointer<QWindow> m_groundedWindow; // the window told to show m_windowGround where it grows
    WId m_groundedID = 0;
    QColor m_windowGround;
    QColor m_ground; // ground() of the frame on show, read as it went on show
    Date m_frameDate;
    quint64 m_framesDrawn = 0;
};

} // namespace horvex
