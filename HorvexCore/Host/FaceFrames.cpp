#include "Host/FaceFrames.h"

#include "Platform/Desktop/ThermalState.h"
#include "Platform/Frames/ViewExposure.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/WorkerPools.h"

#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace horvex {

namespace {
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

// The picture on show along the four edges of a frame (opaque): its first and last column and
// its first and last row, with `before` laid over them (the pixels of the picture on show where
// the frame holds the next turn already).
struct FrameEdges {
    QImage left, right; // 1 pixel wide, as tall as the frame
    QImage top, bottom; // 1 pixel tall, as wide as the frame
};

FrameEdges edgesOf(const QImage& opaque, const std::vector<FramePiece>& before)
{
    const int w = opaque.width(), h = opaque.height();
    FrameEdges edges{opaque.copy(0, 0, 1, h), opaque.copy(w - 1, 0, 1, h), opaque.copy(0, 0, w, 1),
                     opaque.copy(0, h - 1, w, 1)};
    for (const FramePiece& piece : before) {
        const QRect at(piece.at, piece.pixels.size());
        const auto column = [&](QImage& edge, int x) {
            if (x >= at.left() && x <= at.right())
                for (int y = std::max(at.top(), 0); y <= std::min(at.bottom(), h - 1); ++y)
                    edge.setPixel(0, y, piece.pixels.pixel(x - at.left(), y - at.top()) | 0xff000000u);
        };
        const auto row = [&](QImage& edge, int y) {
            if (y >= at.top() && y <= at.bottom())
                for (int x = std::max(at.left(), 0); x <= std::min(at.right(), w - 1); ++x)
                    edge.setPixel(x, 0, piece.pixels.pixel(x - at.left(), y - at.top()) | 0xff000000u);
        };
        column(edges.left, 0);
        column(edges.right, w - 1);
        row(edges.top, 0);
        row(edges.bottom, h - 1);
    }
    return edges;
}

// Draws `frame` (opaque) at `at` on a canvas of `canvas`, `before` laid back over it, and
// continues the edge pixels of that picture over what the offset bares around it: a face's
// picture runs on to the canvas's edge, whatever its ground (a sky that brightens towards one
// side, a texture), rather than meeting a strip of one colour.
void drawContinued(QPainter& p, const QImage& frame, const std::vector<FramePiece>& before, QPoint at,
                   const QRect& canvas)
{
    const double ratio = frame.devicePixelRatio();
    const QRectF placed(at, QSizeF(frame.size()) / ratio);
    // Three bands across and three down: before the frame, the frame, after it; a band before or
    // after takes the picture's first or last line of pixels, stretched over it.
    const double xs[4] = {double(canvas.left()), placed.left(), placed.right(), double(canvas.right() + 1)};
    const double ys[4] = {double(canvas.top()), placed.top(), placed.bottom(), double(canvas.bottom() + 1)};
    const int w = frame.width(), h = frame.height();
    const int sx[3][2] = {{0, 1}, {0, w}, {w - 1, 1}}; // first pixel and width of each band's source
    // Copied as the opaque pixels they are: one pass on this thread (see asOpaqueRgb32).
    const QImage opaque = asOpaqueRgb32(frame);
    const bool bared = !placed.contains(QRectF(canvas));
    const FrameEdges edges = bared ? edgesOf(opaque, before) : FrameEdges();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            if (target.width() <= 0 || target.height() <= 0)
                continue;
            if (row == 1 && column == 1) {
                // The frame itself is copied whole, on whole pixels, and what it holds ahead of
                // the turn covered again; only the strips are stretched.
                p.drawImage(at, opaque);
                for (const FramePiece& piece : before)
                    p.drawImage(QPointF(at) + QPointF(piece.at) / ratio, asOpaqueRgb32(piece.pixels));
            } else if (row == 1) {
                const QImage& edge = column == 0 ? edges.left : edges.right;
                if (std::abs(target.width() * ratio - std::round(target.width() * ratio)) < 1e-9) {
                    // A strip beside the frame, as tall as it: stretched, it would be blended in
                    // slices on every pooled thread; laid out here, it is copied in one pass.
                    QImage strip(int(std::round(target.width() * ratio)), h, QImage::Format_RGB32);
                    for (int y = 0; y < h; ++y)
                        std::fill_n(reinterpret_cast<QRgb*>(strip.scanLine(y)), strip.width(), edge.pixel(0, y));
                    strip.setDevicePixelRatio(ratio);
                    p.drawImage(target.topLeft(), strip);
                } else {
                    p.drawImage(target, edge, edge.rect());
                }
            } else {
                const QImage& edge = row == 0 ? edges.top : edges.bottom;
                p.drawImage(target, edge, QRect(sx[column][0], 0, sx[column][1], 1));
            }
        }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Where a frame sent straight goes, fixed on the window's thread as it is given to the drawer.
// Device pixels of the window.
struct StraightPlace {
    QPoint frameAt; // the frame's top left
    QRect shown;    // what of the window the canvas shows
    qint64 scratch = 0; // where the memory holds, after the frame, the pieces under overlays
};

template <typename Overlays>
QRegion bareOf(const QRect& shown, const Overlays& overlays)
{
    QRegion bare(shown);
    for (const auto& overlay : overlays)
        bare -= overlay.at;
    return bare;
}

// On the drawer: the frame (in `memory`) into the window, without a copy where nothing lies over
// it; under each overlay, the frame's pixels there with the overlays laid over them as Qt would
// paint them, composed in the memory after the frame. All in one batch: the X server reads
// them in order, and the window never shows the frame without what lies over it.
template <typename Overlays>
bool putStraight(WindowPixels& pixels, const std::shared_ptr<SharedMemory>& memory, const QImage& frame,
                 const StraightPlace& place, const Overlays& overlays)
{
    std::vector<WindowPixels::InPlace> pieces;
    for (const QRect& r : bareOf(place.shown, overlays))
        pieces.push_back({&frame, r.translated(-place.frameAt), r.topLeft()});
    std::vector<QImage> composed;
    composed.reserve(overlays.size()); // never moved: the pieces point at them
    qint64 offset = place.scratch;
    for (const auto& overlay : overlays) {
        const QRect at = overlay.at.intersected(place.shown);
        if (at.isEmpty())
            continue;
        const qint64 bytes = qint64(at.width()) * at.height() * 4;
        if (offset + bytes > memory->bytes())
            return false;
        QImage& piece = composed.emplace_back(memory->data() + offset, at.width(), at.height(),
                                              qsizetype(at.width()) * 4, QImage::Format_ARGB32_Premultiplied);
        offset += bytes;
        const QRect from = at.translated(-place.frameAt);
        for (int y = 0; y < at.height(); ++y)
            std::memcpy(piece.scanLine(y), frame.constScanLine(from.top() + y) + qsizetype(from.left()) * 4,
                        size_t(at.width()) * 4);
        QPainter p(&piece);
        for (const auto& over : overlays)
            if (over.at.intersects(at))
                p.drawImage(over.at.topLeft() - at.topLeft(), over.picture);
        p.end();
        pieces.push_back({&piece, piece.rect(), at.topLeft()});
    }
    return pixels.putInPlace(*memory, pieces);
}

// Where the pixels a turn changed (`pixels`, device pixels of a frame of `ratio`) show on the
// canvas `canvas`, the frame lying at `placed`, in points. On whole pixels a point the changed
// pixels are whole points; at a fractional scale a point around them goes too, for what Qt's
// scaling blends. What the shift bares beside the frame continues the frame's edge (see
// drawContinued): a change that reaches an edge of the frame reaches the strip beyond it too, out
// to the canvas's edge.
std::vector<QRect> changedOnCanvas(const std::vector<QRect>& pixels, double ratio, const QRect& placed,
                                   const QRect& canvas)
{
    const int margin = ratio == std::round(ratio) ? 0 : 1;
    std::vector<QRect> changed;
    changed.reserve(pixels.size());
    for (const QRect& p : pixels) {
        QRect r = QRectF(QPointF(p.topLeft()) / ratio, QSizeF(p.size()) / ratio)
                      .toAlignedRect()
                      .translated(placed.topLeft())
                      .adjusted(-margin, -margin, margin, margin);
        if (r.left() <= placed.left())
            r.setLeft(std::min(r.left(), canvas.left()));
        if (r.top() <= placed.top())
            r.setTop(std::min(r.top(), canvas.top()));
        if (r.right() >= placed.right())
            r.setRight(std::max(r.right(), canvas.right()));
        if (r.bottom() >= placed.bottom())
            r.setBottom(std::max(r.bottom(), canvas.bottom()));
        changed.push_back(r);
    }
    return changed;
}

qint64 msecsOf(Date date)
{
    return std::llround(date.unixSeconds() * 1000.0);
}

// Just after the wall clock's turn at `turn` (ms since the epoch), on the steady clock: at once
// where that has passed.
QDeadlineTimer steadyAtTurn(qint64 turn)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return QDeadlineTimer(now < turn ? FrameSchedule::msecsToNextTurn(now, FrameSchedule::Step::second) : 0,
                          Qt::PreciseTimer);
}

