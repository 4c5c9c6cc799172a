#include "Host/FrameInPlace.h"

namespace horvex {

FrameInPlace::~FrameInPlace()
{
    m_owner.check("FrameInPlace::~FrameInPlace");
    wait();
}

void FrameInPlace::wait()
{
    m_owner.check("FrameInPlace::wait");
    if (!m_pending)
        return;
    m_drawer.waitForDone();
    m_pending = false;
}

const RetainedFrame& FrameInPlace::read()
{
    wait();
    return m_frame;
}

bool FrameInPlace::holdsAhead()
{
    wait();
    return m_holdsAhead;
}

std::vector<QRect> FrameInPlace::aheadChanged()
{
    wait();
    return m_holdsAhead ? m_aheadChanged : std::vector<QRect>();
}

void FrameInPlace::takeAhead()
{
    wait();
    takeAheadOnDrawer();
}

void FrameInPlace::takeAheadOnDrawer()
{
    m_frame.dropBefore();
    m_holdsAhead = false;
    m_aheadChanged.clear();
}

void FrameInPlace::dropAhead()
{
    wait();
    m_holdsAhead = false;
    m_aheadChanged.clear();
}

void FrameInPlace::sized(QSize pixels)
{
    // What the sizes before left free goes back to the system once the size settles.
    if (m_frame.size() != pixels)
        m_drawer.handBackHeapSoon();
}

void FrameInPlace::draw(const Look& look, RetainedFrame::Holding holding, const Drawing& drawing)
{
    wait();
    sized(look.pixels);
    m_holdsAhead = false;
    m_aheadChanged.clear();
    m_drawer.run([&] { m_frame.redraw(look.pixels, look.ratio, look.ground, holding, drawing); });
}

void FrameInPlace::drawAhead(const Look& look, Drawing drawing, std::function<void()> done)
{
    wait();
    m_holdsAhead = false;
    m_aheadChanged.clear();
    m_pending = true;
    m_drawer.start([this, look, drawing = std::move(drawing), done = std::move(done)] {
        drawAheadOnDrawer(look, drawing);
        if (done)
            done();
    });
}

void FrameInPlace::drawAheadOnDrawer(const Look& look, const Drawing& drawing)
{
    // Refused, with nothing drawn, for a frame of another size or ground: the turn then draws
    // afresh.
    m_holdsAhead = m_frame.redrawKeepingBefore(look.pixels, look.ratio, look.ground, drawing);
    m_aheadChanged = m_holdsAhead ? m_frame.changedSinceBefore() : std::vector<QRect>();
}

void FrameInPlace::carryAt(QDeadlineTimer when, std::function<void(bool due)> job)
{
    m_owner.check("FrameInPlace::carryAt");
    // Behind whatever the drawer was given before (the turn being drawn ahead): not waited for.
    m_pending = true;
    m_drawer.startAt(when, std::move(job));
}

void FrameInPlace::carryAtOnDrawer(QDeadlineTimer when, std::function<void(bool due)> job)
{
    m_drawer.startAt(when, std::move(job));
}

void FrameInPlace::drawAway(const Look& look, Drawing drawing, std::function<void(const RetainedFrame&)> done,
                            std::function<void()> first)
{
    wait();
    sized(look.pixels);
    m_holdsAhead = false;
    m_aheadChanged.clear();
    m_pending = true;
    m_drawer.start([this, look, drawing = std::move(drawing), done = std::move(done), first = std::move(first)] {
        if (first)
            first();
        // Every pixel changes: nothing to hold for the next one.
        m_frame.redraw(look.pixels, look.ratio, look.ground, RetainedFrame::Holding::none, drawing);
        if (done)
            done(m_frame);
    });
}

void FrameInPlace::drawInto(QImage memory)
{
    wait();
    // The heap the frame lay in before is handed back once the size settles.
    m_drawer.handBackHeapSoon();
    m_holdsAhead = false;
    m_aheadChanged.clear();
    m_frame.adopt(std::move(memory));
}

void FrameInPlace::letGo()
{
    wait();
    m_holdsAhead = false;
    m_aheadChanged.clear();
    m_frame = RetainedFrame();
    m_drawer.letGoOfKept();
}

} // namespace horvex
