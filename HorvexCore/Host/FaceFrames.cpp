#include "Host/FaceFrames.h"

#include "Faces/FaceTextScan.h"
#include "Platform/Desktop/ThermalState.h"
#include "Platform/Frames/ViewExposure.h"
#include "Platform/Surface/PixelMath.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace horvex {

namespace {
// Whether a widget inside the window shows over part of `inWindow` (the window's coordinates).
bool liesOver(const QWidget* widget, const QWidget* native, const QRect& inWindow)
{
    return widget && !widget->isWindow() && widget->isVisible()
           && QRect(widget->mapTo(native, QPoint(0, 0)), widget->size()).intersects(inWindow);
}

// The ground around `frame`: the colour of its four corners where they agree and are opaque,
// else `palette`.
QColor groundOf(const QImage& frame, const QColor& palette)
{
    // A face that lays a ground of its own over the whole frame (Classic's light one, say) shows
    // it at all four corners; another leaves the palette's there, or draws something of its own.
    if (frame.isNull() || frame.width() < 2 || frame.height() < 2)
        return palette;
    const QRgb corner = frame.pixel(0, 0);
    const int right = frame.width() - 1, bottom = frame.height() - 1;
    if (qAlpha(corner) != 255 || frame.pixel(right, 0) != corner || frame.pixel(0, bottom) != corner
        || frame.pixel(right, bottom) != corner)
        return palette;
    return QColor::fromRgb(corner);
}

// Draws `frame` (opaque) at `at` on a canvas of `canvas`, and continues its edge pixels over what
// the offset bares around it: a face's picture runs on to the canvas's edge, whatever its ground
// (a sky that brightens towards one side, a texture), rather than meeting a strip of one colour.
void drawContinued(QPainter& p, const QImage& frame, QPoint at, const QRect& canvas)
{
    const double ratio = frame.devicePixelRatio();
    const QRectF placed(at, QSizeF(frame.size()) / ratio);
    // Three bands across and three down: before the frame, the frame, after it; a band before or
    // after takes the frame's first or last line of pixels, stretched over it.
    const double xs[4] = {double(canvas.left()), placed.left(), placed.right(), double(canvas.right() + 1)};
    const double ys[4] = {double(canvas.top()), placed.top(), placed.bottom(), double(canvas.bottom() + 1)};
    const int w = frame.width(), h = frame.height();
    const int sx[3][2] = {{0, 1}, {0, w}, {w - 1, 1}}; // first pixel and width of each band's source
    const int sy[3][2] = {{0, 1}, {0, h}, {h - 1, 1}};
    // Copied as the opaque pixels they are: one pass on this thread (see asOpaqueRgb32).
    const QImage opaque = asOpaqueRgb32(frame);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            if (target.width() <= 0 || target.height() <= 0)
                continue;
            // The frame itself is copied whole, on whole pixels; only the strips are stretched.
            if (row == 1 && column == 1) {
                p.drawImage(at, opaque);
            } else if (row == 1 && std::abs(target.width() * ratio - std::round(target.width() * ratio)) < 1e-9) {
                // A strip beside the frame, as tall as it: stretched, it would be blended in
                // slices on every pooled thread; laid out here, it is copied in one pass.
                QImage strip(int(std::round(target.width() * ratio)), h, QImage::Format_RGB32);
                for (int y = 0; y < h; ++y) {
                    const QRgb edge = reinterpret_cast<const QRgb*>(opaque.constScanLine(y))[sx[column][0]];
                    std::fill_n(reinterpret_cast<QRgb*>(strip.scanLine(y)), strip.width(), edge);
                }
                strip.setDevicePixelRatio(ratio);
                p.drawImage(target.topLeft(), strip);
            } else {
                p.drawImage(target, opaque, QRect(sx[column][0], sy[row][0], sx[column][1], sy[row][1]));
            }
        }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}
} // namespace

