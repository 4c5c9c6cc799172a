#pragma once

#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Frames/OwnerThread.h"
#include "Platform/Surface/RetainedFrame.h"

#include <QColor>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

namespace horvex {

// The one frame a view shows, drawn in place on a drawer's thread and read on the window's.
//
// Who may touch the frame when: while a drawing is under way, the drawer alone; the window's
// thread reads the frame only through read() and the calls beside it, each of which waits for the
// drawer first. Every entry point belongs to the thread the frame was made on (checked).
//
// A drawing reaches the frame in one of three ways:
// - draw(): at once, the window's thread waiting for it (the present, after a change);
// - drawAhead(): the next turn of the clock, drawn over the picture on show while it is on show,
//   with the pixels it changes kept aside (before()): laid back over the frame they give the
//   picture on show until the turn, where takeAhead() lets them go;
// - drawAway(): a whole frame, not waited for (a picture that moves all the time); `done` runs on
//   the drawer as it finishes, given the frame to read there (to send it on, say).
// - carryAt(): the drawer shows the turns itself (see FaceFrames): a job that sleeps on the drawer
//   until a turn comes, and then takes the turn drawn ahead and draws the next through the calls
//   "on the drawer" below, each turn queueing the next. The window's thread takes them back
//   with any wait for the drawer, which wakes a job still asleep.
// Whether the frame holds what it held from the drawing before (RetainedFrame's held pictures)
// is the frame's own affair: a drawing ahead always does, the others as asked.
class FrameInPlace {
public:
    using Drawing = RetainedFrame::Drawing;
    // What a frame is drawn at: its device pixels, device pixels to a point, and the colour it
    // holds before anything is drawn on it.
    struct Look {
        QSize pixels;
        double ratio = 1;
        QColor ground;
    };

    FrameInPlace() = default;
    ~FrameInPlace(); // waits for the drawer
    FrameInPlace(const FrameInPlace&) = delete;
    FrameInPlace& operator=(const FrameInPlace&) = delete;

    // Waits for the drawer, then gives the frame.
    const RetainedFrame& read();
    // Waits for the drawer: whether the frame holds the next turn (the picture on show is then
    // the frame with read().before() laid over it).
    bool holdsAhead();
    // Where the turn drawn ahead differs from the picture on show, in the frame's device pixels.
    std::vector<QRect> aheadChanged();
    // The turn came: the frame as it is goes on show, and what was kept aside for it goes.
    void takeAhead();
    // Forgets a turn drawn ahead that will not be shown (the next drawing draws over it whole).
    void dropAhead();

    void draw(const Look& look, RetainedFrame::Holding holding, const Drawing& drawing);
    // `done`, if given, runs on the drawer as the drawing ends.
    void drawAhead(const Look& look, Drawing drawing, std::function<void()> done = nullptr);
    // `first`, if given, runs on the drawer before the frame is touched (whatever reads the frame's
    // memory apart from this is waited for there).
    void drawAway(const Look& look, Drawing drawing, std::function<void(const RetainedFrame&)> done,
                  std::function<void()> first = nullptr);
    // Runs `job` on the drawer at `when`, or sooner, told it is not due, as the window's thread
    // waits for the drawer (FrameDrawer::startAt). Until then the drawer alone touches the frame.
    void carryAt(QDeadlineTimer when, std::function<void(bool due)> job);

    // On the drawer, in a job given to carryAt() (the window's thread waits for it first): the
    // frame, whether it holds the next turn and where that changed it, the turn taken as
    // takeAhead() does, the turn after drawn ahead as drawAhead() does, and the next job queued.
    const RetainedFrame& frameOnDrawer() const { return m_frame; }
    bool holdsAheadOnDrawer() const { return m_holdsAhead; }
    const std::vector<QRect>& aheadChangedOnDrawer() const { return m_aheadChanged; }
    void takeAheadOnDrawer();
    void drawAheadOnDrawer(const Look& look, const Drawing& drawing);
    void carryAtOnDrawer(QDeadlineTimer when, std::function<void(bool due)> job);

    // The drawings from now on go into `memory` (of the size they are drawn at), which the frame
    // takes as it is: nothing known of its pixels. Memory something else reads too (the X server),
    // so that a frame drawn there is shown without a copy.
    void drawInto(QImage memory);
    // Whether a drawing may still be under way on the drawer.
    bool drawing() const { return m_pending; }
    // Waits for the drawer.
    void wait();
    // The pixels go, and so does what the faces drawn on the drawer's thread keep there.
    void letGo();

private:
    void sized(QSize pixels);

    OwnerThread m_owner;
    RetainedFrame m_frame;
    bool m_pending = false;    // a drawing may be under way: only the drawer touches what follows
    bool m_holdsAhead = false; // set by the drawer
    std::vector<QRect> m_aheadChanged; // set by the drawer
    FrameDrawer m_drawer;      // last: it goes first, finishing what it was given
};

} // namespace horvex
