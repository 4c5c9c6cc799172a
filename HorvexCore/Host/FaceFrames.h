#pragma once

#include "Host/FrameInPlace.h"
#include "Model/ClockFace.h"
#include "Platform/Date.h"
#include "Platform/Frames/FrameSchedule.h"
#include "Platform/Frames/OwnerThread.h"
#include "Platform/Frames/ViewExposure.h"
#include "Platform/Frames/WindowPixels.h"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace horvex {

// How far burn-in protection moves a picture at an instant: round a circle of `burnInRadius`
// points, once an hour, by the UTC minute; nowhere when it is off.
inline constexpr double burnInRadius = 4;
QPointF burnInShift(bool on, Date date);

// Whether a face of `cadence` is drawn 30 times a second: a continuous one, unless the desktop
// asks for less motion or the machine is too warm.
bool movesAllTheTime(FaceCadence cadence, bool reduceMotion, bool thermallyConstrained);

// The frames a view shows on its canvas (a face, a board, a scene), from the clock's turn to the
// window's pixels.
//
// When: one precise timer (FrameSchedule) ticks on a steady beat for a picture that moves all the
// time, or just after the second or minute turns for one that changes only then; nothing is
// drawn while the view cannot be seen (ViewExposure), and the current picture is drawn the
// moment it can be again.
// What: one frame (FrameInPlace). For a picture that changes only as the clock turns, the next
// turn's picture is drawn ahead into it on the drawer's thread, in place, with the pixels that
// drawing changed kept aside as they were: laid back over the frame, they give the picture on
// show until the turn, where they are let go and only what changed is painted again. A second
// whole frame would cost the window's size again in memory for a picture that changes a few dots
// a second. A picture that moves all the time is drawn on the drawer while the window's thread
// goes on, and painted the moment it is finished, before the next beat draws into it again: views
// on two screens draw side by side.
// Where: on X11 what changed once a second goes straight to the window (WindowPixels), past Qt's
// backing store; an expose of such pixels is painted afresh through Qt, whose copy is older. A
// host may have the frames of a picture that moves all the time go straight too (see
// sendStraightToWindow): each is then drawn in memory the X server reads and put into the window
// by the drawer that drew it, nothing copied and nothing waited for.
// Who: the window's thread shows each frame, but for the turns of a once-a-second picture in the
// steady state (see carryTurns): shown through shared memory with nothing over what they change,
// they are shown by the drawer that drew them ahead, which sleeps until each turn comes, puts what
// it changed into the window, and draws the next. The window's thread sleeps meanwhile; it takes
// the turns back (takeBackTurns) whenever it has anything to do with the frame, and at the latest
// at the turn where something it answers for changes: the minute (the host's words for the face),
// the burn-in offset, and whether the screens sleep (asked every few seconds where only asking
// tells, see ViewExposure::readyToDraw).
// Burn-in: the frame lies at the shift the source gives; what the shift bares at the canvas's
// edges continues the frame's own edge. A source may draw its picture larger than the canvas by a
// margin on every side instead, so the shift never bares anything.
//
// Every public member belongs to the thread the frames were made on (the window's), and says so
// when it is called from another.
//
// What is drawn comes in from the host (Source); out come the canvas's picture (paint) and the
// word that a frame went on show (shown).
class FaceFrames : public QObject {
    Q_OBJECT
public:
    // The present instant; the wall clock unless a caller gives another (a test, say).
    using Clock = std::function<Date()>;
    using Drawing = FrameInPlace::Drawing;

    // What the host tells of the picture it shows, asked as each frame is drawn.
    struct Source {
        // The picture at an instant on a canvas of a size, in points: run on the drawer's thread,
        // so it holds by value what it reads of the host (the face itself excepted, which the
        // host keeps until finishDrawing()). Null: only the ground.
        std::function<Drawing(Date date, SizeF size)> drawing;
        // The pictures of the turns to come on a canvas of a size, while nothing but the instant
        // changes: made on the window's thread, each called on the drawer's, so it holds by value
        // all it reads of the host but the face. Unset: every turn is shown by the window's thread.
        std::function<std::function<Drawing(Date date)>(SizeF size)> drawingsAhead;
        std::function<QColor()> ground; // what the frame holds before anything is drawn
        // How often the picture changes: a beat for one that moves all the time, else the turn
        // of the second or of the minute.
        std::function<FrameSchedule::Step()> cadence;
        std::function<bool()> followsHeat; // a picture that gives way to the machine's heat is shown
        std::function<QPointF(Date)> shift; // the burn-in offset at an instant, in points
        // How far the picture reaches beyond the canvas on every side, in points (none unset).
        std::function<double()> margin;
        // Where something of the host's other than the frame shows over the canvas, in the
        // coordinates of the window `native`: the chrome's buttons, the hint or the card.
        // Unset: nothing does.
        std::function<QRegion(const QWidget* native)> cover;
    };

