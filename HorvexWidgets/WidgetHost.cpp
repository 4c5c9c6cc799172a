#include "WidgetHost.h"

#include "Platform/WidgetCenter.h"
#include "WidgetConfigurationDialog.h"
#include "WidgetWindow.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>

namespace horvex {

Q_LOGGING_CATEGORY(widgetHostLog, "horvex.widgets.host")

WidgetHost::WidgetHost(QString placementsPath, QObject* parent) : QObject(parent), m_path(std::move(placementsPath)) {}

WidgetHost::~WidgetHost()
{
    qDeleteAll(m_windows);
}

bool WidgetHost::start()
{
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        if (!bus.registerService(serviceName())) {
            qCWarning(widgetHostLog, "another widget host already runs on this session");
            return false;
        }
        bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
        bus.connect(QString(), WidgetCenter::objectPath(), WidgetCenter::interfaceName(),
                    QStringLiteral("reloadAllTimelines"), this, SLOT(reloadAllTimelines()));
    } else {
        qCWarning(widgetHostLog, "no session bus: widgets renew on their own timelines only");
    }
    for (const WidgetPlacement& p : WidgetPlacements::load(m_path))
        addWindow(p);
    return true;
}

QList<WidgetPlacement> WidgetHost::placements() const
{
    QList<WidgetPlacement> list;
    for (const WidgetWindow* w : m_windows) {
        WidgetPlacement p = w->content().placement();
        p.position = w->pos();
        list.append(p);
    }
    return list;
}

WidgetWindow* WidgetHost::window(const QString& id) const
{
    for (WidgetWindow* w : m_windows)
        if (w->content().placement().id == id)
            return w;
    return nullptr;
}

WidgetWindow* WidgetHost::addWindow(const WidgetPlacement& placement)
{
    WidgetPlacement p = placement;
    // A widget left on a screen that is gone comes back where it can be seen.
    bool visible = false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(QRect(p.position, HorvexWidgetsBundle::pixelSize(
                                                                          p.descriptor()->family))))
            visible = true;
    if (!visible && !QGuiApplication::screens().isEmpty())
        p.position = freePosition();

    auto* w = new WidgetWindow(p);
    connect(w, &WidgetWindow::linkActivated, this, &WidgetHost::openLink);
    connect(w, &WidgetWindow::moved, this, [this] { save(); });
    connect(w, &WidgetWindow::editRequested, this, &WidgetHost::editWidget);
    connect(w, &WidgetWindow::removeRequested, this, &WidgetHost::removeWidget);
    connect(w, &WidgetWindow::addRequested, this, &WidgetHost::AddWidget);
    connect(w, &WidgetWindow::quitRequested, qApp, &QCoreApplication::quit);
    m_windows.append(w);
    w->showOnDesktop();
    return w;
}

QPoint WidgetHost::freePosition() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->availableGeometry().topLeft() : QPoint();
    const int n = int(m_windows.size());
    return origin + QPoint(40 + 28 * (n % 12), 40 + 28 * (n % 12));
}

void WidgetHost::save() const
{
    if (!WidgetPlacements::save(placements(), m_path))
        qCWarning(widgetHostLog, "could not write %s", qUtf8Printable(m_path));
}

void WidgetHost::reloadAllTimelines()
{
    for (WidgetWindow* w : m_windows)
        w->reloadTimeline();
}

bool WidgetHost::AddWidget(const QString& kind)
{
    const auto placement = WidgetPlacement::make(kind, freePosition());
    if (!placement)
        return false;
    addWindow(*placement);
    save();
    return true;
}

void WidgetHost::removeWidget(const QString& id)
{
    WidgetWindow* w = window(id);
    if (!w)
        return;
    m_windows.removeOne(w);
    w->deleteLater();
    save();
}

void WidgetHost::editWidget(const QString& id)
{
    WidgetWindow* w = window(id);
    if (!w)
        return;
    WidgetConfigurationDialog dialog(w->content().placement());
    if (dialog.exec() != QDialog::Accepted)
        return;
    WidgetPlacement p = w->content().placement();
    p.configuration = dialog.configuration();
    p.position = w->pos();
    w->setPlacement(p);
    save();
}

QString WidgetHost::applicationPath()
{
    const QString configured = QProcessEnvironment::systemEnvironment().value(QStringLiteral("RARIRAD_ERUD_APP"));
    if (!configured.isEmpty())
        return configured;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + QStringLiteral("/horvex-app"), dir + QStringLiteral("/../HorvexApp/horvex-app")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return QStringLiteral("horvex-app");
}

void WidgetHost::openLink(const std::optional<QUrl>& url)
{
    // The app's single instance takes the link over when it already runs.
    QStringList arguments;
    if (url)
        arguments << url->toString(QUrl::FullyEncoded);
    if (!QProcess::startDetached(applicationPath(), arguments))
        qCWarning(widgetHostLog, "could not start %s", qUtf8Printable(applicationPath()));
}

} // namespace horvex
