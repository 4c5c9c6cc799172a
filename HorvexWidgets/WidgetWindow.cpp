#include "WidgetWindow.h"

#include "DesktopPlacement.h"

#include "Platform/Desktop/WallClockWatch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace horvex {

namespace {

// A widget window as assistive technology reads it: its own parts, then the menu it has open.
// A popup is a window of its own, which the accessibility tree lists neither under the
// application nor under the widget that made it, so a screen reader walking the tree would
// find no menu; the menu already names this window as its parent, and here the window
// names the menu back, for as long as it is open.
class WidgetWindowAccessible : public QAccessibleWidget {
public:
    explicit WidgetWindowAccessible(QWidget* window) : QAccessibleWidget(window) {}

    int childCount() const override { return QAccessibleWidget::childCount() + int(openMenus().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<QMenu*> menus = openMenus();
        return index - own < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - own)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const qsizetype menu = openMenus().indexOf(child ? qobject_cast<QMenu*>(child->object()) : nullptr);
        return menu < 0 ? QAccessibleWidget::indexOfChild(child) : QAccessibleWidget::childCount() + int(menu);
    }

private:
    QList<QMenu*> openMenus() const
    {
        QList<QMenu*> open;
        for (QMenu* menu : widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            if (menu->isVisible())
                open << menu;
        return open;
    }
};

QAccessibleInterface* widgetWindowAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("horvex::WidgetWindow") && object && object->isWidgetType())
        return new WidgetWindowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

WidgetWindow::WidgetWindow(WidgetPlacement placement, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::NoDropShadowWindowHint),
      m_content(std::move(placement))
{
    static const bool accessible = [] {
        QAccessible::installFactory(widgetWindowAccessibleFactory);
        return true;
    }();
    (void)accessible;
    setObjectName(QStringLiteral("widget-") + m_content.placement().id);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(m_content.descriptor().displayName);
    setFixedSize(m_content.pixelSize());
    move(m_content.placement().position);
    m_wake.setSingleShot(true);
    // Entry dates fall on exact minutes: a coarse timer could show a minute late.
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &WidgetWindow::refresh);
    // The entries are wall-clock dates and the wake-up timer does not see the wall clock move.
    connect(&WallClockWatch::shared(), &WallClockWatch::changed, this, &WidgetWindow::reloadTimeline);
    reloadTimeline();
}

void WidgetWindow::setClock(std::function<Date()> now)
{
    m_now = std::move(now);
    reloadTimeline();
}

void WidgetWindow::setPlacement(WidgetPlacement placement)
{
    m_content.setPlacement(std::move(placement));
    setWindowTitle(m_content.descriptor().displayName);
    setFixedSize(m_content.pixelSize());
    reloadTimeline();
}

void WidgetWindow::reloadTimeline()
{
    m_content.reload(now());
    ++m_reloads;
    refresh();
}

void WidgetWindow::refresh()
{
    Date at = now();
    if (m_content.needsReload(at)) {
        m_content.reload(at);
        ++m_reloads;
        at = now();
    }
    m_image = m_content.render(at, devicePixelRatioF());
    m_image.setDevicePixelRatio(devicePixelRatioF());
    // Announced by what it shows, then by which widget it is.
    setAccessibleName(m_content.spokenContent(at));
    setAccessibleDescription(m_content.descriptor().displayName);
    update();

    m_wake.stop();
    if (const auto wake = m_content.nextWake(at)) {
        // A few milliseconds late rather than early, so the new entry is due when we wake.
        const double ms = std::ceil(wake->timeIntervalSince(at) * 1000.0) + 5.0;
        m_wake.start(int(std::clamp(ms, 0.0, 24.0 * 3600.0 * 1000.0)));
    }
}

void WidgetWindow::showOnDesktop()
{
    // The desktop states must be on the window before it is mapped: window
    // managers read them then.
    if (!m_placed) {
        create();
        m_placementMode = DesktopPlacement::apply(this);
        m_placed = true;
    }
    show();
}

void WidgetWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ScreenChangeInternal)
        refresh();
}

void WidgetWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_image);
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressOffset = m_pressGlobal.value() - frameGeometry().topLeft();
    m_dragging = false;
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressGlobal || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPoint global = event->globalPosition().toPoint();
    if (!m_dragging && (global - *m_pressGlobal).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    // Some of the widget stays on the desktop, where it can be taken hold of again.
    if (m_dragging)
        move(DesktopPlacement::keptOnScreen(global - m_pressOffset, frameGeometry().size(),
                                            DesktopPlacement::availableScreens()));
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressGlobal)
        return QWidget::mouseReleaseEvent(event);
    m_pressGlobal.reset();
    if (m_dragging) {
        m_dragging = false;
        emit moved(m_content.placement().id, pos());
        return;
    }
    emit linkActivated(m_content.link(now()));
}

void WidgetWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const QString id = m_content.placement().id;
    menu.addAction(QStringLiteral("Edit Widget…"), this, [this, id] { emit editRequested(id); });
    menu.addAction(QStringLiteral("Remove Widget"), this, [this, id] { emit removeRequested(id); });
    menu.addSeparator();
    QMenu* add = menu.addMenu(QStringLiteral("Add Widget"));
    for (const WidgetDescriptor& d : HorvexWidgetsBundle::widgets())
        add->addAction(d.displayName, this, [this, kind = d.kind] { emit addRequested(kind); })
            ->setToolTip(d.description);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit Widgets"), this, [this] { emit quitRequested(); });
    menu.exec(event->globalPos());
}

} // namespace horvex