FaceFrames::FaceFrames(QWidget* view, QWidget* canvas, Source source)
    : QObject(view), m_view(view), m_canvas(canvas), m_source(std::move(source)), m_clock([] { return Date::now(); })
{
    m_textScan = new FaceTextScan(this);
    connect(&m_schedule, &FrameSchedule::tick, this, [this] { frameDue(); });
    // Out of sight (minimised, another workspace, under Quellor Mode, screens asleep) nothing is
    // drawn; the current picture is drawn the moment it can be seen again.
    m_exposure = new ViewExposure(view);
    connect(m_exposure, &ViewExposure::changed, this, [this](bool seen) {
        if (seen)
            draw();
        else
            letGoOfPictures();
        schedule();
    });
}

FaceFrames::~FaceFrames()
{
    finishDrawing(); // the drawer may still be drawing with the host's face
    releaseWindowGround();
    ThermalState::shared().setNeeded(this, false);
}

void FaceFrames::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_schedule.setClock([this] { return nowMsecs(); });
}

qint64 FaceFrames::nowMsecs() const
{
    return std::llround(m_clock().unixSeconds() * 1000.0);
}

bool FaceFrames::canBeSeen() const
{
    return m_exposure->canBeSeen();
}

void FaceFrames::halt()
{
    m_halted = true;
    m_schedule.stop();
}

void FaceFrames::stop()
{
    m_schedule.stop();
    ThermalState::shared().setNeeded(this, false);
    releaseWindowGround();
}

void FaceFrames::restart()
{
    // The next frame comes on the timeline that now applies, drawn with the new environment.
    if (m_halted || !m_exposure->canBeSeen())
        return;
    m_schedule.stop(); // a new beat from now, or the next turn of the clock
    draw();
    schedule();
}

void FaceFrames::schedule()
{
    // The zones are read now and then only while a face that gives way to heat is drawn.
    ThermalState::shared().setNeeded(this, !m_halted && m_exposure->canBeSeen() && m_source.followsHeat());
    if (m_halted || !m_exposure->canBeSeen()) {
        m_schedule.stop();
        return;
    }
    if (m_source.continuous()) {
        m_schedule.start(FrameSchedule::Step::beat);
        return;
    }
    m_schedule.start(waitingStep());
}

FrameSchedule::Step FaceFrames::waitingStep()
{
    // Just after the second turns, so the picture changes with the clock; a face that shows
    // nothing finer than the minute is woken only when the minute turns.
    const ClockFace* face = m_source.face();
    const bool minute = face && face->changesOnlyOnTheMinute(m_source.environment());
    return minute ? FrameSchedule::Step::minute : FrameSchedule::Step::second;
}

QPoint FaceFrames::frameOffset() const
{
    const QPointF offset = m_source.shift(m_frameDate);
    return {qRound(offset.x()), qRound(offset.y())};
}

QSize FaceFrames::framePixels() const
{
    const double ratio = m_view->devicePixelRatioF();
    return {int(std::ceil(m_canvas->width() * ratio)), int(std::ceil(m_canvas->height() * ratio))};
}

QColor FaceFrames::ground() const
{
    // Before any frame is shown, only the palette's is known.
    return m_ground.isValid() ? m_ground : m_source.environment().palette.background.toQColor();
}

void FaceFrames::frameDue()
{
    // Screens found asleep as the frame comes due: nothing drawn, and the timer stopped (through
    // the exposure's word) until they wake.
    if (!m_exposure->readyToDraw())
        return;
    if (!m_source.continuous() && showFrameDrawnAhead())
        return;
    draw();
}

void FaceFrames::draw()
{
    // Whatever asks for a frame now changed what the next one shows, or its size.
    finishDrawing();
    if (m_halted || !m_exposure->canBeSeen() || m_canvas->width() <= 0 || m_canvas->height() <= 0)
        return;
    const double ratio = m_view->devicePixelRatioF();
    m_frameDate = m_clock();
    const FaceEnvironment env = m_source.environment();
    const ClockFace* face = m_source.face();
    const SizeF size(m_canvas->width(), m_canvas->height());
    // A face drawn 30 times a second changes everything each time: nothing to hold for it.
    const auto holding = m_source.continuous() ? RetainedFrame::Holding::none : RetainedFrame::Holding::pictures;
    m_holdsAhead = false; // the frame is drawn afresh for now: no turn is held ahead in it
    if (m_frame.size() != framePixels())
        m_drawer.handBackHeapSoon();
    m_drawer.run([&] {
        m_frame.redraw(framePixels(), ratio, env.palette.background.toQColor(), holding, [&](GraphicsContext& context) {
            if (face)
                face->render(context, size, m_frameDate, env);
        });
    });
    frameShown();
    drawAhead();
}

