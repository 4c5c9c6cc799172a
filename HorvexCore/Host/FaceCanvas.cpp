#include "Host/FaceCanvas.h"

#include "Host/FaceHostChrome.h"
#include "Host/FaceHostView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

namespace horvex {

namespace {

// A monotonic clock for the gesture model's times.
double monotonicSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

// Accessibility of the canvas: its label and value, the named step actions, the
// adjustable action (increase/decrease) and the default activation (press).
class FaceCanvasAccessible : public QAccessibleWidget {
public:
    explicit FaceCanvasAccessible(FaceCanvasWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}

    FaceHostView* host() const { return static_cast<FaceCanvasWidget*>(widget())->host(); }

    QStringList actionNames() const override
    {
        QStringList names;
        FaceHostView* h = host();
        if (h->tapCommand())
            names << pressAction();
        if (h->hasCategorySiblings())
            names << increaseAction() << decreaseAction();
        for (GestureCommand c : FaceHostView::accessibilityCommands(h->currentDescriptor(), h->hasCategorySiblings()))
            names << rawValue(c);
        return names;
    }

    void doAction(const QString& name) override
    {
        FaceHostView* h = host();
        if (name == pressAction())
            h->activate();
        else if (name == increaseAction())
            h->adjust(1);
        else if (name == decreaseAction())
            h->adjust(-1);
        else if (const auto command = fromRawValueGestureCommand(name);
                 command && actionNames().contains(name))
            h->perform(*command);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* canvasAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("horvex::FaceCanvasWidget") && object && object->isWidgetType())
        return new FaceCanvasAccessible(static_cast<FaceCanvasWidget*>(object));
    return nullptr;
}

} // namespace

// ---- Canvas -------------------------------------------------------------------

FaceCanvasWidget::FaceCanvasWidget(FaceHostView* host) : QWidget(host), m_host(host)
{
    static const bool installed = [] {
        QAccessible::installFactory(canvasAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("face-canvas"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void FaceCanvasWidget::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRegion& region = event->region();
    if (region.rectCount() <= 1) {
        m_host->m_frames->paint(p, region);
        m_host->m_chrome->paint(p);
        return;
    }
    // Under a clip of several rectangles (the chrome's two buttons fading, say) Qt paints in
    // spans, and hands a paint of enough spans to its pooled threads, waking each; one
    // rectangle at a time it copies rows on this thread.
    for (const QRect& rect : region) {
        p.setClipRect(rect);
        m_host->m_frames->paint(p, QRegion(rect));
        m_host->m_chrome->paint(p);
    }
}

namespace {
struct DragState {
    QPointF start;
    QPointF last;
    double lastTime = 0;
    QPointF velocity; // points per second
    bool active = false;
};
DragState& dragState()
{
    static DragState state;
    return state;
}
} // namespace

void FaceCanvasWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    auto& d = dragState();
    d = {};
    d.active = true;
    d.start = d.last = event->position();
    d.lastTime = monotonicSeconds();
    m_host->setFocus(Qt::MouseFocusReason);
    m_host->dragChanged(d.start, d.start, d.lastTime);
}

void FaceCanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    auto& d = dragState();
    if (!d.active)
        return;
    const double now = monotonicSeconds();
    const double dt = now - d.lastTime;
    if (dt > 0.001) {
        const QPointF v = (event->position() - d.last) / dt;
        d.velocity = 0.6 * v + 0.4 * d.velocity;
    }
    d.last = event->position();
    d.lastTime = now;
    m_host->dragChanged(d.start, d.last, now);
}

void FaceCanvasWidget::mouseReleaseEvent(QMouseEvent* event)
{
    auto& d = dragState();
    if (!d.active || event->button() != Qt::LeftButton)
        return;
    d.active = false;
    const double now = monotonicSeconds();
    // A movement that has stopped carries no flick.
    const QPointF velocity = (now - d.lastTime) > 0.1 ? QPointF() : d.velocity;
    const QPointF translation = event->position() - d.start;
    // Where a flick would come to rest: a quarter second more at the release speed.
    const QPointF predicted = translation + velocity * 0.25;
    m_host->dragEnded(d.start, event->position(), QSizeF(predicted.x(), predicted.y()), now);
}

} // namespace horvex
