/*
 * Merges three desktop settings into one reduced-motion flag. Portal values come in two ways, as
 * replies to the first reads and through the SettingChanged signal, and meet in portalValue(); the
 * KDE file is read again after a watcher event. Each source keeps its latest answer in its own
 * member, and update() combines them and emits changed() only when the result flips.
 */
#include "Platform/ReduceMotion.h"

#include "Platform/DesktopBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QSettings>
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
} // namespace

ReduceMotion::ReduceMotion(const QDBusConnection& bus, const QString& kdeglobalsPath, QObject* parent)
    : QObject(parent), m_bus(bus), m_kdeglobalsPath(kdeglobalsPath)
{
    if (m_bus.isConnected()) {
        // Subscribed before the reads below, so a change made while they are under way is still
        // delivered.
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
        // This read ends inside the constructor, before anyone can connect to changed(); the
        // portal's answers come later through the event loop.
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
        // A timeout arrives as an error message, so it too counts as no answer.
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
        // 1 gives true, 0 or 2 gives false; a missing or non-numeric value leaves ok false and
        // stores no answer, so the GNOME key decides.
        const uint v = value ? value->toUInt(&ok) : 0;
        m_appearanceReduced = ok ? std::optional<bool>(v == 1) : std::nullopt;
    } else if (nameSpace == kGnomeInterface && key == kEnableAnimations) {
        m_gnomeAnimations = value && value->canConvert<bool>() ? std::optional<bool>(value->toBool()) : std::nullopt;
    } else {
        // The signal is subscribed to without a key filter, so unrelated settings arrive here as
        // well.
        return;
    }
    update();
}

// QFileSystemWatcher drops a file that was removed or replaced, so its path is added again here;
// otherwise later edits in place would go unseen.
void ReduceMotion::readKdeGlobals()
{
    // The file comes and goes: watch it whenever it is there.
    if (QFileInfo::exists(m_kdeglobalsPath) && !m_watcher.files().contains(m_kdeglobalsPath))
        m_watcher.addPath(m_kdeglobalsPath);
    bool reduced = false;
    if (QFileInfo::exists(m_kdeglobalsPath)) {
        const QSettings kde(m_kdeglobalsPath, QSettings::IniFormat);
        bool ok = false;
        const double factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
        // A factor of 0.5 is not reduced, and a missing or non-numeric one leaves ok false.
        reduced = ok && factor == 0;
    }
    m_kdeReduced = reduced;
    update();
}

void ReduceMotion::update()
{
    // An appearance answer outranks the GNOME key: false there with animations off still gives
    // false. The KDE flag is ORed in afterwards, so a factor of 0 turns the result on whatever the
    // portal said.
    const bool portal = m_appearanceReduced ? *m_appearanceReduced : (m_gnomeAnimations && !*m_gnomeAnimations);
    const bool on = portal || m_kdeReduced;
    if (on == m_on)
        return;
    m_on = on;
    emit changed(on);
}

} // namespace horvex