bool FaceFrames::showFrameDrawnAhead()
{
    if (!m_aheadPending && !m_holdsAhead)
        return false;
    finishDrawing(); // waits for the drawer, which has normally finished long before the turn
    if (!m_holdsAhead || m_halted || !m_exposure->canBeSeen())
        return false;
    if (m_frame.size() != framePixels() || m_frame.devicePixelRatio() != m_view->devicePixelRatioF())
        return false;
    // Shown only in the stretch of time it was drawn for: a tick that comes early, or so late
    // that the clock has turned again (a machine waking from sleep), draws the present instead.
    const Date now = m_clock();
    if (now < m_aheadDate || now >= m_aheadUntil)
        return false;
    const QPointF offsetBefore = m_source.shift(m_frameDate);
    m_frame.dropBefore();
    m_holdsAhead = false;
    m_frameDate = m_aheadDate;
    if (m_source.shift(m_frameDate) != offsetBefore) {
        frameShown(); // the whole picture moved
    } else {
        // Only what changed is painted and sent to the X server again, the chrome over the rest
        // of the face included. On whole pixels a point, the changed pixels are whole points; at
        // a fractional scale a point around them is painted too, for what Qt's scaling blends.
        const double ratio = m_frame.devicePixelRatio();
        const int margin = ratio == std::round(ratio) ? 0 : 1;
        std::vector<QRect> changed;
        changed.reserve(m_aheadChanged.size());
        for (const QRect& r : m_aheadChanged)
            changed.push_back(QRectF(QPointF(r.topLeft()) / ratio, QSizeF(r.size()) / ratio)
                           .toAlignedRect()
                           .translated(frameOffset())
                           .adjusted(-margin, -margin, margin, margin));
        frameShown(std::move(changed));
    }
    drawAhead();
    return true;
}

void FaceFrames::drawAhead()
{
    // A picture that changes only as the clock turns is drawn on the drawer while the one before
    // it is on show, and taken as it is at the turn: the drawer is woken once a turn, and the
    // window never waits for it to hand a frame back.
    finishDrawing();
    if (m_source.continuous() || m_halted || !m_exposure->canBeSeen() || m_canvas->width() <= 0
        || m_canvas->height() <= 0 || m_holdsAhead)
        return;
    const ClockFace* face = m_source.face();
    if (!face)
        return;
    const FrameSchedule::Step step = waitingStep();
    const qint64 turn = FrameSchedule::nextTurn(nowMsecs(), step);
    const qint64 after = FrameSchedule::nextTurn(turn, step);
    m_aheadDate = Date::fromUnix(double(turn) / 1000.0);
    m_aheadUntil = Date::fromUnix(double(after) / 1000.0);
    const double ratio = m_view->devicePixelRatioF();
    const SizeF size(m_canvas->width(), m_canvas->height());
    m_aheadPending = true;
    m_drawer.start([this, face, ratio, size, pixels = framePixels(), date = m_aheadDate, env = m_source.environment()] {
        // Drawn over the picture on show, whose pixels it changes are kept aside meanwhile. A
        // frame of another size or ground is not drawn ahead: the turn draws it afresh.
        m_holdsAhead = m_frame.redrawKeepingBefore(pixels, ratio, env.palette.background.toQColor(),
                                                   [&](GraphicsContext& context) { face->render(context, size, date, env); });
        m_aheadChanged = m_holdsAhead ? m_frame.changedSinceBefore() : std::vector<QRect>();
    });
}

void FaceFrames::letGoOfPictures()
{
    // Out of sight the frame is never shown, and the moment the view can be seen again it is
    // drawn afresh: a window's size of pixels (and what the face keeps on the drawer's thread)
    // is let go meanwhile, under Quellor Mode say, or minimised.
    finishDrawing();
    m_holdsAhead = false;
    m_frame = RetainedFrame();
    m_drawer.letGoOfKept();
}