// Whether a picture shows anything at all (a hint faded out does not).
bool showsAnything(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (std::any_of(line, line + picture.width(), [](QRgb pixel) { return qAlpha(pixel) != 0; }))
            return true;
    }
    return false;
}
} // namespace

// What the drawer needs to show the turns itself, fixed on the window's thread as it hands them
// over: the window's part in it stays as it was until the window's thread takes them back.
struct FaceFrames::Carry {
    std::function<Drawing(Date)> drawingAt; // the picture of a turn
    FrameInPlace::Look look;
    QRect placed;    // where the frame lies on the canvas, in points
    QRect canvas;    // the canvas's own rectangle
    QPoint canvasAt; // the canvas's top left in the window, in points
    QRect window;    // the window's rectangle, in points
    int scale = 1;   // device pixels a point
    QPoint frameAt;  // the frame's top left in the window, in device pixels
    QRegion bare;    // where nothing lies over the canvas, in the window's points
    qint64 until = 0; // the first turn the window's thread shows again (ms since the epoch)
    quint64 generation = 0;

    bool bareAt(const QRect& inWindow) const
    {
        for (const QRect& r : bare)
            if (r.contains(inWindow))
                return true;
        return (QRegion(inWindow) - bare).isEmpty();
    }
};

QPointF burnInShift(bool on, Date date)
{
    if (!on)
        return {};
    // The UTC minute straight from the instant: asked for every rectangle sent, a calendar
    // reading would cost a zone's lookup each time. A Unix day holds whole minutes; an instant
    // without a reading counts as minute 0, as the clock reads it.
    int minute = 0;
    if (date.isFinite() && std::abs(date.unixSeconds()) <= 9.0e12) {
        const qint64 minutes = qint64(std::floor(date.unixSeconds() / 60));
        minute = int(((minutes % 60) + 60) % 60);
    }
    const double a = minute / 60.0 * 2 * std::numbers::pi;
    return {burnInRadius * std::cos(a), burnInRadius * std::sin(a)};
}

bool movesAllTheTime(FaceCadence cadence, bool reduceMotion, bool thermallyConstrained)
{
    return cadence == FaceCadence::continuous && !reduceMotion && !thermallyConstrained;
}