    // Draws on `canvas`, `view` or a child of it that fills it; watches whether `view` can be seen.
    FaceFrames(QWidget* view, QWidget* canvas, Source source);
    ~FaceFrames() override;

    void setClock(Clock clock);
    Date now() const { return m_clock(); }

    // Draws the present frame at once, and the next turn's ahead: what it shows changed.
    void draw();
    // Draws the frame of `date` at once, whether or not the view can be seen.
    void drawAt(Date date);
    // Arms the timer for the next frame as the cadence asks, or stops it out of sight.
    void schedule();
    // The cadence or environment changed (reduce motion, heat): a new beat from now.
    void restart();
    // A frame is due (the timer's tick): the one drawn ahead at a turn, else a fresh one.
    void frameDue();
    // Frames of a picture that moves all the time go from the drawer straight to the window, past
    // Qt, where the X server offers shared memory; the widgets that lie over the canvas are drawn
    // as pictures and laid over each frame there. Only for a window where every widget over the
    // canvas only draws over it (never reads what lies beneath, as an effect that blurs it
    // would), and is painted again by Qt whenever it changes (as widgets are).
    void sendStraightToWindow(bool on) { m_straightAllowed = on; }
    // No frame is drawn or scheduled until resumed (the host is leaving).
    void halt();
    void resume();
    // The view is hidden: no timer, no heat followed, and the window no longer grounded.
    void stop();
    // Waits for the drawer: nothing then draws with what it was given.
    void finishDrawing();
    // Paints the canvas's `region`: the frame at its burn-in offset, on its ground.
    void paint(QPainter& painter, const QRegion& region);

    bool canBeSeen() const;
    int scheduledDelay() const { return m_schedule.interval(); }
    FrameSchedule::Step step() const { return m_schedule.step(); }
    // Frames gone on show, and the instant the one on show was drawn for: read as the drawer that
    // shows a turn writes them (each turn puts its pixels and counts itself under one lock).
    quint64 framesDrawn() const;
    Date frameDate() const;
    // How many times a frame fell due on the window's thread (its timer ticked, or the drawer
    // handed a turn back): for a test of who shows the turns.
    quint64 ticks() const { return m_ticks; }
    // While shown() is out: whether the frame is a turn of the clock drawn ahead, shown in place
    // of the one before it, so that nothing but the instant changed since that one.
    bool showsATurn() const { return m_showsTurn; }
    // Where the frame of an instant lies on the canvas, in points.
    QRect frameRect(Date date) const;
    // The ground around the frame on show: the picture's own where it lays one over the whole
    // frame, else the source's.
    QColor ground() const;

signals:
    // A frame went on show (painted or put to the window, or asked to be painted).
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameInPlace::Look look() const;
    SizeF pictureSize() const;
    bool canDraw() const;
    bool showFrameDrawnAhead();
    void letGoOfPictures();
    bool drawAhead();
    // The turns the drawer shows itself (see the class's comment), and how it does.
    struct Carry;
    void carryTurns();
    void takeBackTurns();
    void carryTurn(const std::shared_ptr<const Carry>& carry, bool due);
    void handBackTurns(const Carry& carry, bool turnDue);
    void drawAway();
    void awayDone(Date date, quint64 generation);
    bool sendStraight(Date date);
    void straightDone(bool sent, bool owed);
    bool settleStraight();
    void syncStraight();
    void collectOverlays(QWidget* native, int scale, const QRect& shown);
    void watchExposes(QWindow* window);
    // The pixels put past Qt, once the drawer is done with them.
    WindowPixels& windowPixels();
    void frameShown(std::optional<std::vector<QRect>> changed = std::nullopt, bool now = false);
    bool putChanged(const std::vector<QRect>& changed);
    // Puts the window's pixels at `inWindow` (in points): given the frame (nothing lies over it
    // there), its rows where it lies at `frameAt` (device pixels of the window); else the widgets
    // drawn.
    bool putRect(QWidget* native, int scale, const QRect& inWindow, const QImage* frame, QPoint frameAt);
    // Fills `to` (rows `bytesPerLine` apart) with what paint() shows at `target`, device pixels
    // of the window where `frame` lies at `frameAt`.
    static void copyFrameRows(const QImage& frame, QPoint frameAt, uchar* to, qsizetype bytesPerLine,
                              const QRect& target);
    QWidget* widgetToDraw(QWidget* native, const QRect& inWindow) const;
    // Where widgets Qt paints after the view lie, in the coordinates of the window `native`.
    QRegion widgetsOverTheView(QWidget* native) const;
    // Where anything but the frame shows over the canvas, in the coordinates of the window
    // `native`: the widgets Qt paints over the view, and the source's cover.
    QRegion overTheFace(QWidget* native) const;
    void groundTheWindow();
    void releaseWindowGround();
    QPoint frameOffset() const { return frameRect(m_frameDate).topLeft(); }
    qint64 nowMsecs() const;

