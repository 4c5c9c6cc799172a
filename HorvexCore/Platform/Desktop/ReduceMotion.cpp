#include "Platform/Desktop/ReduceMotion.h"

#include "Platform/Desktop/DesktopBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace horvex {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
constexpr int kTimeoutMs = 3000;
// Whether the [KDE] group of a kdeglobals file sets AnimationDurationFactor to 0. The file is
// read afresh each time rather than through QSettings, which keeps the files it has read and
// takes one replaced within the same clock tick at the same size for unchanged (0 and 1 are
// the same size), so a quick second change went unseen.
bool kdeAnimationsOff(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inKde = false;
    bool off = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(4096).trimmed();
        if (line.startsWith('[')) {
            inKde = line == "[KDE]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inKde || equals < 0 || line.left(equals).trimmed() != "AnimationDurationFactor")
            continue;
        bool ok = false;
        const double factor = line.mid(equals + 1).trimmed().toDouble(&ok);
        off = ok && factor == 0;
    }
    return off;
}

} // namespace

ReduceMotion::ReduceMotion(const QDBusConnection& bus, const QString& kdeglobalsPath, QObject* parent)
    : QObject(parent), m_bus(bus), m_kdeglobalsPath(kdeglobalsPath)
{
    if (m_bus.isConnected()) {
        m_bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QString, QString, QDBusVariant)));
        readPortal(kAppearance, kReducedMotion);
        readPortal(kGnomeInterface, kEnableAnimations);
    }
    if (!m_kdeglobalsPath.isEmpty()) {
        // KDE replaces the file rather than writing into it, so its folder is watched too.
        const QString folder = QFileInfo(m_kdeglobalsPath).absolutePath();
        if (QFileInfo(folder).isDir())
            m_watcher.addPath(folder);
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { readKdeGlobals(); });
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { readKdeGlobals(); });
        readKdeGlobals();
    }
}

ReduceMotion& ReduceMotion::shared()
{
    // Made on first use, on the GUI thread, and kept for the life of the process.
    static ReduceMotion* reader = new ReduceMotion(
        QDBusConnection::sessionBus(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kdeglobals"));
    return *reader;
}

void ReduceMotion::readPortal(const QString& nameSpace, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                       QStringLiteral("Read"));
    call << nameSpace << key;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, nameSpace, key](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            portalValue(nameSpace, key, std::nullopt); // a portal without that setting
        else
            portalValue(nameSpace, key, DesktopPropertyWatch::unwrap(reply.arguments().constFirst()));
    });
}

void ReduceMotion::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    portalValue(nameSpace, key, DesktopPropertyWatch::unwrap(value.variant()));
}

void ReduceMotion::portalValue(const QString& nameSpace, const QString& key, const std::optional<QVariant>& value)
{
    if (nameSpace == kAppearance && key == kReducedMotion) {
        // 0: no preference, 1: reduced motion.
        bool ok = false;
        const uint v = value ? value->toUInt(&ok) : 0;
        m_appearanceReduced = ok ? std::optional<bool>(v == 1) : std::nullopt;
    } else if (nameSpace == kGnomeInterface && key == kEnableAnimations) {
        m_gnomeAnimations = value && value->canConvert<bool>() ? std::optional<bool>(value->toBool()) : std::nullopt;
    } else {
        return;
    }
    update();
}

void ReduceMotion::readKdeGlobals()
{
    // The file comes and goes: watch it whenever it is there.
    if (QFileInfo::exists(m_kdeglobalsPath) && !m_watcher.files().contains(m_kdeglobalsPath))
        m_watcher.addPath(m_kdeglobalsPath);
    m_kdeReduced = kdeAnimationsOff(m_kdeglobalsPath);
    update();
}

void ReduceMotion::update()
{
    const bool portal = m_appearanceReduced ? *m_appearanceReduced : (m_gnomeAnimations && !*m_gnomeAnimations);
    const bool on = portal || m_kdeReduced;
    if (on == m_on)
        return;
    m_on = on;
    emit changed(on);
}

} // namespace horvex