void FaceFrames::finishDrawing()
{
    if (!m_aheadPending)
        return;
    m_drawer.waitForDone();
    m_aheadPending = false;
}

void FaceFrames::frameShown(std::optional<std::vector<QRect>> changed)
{
    ++m_framesDrawn;
    // Read once per frame on show: every paint and every send until the next one lays it.
    m_ground = groundOf(m_frame.image(), m_source.environment().palette.background.toQColor());
    groundTheWindow();
    if (!changed)
        m_canvas->update();
    else if (!changed->empty() && !putChanged(*changed)) {
        QRegion region;
        for (const QRect& r : *changed)
            region += r;
        m_canvas->update(region);
    }
    emit shown();
}

bool FaceFrames::putChanged(const std::vector<QRect>& changed)
{
    // Painted through Qt, what changed each second would wait on a round trip to the X server
    // first (see WindowPixels); sent from a picture of our own, nothing waits or wakes for it.
    QWidget* native = m_canvas->nativeParentWidget();
    QWindow* window = native ? native->windowHandle() : nullptr;
    if (!window || !window->isExposed() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const double ratio = native->devicePixelRatioF();
    if (ratio != std::round(ratio))
        return false; // a fractional scale does not map the changed points onto whole pixels
    // The shapes that changed, each sent on its own (see RetainedFrame::changedSinceBefore):
    // through shared memory a rectangle costs a request of 40 bytes however large it is, and as
    // plain pixels what is sent is what changed.
    const int scale = int(ratio);
    qint64 bytes = 0;
    for (const QRect& rect : changed)
        bytes += qint64(rect.width()) * rect.height() * scale * scale * 4;
    if (!m_windowPixels.begin(window, bytes))
        return false;
    for (const QRect& rect : changed)
        if (!putRect(native, scale, rect)) {
            m_windowPixels.end();
            return false;
        }
    m_windowPixels.end(); // all of them at once: the X server wakes once for them
    if (m_exposeWatched != window) {
        if (m_exposeWatched)
            m_exposeWatched->removeEventFilter(this);
        m_exposeWatched = window;
        window->installEventFilter(this);
    }
    return true;
}

bool FaceFrames::putRect(QWidget* native, int scale, const QRect& changed)
{
    const QRect onCanvas = changed.intersected(m_canvas->rect());
    const QRect inWindow = QRect(m_canvas->mapTo(native, onCanvas.topLeft()), onCanvas.size()).intersected(native->rect());
    if (inWindow.isEmpty())
        return true;
    QImage picture(inWindow.size() * scale, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    // The window as Qt would paint it there: the face, the chrome, a sheet or notice over it.
    // The canvas is opaque, so only the view and what lies over it show; the view alone is drawn
    // unless a widget outside it does (drawing the whole window first readies every widget in it).
    QWidget* drawn = m_view;
    for (QWidget* w = m_view; w != native && drawn != native; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            if (liesOver(qobject_cast<const QWidget*>(siblings.at(i)), native, inWindow)) {
                drawn = native;
                break;
            }
        }
    }
    if (drawn != m_view || !copyUncoveredFrame(picture, native, inWindow)) {
        picture.fill(Qt::black);
        m_renderingToSend = true;
        drawn->render(&picture, QPoint(), QRegion(inWindow.translated(-drawn->mapTo(native, QPoint(0, 0)))));
        m_renderingToSend = false;
    }
    if (!m_windowPixels.put(picture, inWindow.topLeft() * scale))
        return false;
    m_sentPastQt += QRect(m_canvas->mapFrom(native, inWindow.topLeft()), inWindow.size());
    return true;
}

bool FaceFrames::copyUncoveredFrame(QImage& picture, const QWidget* native, const QRect& inWindow) const
{
    // Where nothing lies over the face (no chrome, hint, intro card or child widget), the window
    // holds what paint() puts there: the frame copied at its burn-in offset, its edge continued.
    // Copied straight from the frame, it costs a few rows of memcpy instead of a paint.
    const QImage& frame = m_frame.image();
    if (frame.isNull() || m_holdsAhead || m_source.covered(native, inWindow))
        return false;
    const int scale = int(std::round(picture.devicePixelRatio()));
    if (frame.devicePixelRatio() != picture.devicePixelRatio() || frame.format() != picture.format())
        return false;
    const QPoint frameAt = m_canvas->mapTo(native, frameOffset()) * scale;
    const QRect target(inWindow.topLeft() * scale, picture.size());
    const QRect copied = target.intersected(QRect(frameAt, frame.size()));
    // What the burn-in offset bares continues the frame's edge, as paint() draws it: each row of
    // the target takes the frame's nearest row, and each pixel beside the frame its nearest pixel.
    const auto nearestColumn = [&](int x) { return std::clamp(x - frameAt.x(), 0, frame.width() - 1); };
    const int first = copied.isEmpty() ? target.right() + 1 : copied.left(); // the first column copied whole
    const int last = copied.isEmpty() ? target.right() : copied.right();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const int row = std::clamp(y - frameAt.y(), 0, frame.height() - 1);
        const auto* source = reinterpret_cast<const QRgb*>(frame.constScanLine(row));
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y - target.top()));
        for (int x = target.left(); x < first; ++x)
            line[x - target.left()] = source[nearestColumn(x)];
        if (!copied.isEmpty())
            std::memcpy(line + (first - target.left()), source + (first - frameAt.x()), size_t(copied.width()) * 4);
        for (int x = last + 1; x <= target.right(); ++x)
            line[x - target.left()] = source[nearestColumn(x)];
    }
    return true;
}