FaceFrames::FaceFrames(QWidget* view, QWidget* canvas, Source source)
    : QObject(view), m_view(view), m_canvas(canvas), m_source(std::move(source)), m_clock([] { return Date::now(); })
{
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
    m_owner.check("FaceFrames::~FaceFrames");
    finishDrawing(); // the drawer may still be drawing with the host's face
    releaseWindowGround();
    ThermalState::shared().setNeeded(this, false);
}

void FaceFrames::setClock(Clock clock)
{
    m_owner.check("FaceFrames::setClock");
    takeBackTurns();
    m_clock = std::move(clock);
    m_wallClock = false;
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

bool FaceFrames::canDraw() const
{
    return !m_halted && m_exposure->canBeSeen() && m_canvas->width() > 0 && m_canvas->height() > 0;
}

void FaceFrames::halt()
{
    m_owner.check("FaceFrames::halt");
    takeBackTurns();
    m_halted = true;
    ++m_generation; // a frame on its way from the drawer is not shown
    m_schedule.stop();
}

void FaceFrames::resume()
{
    m_owner.check("FaceFrames::resume");
    m_halted = false;
}

void FaceFrames::stop()
{
    m_owner.check("FaceFrames::stop");
    takeBackTurns();
    m_schedule.stop();
    ++m_generation; // a frame on its way from the drawer is not shown
    m_awayOwed = false;
    ThermalState::shared().setNeeded(this, false);
    releaseWindowGround();
}

void FaceFrames::restart()
{
    m_owner.check("FaceFrames::restart");
    takeBackTurns();
    // The next frame comes on the timeline that now applies, drawn with the new environment.
    if (m_halted || !m_exposure->canBeSeen())
        return;
    m_schedule.stop(); // a new beat from now, or the next turn of the clock
    draw();
    schedule();
}

void FaceFrames::schedule()
{
    m_owner.check("FaceFrames::schedule");
    takeBackTurns();
    m_awayOwed = false;
    // The zones are read now and then only while a picture that gives way to heat is drawn.
    ThermalState::shared().setNeeded(this, !m_halted && m_exposure->canBeSeen() && m_source.followsHeat
                                               && m_source.followsHeat());
    if (m_halted || !m_exposure->canBeSeen()) {
        m_schedule.stop();
        return;
    }
    m_schedule.start(m_source.cadence());
}

QRect FaceFrames::frameRect(Date date) const
{
    const QPointF shift = m_source.shift ? m_source.shift(date) : QPointF();
    const int margin = m_source.margin ? int(std::ceil(m_source.margin())) : 0;
    return {QPoint(qRound(shift.x()), qRound(shift.y())) - QPoint(margin, margin),
            m_canvas->size() + QSize(2 * margin, 2 * margin)};
}

SizeF FaceFrames::pictureSize() const
{
    return SizeF(frameRect(Date()).size());
}

FrameInPlace::Look FaceFrames::look() const
{
    const double ratio = m_view->devicePixelRatioF();
    const SizeF size = pictureSize();
    return {QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))), ratio,
            m_source.ground()};
}

QColor FaceFrames::ground() const
{
    // Before any frame is shown, only the source's is known.
    return m_ground.isValid() ? m_ground : m_source.ground();
}

void FaceFrames::frameDue()
{
    m_owner.check("FaceFrames::frameDue");
    ++m_ticks;
    takeBackTurns();
    // Screens found asleep as the frame comes due: nothing drawn, and the timer stopped (through
    // the exposure's word) until they wake.
    if (!m_exposure->readyToDraw())
        return;
    if (m_source.cadence() == FrameSchedule::Step::beat) {
        drawAway();
        return;
    }
    if (showFrameDrawnAhead())
        return;
    draw();
}

void FaceFrames::draw()
{
    m_owner.check("FaceFrames::draw");
    // Whatever asks for a frame now changed what the next one shows, or its size.
    finishDrawing();
    if (!canDraw())
        return;
    drawAt(m_clock());
}

void FaceFrames::drawAt(Date date)
{
    m_owner.check("FaceFrames::drawAt");
    finishDrawing();
    settleStraight();
    // Drawn in the memory the X server may still be reading, and painted by Qt over what went
    // straight: both after the server has done with that.
    syncStraight();
    m_overlaysStale = true;
    if (m_canvas->width() <= 0 || m_canvas->height() <= 0)
        return;
    ++m_generation; // a frame still on its way from the drawer is older than this one
    {
        std::lock_guard lock(m_shownLock);
        m_frameDate = date;
    }
    // A picture drawn 30 times a second changes everything each time: nothing to hold for it.
    const auto holding = m_source.cadence() == FrameSchedule::Step::beat ? RetainedFrame::Holding::none
                                                                          : RetainedFrame::Holding::pictures;
    m_frame.draw(look(), holding, m_source.drawing(date, pictureSize()));
    frameShown();
    drawAhead();
}

void FaceFrames::drawAway()
{
    // The frame before is still being drawn: this one starts as soon as that one is shown, rather
    // than a whole beat later.
    if (m_awayInFlight) {
        m_awayOwed = true;
        return;
    }
    int state = straightDrawing;
    if (m_straight.compare_exchange_strong(state, straightOwed, std::memory_order_acq_rel) || state == straightOwed)
        return; // the drawer says when it is done with the frame before
    if (settleStraight())
        emit shown();
    if (!canDraw())
        return;
    const Date date = m_clock();
    if (sendStraight(date))
        return;
    syncStraight();
    const quint64 generation = m_generation;
    m_awayInFlight = true;
    m_frame.drawAway(look(), m_source.drawing(date, pictureSize()),
                     [self = QPointer<FaceFrames>(this), date, generation](const RetainedFrame&) {
                         // On the drawer: the window's thread takes it from here, through a
                         // hand-over the race checker is told of.
                         workers::onGuiThread([self, date, generation] {
                             if (self)
                                 self->awayDone(date, generation);
                         });
                     });
}