    OwnerThread m_owner;
    QWidget* m_view;
    QWidget* m_canvas;
    Source m_source;
    Clock m_clock;
    bool m_wallClock = true; // no clock given: the drawer may read the time itself
    bool m_halted = false;
    FrameSchedule m_schedule; // one precise timer: the steady beat, or the next turn of the clock
    ViewExposure* m_exposure = nullptr;
    Date m_aheadDate;  // the turn drawn ahead
    Date m_aheadUntil; // the turn after, when it is out of date
    bool m_awayInFlight = false; // a frame is being drawn away
    bool m_awayOwed = false; // a beat came while a frame was drawn away: the next starts as it is shown
    quint64 m_generation = 0; // a frame drawn away for an older one is not shown
    WindowPixels m_windowPixels; // what goes to the X window past Qt (use windowPixels())

    // Frames sent straight to the window by the drawer (see sendStraightToWindow).
    // What lies over the canvas, drawn, at its place in the window (device pixels).
    struct Overlay {
        QImage picture;
        QRect at;
    };
    bool m_straightAllowed = false;
    bool m_straightRefused = false; // a frame could not be sent so: Qt paints them from then on
    std::vector<Overlay> m_overlays;
    bool m_overlaysStale = true; // Qt painted the window since they were drawn: drawn again
    std::shared_ptr<SharedMemory> m_straightMemory; // the frame, and after it what lies under overlays
    // Whether the drawer is drawing a frame to send straight, and whether a beat came meanwhile
    // (it then says when it is done, so the next starts at once). Set to drawing by the window's
    // thread, back to idle by the drawer once it has done with the frame and the pixels.
    enum StraightState : int { straightIdle, straightDrawing, straightOwed };
    std::atomic<int> m_straight{straightIdle};
    std::optional<Date> m_straightDate; // a frame given to go straight, not yet counted as shown
    bool m_sentStraight = false; // put straight since the last time the X server was waited for
    // Where the window shows pixels sent past Qt (or a little more), in the canvas's coordinates:
    // Qt's own copy of it is older, so an expose there is painted afresh rather than copied from
    // that copy.
    QRegion m_sentPastQt;
    QPointer<QWindow> m_exposeWatched;
    QPointer<QWidget> m_updatesWatched; // the window whose paints stop the drawer's turns
    bool m_renderingToSend = false;
    QPointer<QWindow> m_groundedWindow; // the window told to show m_windowGround where it grows
    WId m_groundedID = 0;
    QColor m_windowGround;
    QColor m_ground; // ground() of the frame on show, read as it went on show
    bool m_showsTurn = false;
    // Turns shown by the drawer: handed to it (and the window's timer set for the turn after
    // them), what it needs fixed as they were handed, and which handing over it is.
    bool m_carrying = false;
    std::shared_ptr<const Carry> m_carry;
    quint64 m_carryGeneration = 0;
    bool m_putBare = false; // the last changes put went from the frame as it is, nothing over any
    quint64 m_ticks = 0;
    // Written by the window's thread, and by the drawer while it shows the turns (under the lock).
    mutable std::mutex m_shownLock;
    Date m_frameDate;
    quint64 m_framesDrawn = 0;
    FrameInPlace m_frame; // last: it goes first, waiting for its drawer
};

} // namespace horvex
