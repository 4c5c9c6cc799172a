#include "Platform/Frames/ViewExposure.h"

#include <QEvent>
#include <QList>
#include <QRegion>
#include <QSet>
#include <QWindow>

namespace horvex {

namespace {

// What every view's answer depends on beyond its own window.
class ExposureHub : public QObject {
    Q_OBJECT
public:
    static ExposureHub& instance()
    {
        static ExposureHub* hub = new ExposureHub; // lives as long as the process
        return *hub;
    }
    QList<QPointer<QWidget>> covering;
    bool asleep = false;
    std::function<void()> askBeforeDrawing;
    QSet<const ViewExposure*> shown; // would draw were the screens awake

    void setShown(const ViewExposure* view, bool on)
    {
        const bool before = !shown.isEmpty();
        if (on)
            shown.insert(view);
        else
            shown.remove(view);
        if (before != !shown.isEmpty())
            emit anyShownChanged(!shown.isEmpty());
    }

    void announce() { emit changed(); }

    // Whether the shown covering windows together hide all of `window`.
    bool covers(const QWidget* window) const
    {
        QRegion union_;
        for (const QPointer<QWidget>& cover : covering) {
            if (!cover || !cover->isVisible())
                continue;
            if (cover == window)
                return false; // a covering window is not hidden by itself or its fellows
            union_ += cover->geometry();
        }
        return !union_.isEmpty() && (QRegion(window->geometry()) - union_).isEmpty();
    }

signals:
    void changed();
    void anyShownChanged(bool any);
};

} // namespace

ViewExposure::ViewExposure(QWidget* view) : QObject(view), m_view(view)
{
    view->installEventFilter(this);
    connect(&ExposureHub::instance(), &ExposureHub::changed, this, &ViewExposure::recheck);
    watchWindow();
    m_seen = canBeSeen();
    noteShown();
}

ViewExposure::~ViewExposure() { ExposureHub::instance().setShown(this, false); }

bool ViewExposure::canBeSeen() const
{
    return !ExposureHub::instance().asleep && shownAwake();
}

bool ViewExposure::readyToDraw()
{
    // Not asked for a view nobody could see anyway.
    if (!shownAwake())
        return false;
    if (const std::function<void()>& ask = ExposureHub::instance().askBeforeDrawing)
        ask();
    return canBeSeen();
}

void ViewExposure::noteShown() { ExposureHub::instance().setShown(this, shownAwake()); }

bool ViewExposure::shownAwake() const
{
    if (!m_view->isVisible())
        return false;
    const QWidget* top = m_view->window();
    if (top->windowState() & Qt::WindowMinimized)
        return false;
    // Only the window system's word that the window is not exposed counts: a window just
    // shown may not have heard from it yet, and is taken as seen meanwhile.
    if (m_withdrawn)
        return false;
    return !ExposureHub::instance().covers(top);
}

void ViewExposure::watchWindow()
{
    QWidget* top = m_view->window();
    if (top != m_topLevel) {
        if (m_topLevel && m_topLevel != m_view)
            m_topLevel->removeEventFilter(this);
        m_topLevel = top;
        if (top != m_view)
            top->installEventFilter(this);
    }
    QWindow* handle = top->windowHandle();
    if (handle != m_handle) {
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        m_withdrawn = false;
        if (handle)
            handle->installEventFilter(this);
    }
}

void ViewExposure::recheck()
{
    noteShown();
    const bool seen = canBeSeen();
    if (seen == m_seen)
        return;
    m_seen = seen;
    // The view's own showing and hiding is its own business; only what happens around it is told.
    if (m_view->isVisible())
        emit changed(seen);
}

bool ViewExposure::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Expose:
        if (watched == m_handle) {
            m_withdrawn = !static_cast<QWindow*>(watched)->isExposed();
            recheck();
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        // Showing or hiding the view or its window reaches the view as its own show and hide
        // events; a second word of it here would only draw twice.
        watchWindow();
        m_seen = canBeSeen();
        noteShown();
        break;
    case QEvent::WindowStateChange:
    case QEvent::Move:
    case QEvent::Resize:
        if (watched == m_topLevel)
            recheck();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ViewExposure::addCoveringWindow(QWidget* window)
{
    ExposureHub& hub = ExposureHub::instance();
    hub.covering.removeAll(nullptr);
    if (!hub.covering.contains(window))
        hub.covering.append(window);
    hub.announce();
}

void ViewExposure::removeCoveringWindow(QWidget* window)
{
    ExposureHub& hub = ExposureHub::instance();
    hub.covering.removeAll(nullptr);
    if (hub.covering.removeAll(window))
        hub.announce();
}

void ViewExposure::setScreensAsleep(bool asleep)
{
    ExposureHub& hub = ExposureHub::instance();
    if (hub.asleep == asleep)
        return;
    hub.asleep = asleep;
    hub.announce();
}

bool ViewExposure::screensAsleep() { return ExposureHub::instance().asleep; }

void ViewExposure::setAskBeforeDrawing(std::function<void()> ask)
{
    ExposureHub::instance().askBeforeDrawing = std::move(ask);
}

bool ViewExposure::asksBeforeDrawing() { return bool(ExposureHub::instance().askBeforeDrawing); }

bool ViewExposure::anyViewShown() { return !ExposureHub::instance().shown.isEmpty(); }

QMetaObject::Connection ViewExposure::whenAnyViewShownChanges(QObject* context, std::function<void(bool)> changed)
{
    return connect(&ExposureHub::instance(), &ExposureHub::anyShownChanged, context, std::move(changed));
}

} // namespace horvex

#include "ViewExposure.moc"