void FaceFrames::awayDone(Date date, quint64 generation)
{
    m_awayInFlight = false;
    // Drawn over meanwhile by a frame of the window's thread (which waited for this one), or out
    // of sight since, it is not shown.
    if (generation == m_generation && m_exposure->canBeSeen()) {
        {
            std::lock_guard lock(m_shownLock);
            m_frameDate = date;
        }
        frameShown(std::nullopt, true);
    }
    if (std::exchange(m_awayOwed, false) && m_schedule.isActive())
        drawAway();
}

bool FaceFrames::sendStraight(Date date)
{
    // Painted through Qt, each frame would wake the window's thread as the drawer hands it back,
    // and again as Qt waits on a round trip to the X server before it paints the window again
    // (which wakes Qt's X event thread too). Drawn in memory the X server reads and put from
    // there by the drawer, the frame costs the drawer's wake and this beat's.
    if (!m_straightAllowed || m_straightRefused || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QWidget* native = m_canvas->nativeParentWidget();
    QWindow* window = native ? native->windowHandle() : nullptr;
    if (!window || !window->isExposed())
        return false;
    const double ratio = native->devicePixelRatioF();
    if (ratio != std::round(ratio) || m_view->devicePixelRatioF() != ratio)
        return false; // at a fractional scale Qt blends what it paints; the frame is not its pixels
    const int scale = int(ratio);
    const FrameInPlace::Look look = this->look();
    const QPoint canvasAt = m_canvas->mapTo(native, QPoint());
    StraightPlace place;
    place.frameAt = (canvasAt + frameRect(date).topLeft()) * scale;
    place.shown = QRect(canvasAt * scale, m_canvas->size() * scale).intersected(QRect(QPoint(), native->size() * scale));
    // Only a frame that covers what the canvas shows: what the burn-in shift bares beside a frame
    // is painted through Qt (drawContinued).
    if (place.shown.isEmpty() || !QRect(QPoint(), look.pixels).contains(place.shown.translated(-place.frameAt)))
        return false;
    if (m_overlaysStale)
        collectOverlays(native, scale, place.shown);
    qint64 under = 0;
    for (const Overlay& overlay : m_overlays) {
        const QRect at = overlay.at.intersected(place.shown);
        under += qint64(at.width()) * at.height() * 4;
    }
    place.scratch = qint64(look.pixels.width()) * look.pixels.height() * 4;
    WindowPixels& pixels = windowPixels();
    const RetainedFrame& frame = m_frame.read();
    // The frame is drawn where the X server reads it: new memory for a frame of another size, or
    // one whose pixels Qt moved elsewhere (a copy of the image was still held as it was drawn).
    if (!m_straightMemory || m_straightMemory->bytes() < place.scratch + under || frame.size() != look.pixels
        || m_straightMemory->offsetOf(frame.image()) != 0) {
        m_straightMemory = pixels.sharedMemory(window, place.scratch + under);
        if (!m_straightMemory)
            return false; // no shared memory: Qt paints each frame
        m_frame.drawInto(SharedMemory::image(m_straightMemory, 0, look.pixels));
    }
    watchExposes(window);
    ++m_generation; // a frame still on its way from the drawer is older than this one
    m_straightDate = date;
    m_sentStraight = true;
    m_straight.store(straightDrawing, std::memory_order_relaxed); // the drawer is idle: only this thread reads it now
    m_frame.drawAway(
        look, m_source.drawing(date, pictureSize()),
        [this, self = QPointer<FaceFrames>(this), place, overlays = m_overlays,
         memory = m_straightMemory](const RetainedFrame& drawn) {
            // On the drawer, which alone touches the frame and the pixels until it says it is done.
            const bool sent = putStraight(m_windowPixels, memory, drawn.image(), place, overlays);
            const bool owed = m_straight.exchange(straightIdle, std::memory_order_acq_rel) == straightOwed;
            // Nothing to say in the common case: the next beat finds the drawer done.
            if (!sent || owed)
                workers::onGuiThread([self, sent, owed] {
                    if (self)
                        self->straightDone(sent, owed);
                });
        },
        [this] { m_windowPixels.waitUntilRead(); });
    return true;
}

void FaceFrames::straightDone(bool sent, bool owed)
{
    if (!sent) {
        // It did not go (the frame's pixels were moved out of the shared memory, the connection
        // broke): Qt paints it, and every frame after it.
        m_straightRefused = true;
        m_straightMemory.reset();
        if (settleStraight())
            emit shown();
        m_canvas->update();
    }
    // A beat came while the frame was drawn: the next starts now rather than a beat later.
    if (owed && m_schedule.isActive())
        drawAway();
}

bool FaceFrames::settleStraight()
{
    // The frame given to the drawer went on show as it finished.
    if (!m_straightDate)
        return false;
    m_frame.wait();
    {
        std::lock_guard lock(m_shownLock);
        m_frameDate = *std::exchange(m_straightDate, std::nullopt);
        ++m_framesDrawn;
    }
    m_ground = groundOf(m_frame.read().image(), m_source.ground());
    groundTheWindow();
    m_sentPastQt = m_canvas->rect(); // Qt's copy of the window is older: an expose is painted afresh
    return true;
}

void FaceFrames::syncStraight()
{
    // A picture painted by Qt next does not land under a frame that went straight before it.
    if (std::exchange(m_sentStraight, false))
        windowPixels().sync();
}

void FaceFrames::collectOverlays(QWidget* native, int scale, const QRect& shown)
{
    // What Qt paints over the canvas: its children, then the widgets after it (and after each
    // widget it lies in) up to the window, in the order Qt paints them.
    m_overlays.clear();
    const auto lay = [&](QObject* object) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow() || !widget->isVisible())
            return;
        const QRect at(widget->mapTo(native, QPoint()) * scale, widget->size() * scale);
        if (!at.intersects(shown))
            return;
        QImage picture(at.size(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        picture.setDevicePixelRatio(1); // laid pixel for pixel
        if (showsAnything(picture))
            m_overlays.push_back({std::move(picture), at});
    };
    for (QObject* child : m_canvas->children())
        lay(child);
    for (QWidget* w = m_canvas; w != native && w->parentWidget(); w = w->parentWidget()) {
        const QObjectList& siblings = w->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i)
            lay(siblings.at(i));
    }
    m_overlaysStale = false;
}