bool FaceFrames::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before Qt handles the expose, so the part it would copy from its older picture is
    // painted anew first.
    if (watched == m_exposeWatched && event->type() == QEvent::Expose && !m_sentPastQt.isEmpty())
        m_canvas->update(m_sentPastQt);
    return QObject::eventFilter(watched, event);
}

void FaceFrames::groundTheWindow()
{
    // What the window gains as it grows shows at once what the X server fills it with, well
    // before a frame of the new size is painted there: the face's ground, rather than whatever
    // lay on the screen before.
    QWidget* native = m_canvas->nativeParentWidget();
    QWindow* window = native ? native->windowHandle() : nullptr;
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QColor ground = this->ground();
    if (window == m_groundedWindow && window->winId() == m_groundedID && ground == m_windowGround)
        return;
    if (m_groundedWindow != window)
        releaseWindowGround();
    m_groundedWindow = window;
    m_groundedID = window->winId();
    m_windowGround = m_windowPixels.setGround(window, ground) ? ground : QColor();
}

void FaceFrames::releaseWindowGround()
{
    // The window shows other views now: what it gains is left as the X server leaves it again.
    if (m_groundedWindow)
        m_windowPixels.setGround(m_groundedWindow, QColor());
    m_groundedWindow = nullptr;
    m_windowGround = QColor();
}

void FaceFrames::paint(QPainter& p, const QRegion& region)
{
    if (!m_renderingToSend) {
        m_sentPastQt -= region; // Qt's copy holds the present there again
        m_windowPixels.qtPainted();
    }
    // Asks again only when the face, its options or the size changed.
    m_textScan->follow(m_source.faceID(), m_canvas->size(), m_source.environment(), m_clock());
    finishDrawing(); // the drawer may be drawing the next turn into the frame
    if (m_frame.isNull()) {
        p.fillRect(m_canvas->rect(), ground());
        return;
    }
    // The frame is opaque (filled before the face draws) and lies on whole pixels: copied rather
    // than blended, Qt moves it in one pass on this thread instead of handing slices of it to
    // every pooled thread and waking each of them once a frame. What its burn-in offset bares at
    // the canvas's edges continues the picture's own edge.
    const QPoint offset = frameOffset();
    drawContinued(p, m_frame.image(), offset, m_canvas->rect());
    if (!m_holdsAhead)
        return;
    // The frame holds the next turn already: what that turn changed is laid back as it is on
    // show until then.
    const double ratio = m_frame.devicePixelRatio();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const FramePiece& piece : m_frame.before())
        p.drawImage(QPointF(offset) + QPointF(piece.at) / ratio, asOpaqueRgb32(piece.pixels));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace horvex