void FaceFrames::watchExposes(QWindow* window)
{
    if (m_exposeWatched == window)
        return;
    if (m_exposeWatched)
        m_exposeWatched->removeEventFilter(this);
    m_exposeWatched = window;
    window->installEventFilter(this);
}

WindowPixels& FaceFrames::windowPixels()
{
    // The drawer uses them while it sends a frame straight, or shows the turns.
    takeBackTurns();
    m_frame.wait();
    return m_windowPixels;
}

bool FaceFrames::showFrameDrawnAhead()
{
    // Waits for the drawer, which has normally finished long before the turn.
    if (!m_frame.holdsAhead() || m_halted || !m_exposure->canBeSeen())
        return false;
    const FrameInPlace::Look wanted = look();
    const RetainedFrame& frame = m_frame.read();
    if (frame.size() != wanted.pixels || frame.devicePixelRatio() != wanted.ratio)
        return false;
    // Shown only in the stretch of time it was drawn for: a tick that comes early, or so late
    // that the clock has turned again (a machine waking from sleep), draws the present instead.
    const Date now = m_clock();
    if (now < m_aheadDate || now >= m_aheadUntil)
        return false;
    const QRect placeBefore = frameRect(m_frameDate);
    const std::vector<QRect> changedPixels = m_frame.aheadChanged();
    m_frame.takeAhead();
    {
        std::lock_guard lock(m_shownLock);
        m_frameDate = m_aheadDate;
    }
    m_showsTurn = true; // until shown() is out
    const QRect placed = frameRect(m_frameDate);
    if (placed != placeBefore) {
        frameShown(); // the whole picture moved
    } else {
        // Only what changed is painted and sent to the X server again, the chrome over the rest
        // of the face included.
        frameShown(changedOnCanvas(changedPixels, frame.devicePixelRatio(), placed, m_canvas->rect()));
    }
    m_showsTurn = false;
    const bool putBare = std::exchange(m_putBare, false);
    if (drawAhead() && putBare)
        carryTurns();
    return true;
}

bool FaceFrames::drawAhead()
{
    // A picture that changes only as the clock turns is drawn on the drawer while the one before
    // it is on show, and taken as it is at the turn: the drawer is woken once a turn, and the
    // window never waits for it to hand a frame back.
    const FrameSchedule::Step step = m_source.cadence();
    if (step == FrameSchedule::Step::beat || !canDraw() || m_frame.holdsAhead())
        return false;
    const qint64 now = nowMsecs();
    const qint64 next = FrameSchedule::nextTurn(now, step);
    const qint64 running = next - (step == FrameSchedule::Step::minute ? 60'000 : 1'000);
    // Behind: the picture on show is of a turn before the one running now (its drawing took past
    // a turn, on a busy machine or a face's first frame at 4K). The running turn is drawn next and
    // shown the moment it is done; never the turns that passed meanwhile, nor a wait for the next
    // turn with the old picture up.
    const bool behind = running > std::llround(m_frameDate.unixSeconds() * 1000.0);
    const qint64 turn = behind ? running : next;
    const Date date = Date::fromUnix(double(turn) / 1000.0);
    Drawing drawing = m_source.drawing(date, pictureSize());
    if (!drawing)
        return false; // the ground alone: the turn shows nothing new
    m_aheadDate = date;
    m_aheadUntil = Date::fromUnix(double(FrameSchedule::nextTurn(turn, step)) / 1000.0);
    std::function<void()> done;
    if (behind)
        done = [self = QPointer<FaceFrames>(this), date, generation = m_generation] {
            // On the drawer: the window's thread takes it from here, through a hand-over the race
            // checker is told of.
            workers::onGuiThread([self, date, generation] {
                // The drawer shows the turns meanwhile only after one drawn ahead in time: this
                // one has been shown.
                if (self && !self->m_carrying && generation == self->m_generation && self->m_aheadDate == date)
                    self->showFrameDrawnAhead();
            });
        };
    // Drawn over the picture on show, whose pixels it changes are kept aside meanwhile. A frame of
    // another size or ground is not drawn ahead: the turn draws it afresh.
    m_frame.drawAhead(look(), std::move(drawing), std::move(done));
    return !behind;
}

quint64 FaceFrames::framesDrawn() const
{
    std::lock_guard lock(m_shownLock);
    return m_framesDrawn;
}

Date FaceFrames::frameDate() const
{
    std::lock_guard lock(m_shownLock);
    return m_frameDate;
}

void FaceFrames::carryTurns()
{
    // A turn was just put into the window through shared memory, nothing over what it changed,
    // and the next handed to the drawer to draw ahead. Woken for each turn, this thread would
    // pay a cold wake-up for a few rows of memcpy; the drawer, awake anyway to draw the next turn,
    // puts the changed pixels while they are still in its cache. It shows the turns up to the
    // next one where something this thread answers for may change, and this thread's timer is
    // set for that one: the minute (the host's words for the face, read as each frame goes on
    // show), the burn-in offset, and where only asking tells whether the screens sleep, that
    // question, which the screens' monitor keeps an answer to for a few seconds.
    if (!m_source.drawingsAhead || !m_wallClock || m_halted || !m_exposure->canBeSeen()
        || m_source.cadence() != FrameSchedule::Step::second || !m_windowPixels.sharesMemory())
        return;
    QWidget* native = m_canvas->nativeParentWidget();
    if (!native || native->devicePixelRatioF() != m_view->devicePixelRatioF())
        return;
    const qint64 turn = msecsOf(m_aheadDate);
    if (turn != msecsOf(m_frameDate) + 1000 || turn / 60'000 != msecsOf(m_frameDate) / 60'000)
        return; // the turn ahead starts a minute: the host reads it
    const qint64 every = ViewExposure::asksBeforeDrawing() ? 5'000 : 60'000;
    const qint64 until = turn - turn % every + every;
    const QRect placed = frameRect(m_frameDate);
    if (frameRect(Date::fromUnix(double(until - 1000) / 1000.0)) != placed)
        return;
    auto carry = std::make_shared<Carry>();
    carry->canvasAt = m_canvas->mapTo(native, QPoint(0, 0));
    carry->window = native->rect();
    carry->bare = QRegion(QRect(carry->canvasAt, m_canvas->size()).intersected(carry->window)) - overTheFace(native);
    if (carry->bare.isEmpty())
        return; // the hint or the card over the face, say
    carry->drawingAt = m_source.drawingsAhead(pictureSize());
    if (!carry->drawingAt)
        return;
    carry->look = look();
    carry->placed = placed;
    carry->canvas = m_canvas->rect();
    carry->scale = int(native->devicePixelRatioF());
    carry->frameAt = (carry->canvasAt + placed.topLeft()) * carry->scale;
    carry->until = until;
    carry->generation = ++m_carryGeneration;
    // Qt's copy of the window is older wherever the drawer puts: an expose there is painted afresh.
    m_sentPastQt += carry->bare.boundingRect().translated(-carry->canvasAt);
    if (m_sentPastQt.rectCount() > 16)
        m_sentPastQt = m_sentPastQt.boundingRect();
    if (QWidget* top = native->window(); top != m_updatesWatched) {
        if (m_updatesWatched)
            m_updatesWatched->removeEventFilter(this);
        m_updatesWatched = top;
        top->installEventFilter(this);
    }
    m_carrying = true;
    m_carry = std::move(carry);
    m_schedule.startAt(FrameSchedule::Step::second, until);
    m_frame.carryAt(steadyAtTurn(turn), [this, carry = m_carry](bool due) { carryTurn(carry, due); });
}

void FaceFrames::takeBackTurns()
{
    // Whatever this thread does with the frame, the drawer's turns stop first: one under way is
    // finished, one still waiting for its instant is woken and does nothing, and the frame then
    // holds the next turn drawn ahead, as after drawAhead().
    if (!m_carrying)
        return;
    m_carrying = false;
    m_frame.wait();
    m_carry.reset();
    if (!m_halted && m_exposure->canBeSeen())
        m_schedule.start(m_source.cadence());
}

void FaceFrames::carryTurn(const std::shared_ptr<const Carry>& carry, bool due)
{
    // On the drawer, which alone touches the frame, the window's pixels and what the window's
    // thread reads of the turns (m_aheadDate, m_frameDate...) until that thread takes them back.
    const Carry& c = *carry;
    // Woken before the turn: the window's thread takes the turns back, or something else needed
    // the drawer (the heap handed back after a new size, say), which the window's thread did not
    // see; told, it takes them back and its timer shows the turn as it comes.
    if (!due)
        return handBackTurns(c, false);
    const qint64 turn = msecsOf(m_aheadDate);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A turn that comes early or late (the wall clock set, the machine woken from sleep), or that
    // the window's thread answers for, is its to show, as is one that changed what something lies
    // over, or a corner of the frame (the ground around it).
    if (!m_frame.holdsAheadOnDrawer() || turn >= c.until || now < turn || now >= msecsOf(m_aheadUntil))
        return handBackTurns(c, true);
    const QImage& frame = m_frame.frameOnDrawer().image();
    const std::vector<QRect>& changedPixels = m_frame.aheadChangedOnDrawer();
    for (const QRect& r : changedPixels)
        for (const QPoint corner : {QPoint(0, 0), QPoint(frame.width() - 1, 0), QPoint(0, frame.height() - 1),
                                    QPoint(frame.width() - 1, frame.height() - 1)})
            if (r.contains(corner))
                return handBackTurns(c, true);
    std::vector<QRect> targets;
    qint64 bytes = 0;
    for (const QRect& rect : changedOnCanvas(changedPixels, c.look.ratio, c.placed, c.canvas)) {
        const QRect inWindow = rect.intersected(c.canvas).translated(c.canvasAt).intersected(c.window);
        if (inWindow.isEmpty())
            continue;
        if (!c.bareAt(inWindow))
            return handBackTurns(c, true);
        const QRect& target = targets.emplace_back(inWindow.topLeft() * c.scale, inWindow.size() * c.scale);
        bytes += qint64(target.width()) * target.height() * 4;
    }
    {
        // The pixels and the count of frames shown go together, for whoever reads both.
        std::lock_guard lock(m_shownLock);
        if (!targets.empty()) {
            if (!m_windowPixels.beginAgain(bytes))
                return handBackTurns(c, true);
            for (const QRect& target : targets) {
                uchar* placed = m_windowPixels.place(target.size(), target.topLeft());
                if (!placed) {
                    // Not sent: the window's thread sends the turn again, whole.
                    m_windowPixels.end();
                    return handBackTurns(c, true);
                }
                copyFrameRows(frame, c.frameAt, placed, qsizetype(target.width()) * 4, target);
            }
            m_windowPixels.end();
        }
        m_frameDate = m_aheadDate;
        ++m_framesDrawn;
    }
    m_frame.takeAheadOnDrawer();
    // The turn after, drawn ahead now, and the drawer asleep until it comes.
    const qint64 next = turn + 1000;
    m_aheadDate = Date::fromUnix(double(next) / 1000.0);
    m_aheadUntil = Date::fromUnix(double(next + 1000) / 1000.0);
    m_frame.drawAheadOnDrawer(c.look, c.drawingAt(m_aheadDate));
    if (!m_frame.holdsAheadOnDrawer())
        return handBackTurns(c, false); // the window's thread draws it afresh as it comes
    if (next < c.until)
        m_frame.carryAtOnDrawer(steadyAtTurn(next), [this, carry](bool due) { carryTurn(carry, due); });
    // Else the window's timer, set for that turn, takes it from here.
}

void FaceFrames::handBackTurns(const Carry& carry, bool turnDue)
{
    // On the drawer: the window's thread takes the turns back, and shows the one that came.
    workers::onGuiThread([self = QPointer<FaceFrames>(this), generation = carry.generation, turnDue] {
        if (!self || !self->m_carrying || self->m_carryGeneration != generation)
            return; // taken back already
        self->takeBackTurns();
        if (turnDue)
            self->frameDue();
    });
}

void FaceFrames::letGoOfPictures()
{
    // Out of sight the frame is never shown, and the moment the view can be seen again it is
    // drawn afresh: a window's size of pixels (and what the face keeps on the drawer's thread)
    // is let go meanwhile, under Quellor Mode say, or minimised.
    takeBackTurns();
    ++m_generation; // a frame on its way from the drawer is not shown
    m_frame.letGo();
    m_straightDate.reset();
    m_straightMemory.reset();
    m_overlays.clear();
    m_overlaysStale = true;
}

void FaceFrames::finishDrawing()
{
    m_owner.check("FaceFrames::finishDrawing");
    takeBackTurns();
    m_frame.wait();
}

void FaceFrames::frameShown(std::optional<std::vector<QRect>> changed, bool now)
{
    {
        std::lock_guard lock(m_shownLock);
        ++m_framesDrawn;
    }
    m_putBare = false;
    // Read once per frame on show: every paint and every send until the next one lays it.
    m_ground = groundOf(m_frame.read().image(), m_source.ground());
    groundTheWindow();
    if (!changed) {
        // A frame drawn away is painted now, before the next beat draws into it again.
        if (now)
            m_canvas->repaint();
        else
            m_canvas->update();
    } else if (!changed->empty() && !putChanged(*changed)) {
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
    if (!windowPixels().begin(window, bytes))
        return false;
    // What lies over the face is asked once for the bounds of all that changed: where nothing
    // does, nothing lies over any of it, and each rectangle is only copied.
    const QPoint canvasAt = m_canvas->mapTo(native, QPoint(0, 0));
    QRect bounds;
    for (const QRect& rect : changed)
        bounds |= rect.intersected(m_canvas->rect());
    const QRect boundsInWindow = bounds.translated(canvasAt).intersected(native->rect());
    const QRegion over = overTheFace(native);
    const bool bare = !over.intersects(boundsInWindow);
    // Where the frame lies in the window is worked out once for the batch, not once a rectangle
    // (a ring that turned comes as a few dozen of them).
    const QImage& frame = m_frame.read().image();
    const bool copyable = !m_frame.holdsAhead() && !frame.isNull() && frame.devicePixelRatio() == ratio
                          && frame.format() == QImage::Format_ARGB32_Premultiplied;
    const QPoint frameAt = (canvasAt + frameOffset()) * scale;
    bool allBare = true;
    for (const QRect& rect : changed) {
        const QRect inWindow = rect.intersected(m_canvas->rect()).translated(canvasAt).intersected(native->rect());
        if (inWindow.isEmpty())
            continue;
        // Where nothing lies over the face (no chrome, hint, intro card or child widget), the
        // window holds what paint() puts there: the frame at its burn-in offset, its edge
        // continued, copied rather than painted.
        const bool uncovered = copyable && (bare || !over.intersects(inWindow));
        allBare = allBare && uncovered;
        if (!putRect(native, scale, inWindow, uncovered ? &frame : nullptr, frameAt)) {
            m_windowPixels.end();
            return false;
        }
    }
    m_windowPixels.end(); // all of them at once: the X server wakes once for them
    // Nothing but an expose or a paint of Qt's takes from it: a region of every shape sent since
    // would be cut again at each row of each, so each batch adds its bounds, and past a few
    // rectangles their bounds do.
    m_sentPastQt += boundsInWindow.translated(-canvasAt);
    if (m_sentPastQt.rectCount() > 16)
        m_sentPastQt = m_sentPastQt.boundingRect();
    watchExposes(window);
    m_putBare = allBare;
    return true;
}

QRegion FaceFrames::widgetsOverTheView(QWidget* native) const
{
    // The widgets after the view (and after each widget it lies in) up to the window: Qt paints
    // them after it, over it where they lie.
    QRegion over;
    for (QWidget* w = m_view; w != native; w = w->parentWidget()) {
        const QObjectList& siblings = w->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            const auto* widget = qobject_cast<const QWidget*>(siblings.at(i));
            if (widget && !widget->isWindow() && widget->isVisible())
                over += QRect(widget->mapTo(native, QPoint(0, 0)), widget->size());
        }
    }
    return over;
}

QRegion FaceFrames::overTheFace(QWidget* native) const
{
    const QRegion widgets = widgetsOverTheView(native);
    return m_source.cover ? widgets + m_source.cover(native) : widgets;
}

QWidget* FaceFrames::widgetToDraw(QWidget* native, const QRect& inWindow) const
{
    // The window as Qt would paint it there: the face, the chrome, a sheet or notice over it.
    // The canvas is opaque, so only the view and what lies over it show; the view alone is drawn
    // unless a widget outside it does (drawing the whole window first readies every widget in it).
    return widgetsOverTheView(native).intersects(inWindow) ? native : m_view;
}

bool FaceFrames::putRect(QWidget* native, int scale, const QRect& inWindow, const QImage* frame, QPoint frameAt)
{
    const QRect target(inWindow.topLeft() * scale, inWindow.size() * scale);
    // Filled where the X server reads it, where it can be: one copy of the pixels, not two.
    uchar* placed = m_windowPixels.place(target.size(), target.topLeft());
    if (placed && frame) {
        copyFrameRows(*frame, frameAt, placed, qsizetype(target.width()) * 4, target);
        return true;
    }
    QImage picture = placed ? QImage(placed, target.width(), target.height(), qsizetype(target.width()) * 4,
                                     QImage::Format_ARGB32_Premultiplied)
                            : QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
    if (frame) {
        copyFrameRows(*frame, frameAt, picture.bits(), picture.bytesPerLine(), target);
    } else {
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::black);
        QWidget* drawn = widgetToDraw(native, inWindow);
        m_renderingToSend = true;
        drawn->render(&picture, QPoint(), QRegion(inWindow.translated(-drawn->mapTo(native, QPoint(0, 0)))));
        m_renderingToSend = false;
    }
    return placed || m_windowPixels.put(picture, target.topLeft());
}

void FaceFrames::copyFrameRows(const QImage& frame, QPoint frameAt, uchar* to, qsizetype bytesPerLine,
                               const QRect& target)
{
    // Copied straight from the frame, the window's pixels cost a few rows of memcpy, not a paint.
    // What the burn-in offset bares continues the frame's edge, as paint() draws it: each row of
    // the target takes the frame's nearest row, and each pixel beside the frame its nearest pixel.
    const QRect copied = target.intersected(QRect(frameAt, frame.size()));
    const auto nearestColumn = [&](int x) { return std::clamp(x - frameAt.x(), 0, frame.width() - 1); };
    const int first = copied.isEmpty() ? target.right() + 1 : copied.left(); // the first column copied whole
    const int last = copied.isEmpty() ? target.right() : copied.right();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const int row = std::clamp(y - frameAt.y(), 0, frame.height() - 1);
        const auto* source = reinterpret_cast<const QRgb*>(frame.constScanLine(row));
        auto* line = reinterpret_cast<QRgb*>(to + qsizetype(y - target.top()) * bytesPerLine);
        for (int x = target.left(); x < first; ++x)
            line[x - target.left()] = source[nearestColumn(x)];
        if (!copied.isEmpty())
            std::memcpy(line + (first - target.left()), source + (first - frameAt.x()), size_t(copied.width()) * 4);
        for (int x = last + 1; x <= target.right(); ++x)
            line[x - target.left()] = source[nearestColumn(x)];
    }
}

bool FaceFrames::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before Qt handles the expose, so the part it would copy from its older picture is
    // painted anew first.
    if (watched == m_exposeWatched && event->type() == QEvent::Expose && !m_sentPastQt.isEmpty())
        m_canvas->update(m_sentPastQt);
    // Qt is about to paint in the window (a widget shown, moved or changed, over the face or
    // not): the drawer stops putting first. An opaque widget shown over the face has Qt paint it
    // alone, never the canvas beneath, so paint() would not say so.
    if (m_carrying && event->type() == QEvent::UpdateRequest && (watched == m_exposeWatched || watched == m_updatesWatched))
        takeBackTurns();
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
    m_windowGround = windowPixels().setGround(window, ground) ? ground : QColor();
}

void FaceFrames::releaseWindowGround()
{
    // The window shows other views now: what it gains is left as the X server leaves it again.
    if (m_groundedWindow)
        windowPixels().setGround(m_groundedWindow, QColor());
    m_groundedWindow = nullptr;
    m_windowGround = QColor();
}

void FaceFrames::paint(QPainter& p, const QRegion& region)
{
    m_owner.check("FaceFrames::paint");
    // Qt paints in the window: what the drawer puts next would have to wait for what Qt sends
    // (WindowPixels::qtPainted), and what lies over the face may have changed with it.
    takeBackTurns();
    // The drawer may be drawing into the frame: read once it is done.
    const RetainedFrame& frame = m_frame.read();
    settleStraight(); // the frame it holds is on show
    if (!m_renderingToSend) {
        m_sentPastQt -= region; // Qt's copy holds the present there again
        m_windowPixels.qtPainted();
        m_overlaysStale = true; // what lies over the canvas may have changed with it
    }
    if (frame.isNull()) {
        p.fillRect(m_canvas->rect(), ground());
        return;
    }
    // The frame is opaque (filled before the face draws) and lies on whole pixels: copied rather
    // than blended, Qt moves it in one pass on this thread instead of handing slices of it to
    // every pooled thread and waking each of them once a frame. What its burn-in offset bares at
    // the canvas's edges continues the picture's own edge. Where the frame holds the next turn
    // already, what that turn changed is laid back as it is on show until then.
    static const std::vector<FramePiece> none;
    drawContinued(p, frame.image(), m_frame.holdsAhead() ? frame.before() : none, frameOffset(), m_canvas->rect());
}

} // namespace horvex
