/*
 * Runs the desktop's widgets: finds out whether another host is already there, restores the stored
 * placements as windows and carries changes back to the file. start() claims the bus name, then
 * the local socket, and only then reads the file. Requests to add a widget come from the socket,
 * the bus or a window's menu, and all end in addWidget. A change shows in the window first and is
 * then queued; flush writes the queue, a timer repeats a try that did not succeed, and the
 * destructor makes the last one.
 */
#include "WidgetHost.h"

#include "Platform/Desktop/WidgetCenter.h"
#include "WidgetConfigurationDialog.h"
#include "WidgetWindow.h"

#include "Platform/Storage/RuntimeDirectory.h"
#include "WidgetsLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace horvex {

Q_LOGGING_CATEGORY(widgetHostLog, "horvex.widgets.host")

namespace {

// Past the cap, --add and the menu are refused with this many widgets placed.
constexpr int handOverTimeoutMs = 5000;
// A request line is short ("add ExtraLargeUtilityWidget"); more is not ours.
constexpr qint64 maximumRequestBytes = 256;
// The last try at the lock when the host ends may wait: nothing is drawn any more.
constexpr int exitLockWaitMs = 5000;

// The user at the other end of a local socket; -1 when it cannot be told.
qint64 peerUser(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel supplies these credentials for the connection, so they do not depend on anything
    // the peer sends.
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return qint64(credentials.uid);
}

// A user id is never negative after widening, so the -1 of an unreadable peer matches nobody and
// counts as foreign.
bool isOwnPeer(const QLocalSocket& socket) { return peerUser(socket) == qint64(::geteuid()); }

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

// Needs a placement whose kind has a descriptor, as the size is taken from its family.
QRect frameOf(const WidgetPlacement& p)
{
    return QRect(p.position, HorvexWidgetsBundle::pixelSize(p.descriptor()->family));
}

// A widget left on a screen that is gone is not seen where it was.
bool onSomeScreen(const QRect& frame)
{
    // Any overlap counts, so a widget that shows only a corner is left where it is.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            return true;
    return false;
}

} // namespace

WidgetHost::WidgetHost(QString placementsPath, QObject* parent) : QObject(parent), m_path(std::move(placementsPath))
{
    // Single shot, because flush starts the timer again itself, with a delay that fits the
    // outcome.
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { flush(); });
    connect(&m_server, &QLocalServer::newConnection, this, &WidgetHost::answer);
}

WidgetHost::~WidgetHost()
{
    // Waits longer for the lock than a normal flush, since changes still queued are lost once the
    // host is gone.
    if (!flush(exitLockWaitMs))
        qCWarning(widgetsLog, "%lld widget changes could not be written to %s",
                  static_cast<long long>(m_pending.size()), qPrintable(m_path));
    // The windows are created without a parent, so the host has to delete them.
    qDeleteAll(m_windows);
}

QString WidgetHost::channelName(const QString& placementsPath)
{
    // One host per configuration folder and display: two sessions of one user
    // share the runtime folder but each shows its own widgets. The folder counts
    // however its path is spelled.
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QByteArray key = RuntimeDirectory::canonicalPath(placementsPath).toUtf8() + '\n' + display.toUtf8();
    // Keeps 16 of the 40 hex digits, or 64 bits. Socket paths have a small length limit, and this
    // is still enough to keep different keys apart in practice.
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("rarirad-erud-widgets-") + QString::fromLatin1(hash);
}

QString WidgetHost::channelPath(const QString& placementsPath)
{
    return RuntimeDirectory::socketPath(channelName(placementsPath), false);
}

// Returns false only when another host of this user accepts a connection. Every other obstacle is
// logged and gives true, so the widgets still appear even if this host cannot be reached over the
// socket.
bool WidgetHost::listen()
{
    const QString folder = RuntimeDirectory::path();
    if (folder.isEmpty()) {
        qCWarning(widgetHostLog, "no private runtime folder: a later --add finds this host on the session bus only, "
                                 "and without a bus a later start runs a second host");
        return true;
    }
    // The look for a running host and the listen are one step for every start of this user, so
    // of two hosts started at the same moment one listens and the other finds it. The lock lies
    // in the runtime folder itself, whose path may be too long for a socket's but never for a file's.
    const QString channel = channelName(m_path);
    // Held until the function returns, so it covers the probe, the removal of an old socket and
    // the listen. Without the lock the steps still run, after a warning.
    const RuntimeDirectory::ExclusiveLock lock(folder + QLatin1Char('/') + channel + QStringLiteral(".lock"),
                                               handOverTimeoutMs);
    if (!lock.isLocked())
        qCWarning(widgetHostLog, "%s; a host started at the same moment may run beside this one",
                  qUtf8Printable(lock.problem()));
    QString why;
    const QString name = RuntimeDirectory::socketPath(channel, true, &why);
    if (name.isEmpty()) {
        qCWarning(widgetHostLog, "%s: a later --add finds this host on the session bus only, and without a bus a "
                                 "later start runs a second host",
                  qUtf8Printable(why));
        return true;
    }
    // A socket file outlives a host that crashed, so its presence proves nothing; only an accepted
    // connection does. A dead one must be removed, or the listen below would fail because the
    // address is in use.
    if (RuntimeDirectory::holdsOwn(name, RuntimeDirectory::EntryKind::socket)) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(1000) && isOwnPeer(probe))
            return false;
        QLocalServer::removeServer(name);  // left by a host that ended
    }
    // Anything else at the name is in the way: a file, a link, another owner's socket, a folder.
    QString movedTo;
    QString problem;
    if (!RuntimeDirectory::clearForeign(name, RuntimeDirectory::EntryKind::socket, &movedTo, &problem)) {
        qCWarning(widgetHostLog, "%s: a later --add finds this host on the session bus only", qUtf8Printable(problem));
        return true;
    }
    if (!movedTo.isEmpty())
        qCWarning(widgetHostLog, "a folder was in the way of %s; it was moved to %s", qUtf8Printable(name),
                  qUtf8Printable(movedTo));
    // Has to come before listen, since the access rights are applied when the socket is created.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name))
        qCWarning(widgetHostLog, "cannot listen on %s: %s", qUtf8Printable(name), qUtf8Printable(m_server.errorString()));
    return true;
}

void WidgetHost::answer()
{
    // One newConnection signal may stand for several waiting connections, so the queue is drained.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // The server would otherwise keep each finished socket until it is destroyed itself.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The folder is this user's alone; the peer is checked all the same.
        if (!isOwnPeer(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request may arrive in pieces, so nothing is read until the whole line is there. A
            // peer that sends more than 256 bytes without ending the line is cut off, which bounds
            // what is buffered.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maximumRequestBytes)
                    socket->abort();
                return;
            }
            const QString request = QString::fromUtf8(socket->readLine(maximumRequestBytes)).trimmed();
            QByteArray reply;
            if (request.startsWith(QLatin1String("add "))) {
                // Skips the 4 characters of "add ", so "add CompactWidget" leaves "CompactWidget".
                const QString kind = request.mid(4);
                const AddOutcome outcome = addWidget(kind);
                reply = outcome == AddOutcome::added ? QByteArray("added")
                                                     : "refused " + refusal(outcome, kind).toUtf8();
            } else {
                reply = "refused unknown request";
            }
            // The newline ends the reply; handOver waits for a complete line.
            socket->write(reply + '\n');
            // Closes only after the pending reply has been written, which abort() would not wait
            // for.
            socket->disconnectFromServer();
        });
    }
}

// Tries the socket first and the bus second. Once a host of this user has accepted the connection,
// its answer or silence is final: asking again over the bus could add the widget twice. `message`
// may be null and is set only on failure.
bool WidgetHost::handOver(const QString& kind, QString* message)
{
    const QString name = channelPath();
    if (!name.isEmpty() && RuntimeDirectory::holdsOwn(name, RuntimeDirectory::EntryKind::socket)) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(handOverTimeoutMs) && isOwnPeer(socket)) {
            socket.write("add " + kind.toUtf8() + '\n');
            QElapsedTimer timer;
            timer.start();
            // Data can arrive before the line is complete, so the wait is repeated with the time
            // that is left. After 2000 ms the next wait lasts at most 3000, which keeps the whole
            // at about 5 seconds. The state check ends it early when the host closes the
            // connection.
            while (!socket.canReadLine() && timer.elapsed() < handOverTimeoutMs
                   && socket.state() == QLocalSocket::ConnectedState)
                socket.waitForReadyRead(int(handOverTimeoutMs - timer.elapsed()));
            const QString reply = QString::fromUtf8(socket.readLine(maximumRequestBytes * 4)).trimmed();
            if (reply == QLatin1String("added"))
                return true;
            // Cutting the 8 characters of "refused " leaves the reason to show. An empty or
            // different reply counts as no answer.
            if (message)
                *message = reply.startsWith(QLatin1String("refused "))
                               ? reply.mid(8)
                               : QStringLiteral("the running widget host did not answer");
            return false;
        }
    }
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface running(serviceName(), objectPath(), QStringLiteral("com.tarnwick.horvex.Widgets"), bus);
        const QDBusReply<bool> reply = running.call(QStringLiteral("AddWidget"), kind);
        if (reply.isValid() && reply.value())
            return true;
        if (message)
            *message = reply.isValid() ? refusal(AddOutcome::full, kind)
                                       : QStringLiteral("the running widget host did not answer: %1").arg(reply.error().message());
        return false;
    }
    if (message)
        *message = QStringLiteral("the running widget host cannot be reached");
    return false;
}

// Gathers notices in one box, so that several problems at start do not open a box each.
void WidgetHost::tell(const QString& notice)
{
    m_notices.append(notice);
    qCWarning(widgetsLog, "%s", qPrintable(notice));
    if (!m_noticeBox) {
        m_noticeBox = new QMessageBox(QMessageBox::Information, QStringLiteral("Rarirad Erud Widgets"), QString(),
                                      QMessageBox::Ok);
        m_noticeBox->setObjectName(QStringLiteral("widget-host-notice"));
        m_noticeBox->setAttribute(Qt::WA_DeleteOnClose);
        // Non-modal and shown without waiting, so the widgets stay usable while the notice is
        // open.
        m_noticeBox->setWindowModality(Qt::NonModal);
    }
    m_noticeBox->setText(m_notices.join(QStringLiteral("\n\n")));
    m_noticeBox->show();
}

bool WidgetHost::start()
{
    // Without a session bus there is no name to claim, and the socket alone tells whether another
    // host runs.
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Another host runs: the caller says what that means for what it was asked.
        if (!bus.registerService(serviceName()))
            return false;
    }
    if (!listen()) {
        // Gives the name back, so that bus calls do not reach a host that did not start.
        if (bus.isConnected())
            bus.unregisterService(serviceName());
        return false;
    }
    if (bus.isConnected()) {
        bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
        // The empty service name accepts the reload signal from any sender on the bus.
        bus.connect(QString(), WidgetCenter::objectPath(), WidgetCenter::interfaceName(),
                    QStringLiteral("reloadAllTimelines"), this, SLOT(reloadAllTimelines()));
    } else {
        qCWarning(widgetHostLog, "no session bus: widgets renew on their own timelines only");
    }

    const WidgetPlacements::Contents stored = WidgetPlacements::read(m_path);
    if (stored.state == WidgetPlacements::FileState::damaged) {
        // Applied without changes, just to have the damaged file set aside. If no new name comes
        // back, the file still lies where it was, and the notice says so.
        const WidgetPlacements::Result kept = WidgetPlacements::apply({}, exitLockWaitMs, m_path);
        tell(kept.keptAside.isEmpty()
                 ? QStringLiteral("Your placed widgets could not be read: %1 is damaged. It is left as it is.").arg(m_path)
                 : QStringLiteral("Your placed widgets could not be read: %1 was damaged. It was kept as %2; "
                                  "the desktop starts without widgets.")
                       .arg(m_path, kept.keptAside));
    } else if (stored.state == WidgetPlacements::FileState::unreadable) {
        tell(QStringLiteral("Your placed widgets could not be read: %1 cannot be opened. It is left as it is, "
                            "and widgets placed now are not kept.")
                 .arg(m_path));
    }
    // Widgets past the cap are not opened, but they are not removed from the file either, because
    // only single changes are recorded and never the list on show.
    const qsizetype shown = std::min<qsizetype>(stored.placements.size(), WidgetPlacements::maximumCount);
    QList<WidgetPlacement> showing = stored.placements.mid(0, shown);
    // Widgets left on a screen that is gone come back where they can be seen, each on a spot
    // clear of the widgets that stay where they were.
    QList<QRect> staying;
    // All staying widgets are collected before any other is placed, so a returning one also avoids
    // those that come later in the list.
    for (const WidgetPlacement& p : std::as_const(showing))
        if (onSomeScreen(frameOf(p)))
            staying.append(frameOf(p));
    // With no screens at all every widget would look lost, and moving them would throw away good
    // positions.
    if (!QGuiApplication::screens().isEmpty())
        for (WidgetPlacement& p : showing)
            if (!onSomeScreen(frameOf(p))) {
                p.position = freePosition(frameOf(p).size(), staying);
                // The new frame counts as taken for the next returning widget. Only the copy in
                // memory changes; no move is recorded here.
                staying.append(frameOf(p));
            }
    for (const WidgetPlacement& p : std::as_const(showing))
        addWindow(p);
    if (stored.placements.size() > shown)
        tell(QStringLiteral("%1 lists %2 widgets; the first %3 are shown, the most one desktop holds. "
                            "The others stay in the file.")
                 .arg(fileName(m_path))
                 .arg(stored.placements.size())
                 .arg(WidgetPlacements::maximumCount));
    return true;
}

QList<WidgetPlacement> WidgetHost::placements() const
{
    QList<WidgetPlacement> list;
    for (const WidgetWindow* w : m_windows) {
        WidgetPlacement p = w->content().placement();
        // The position is asked of the window itself rather than taken from the placement it was
        // given.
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
    auto* w = new WidgetWindow(placement);
    connect(w, &WidgetWindow::linkActivated, this, &WidgetHost::openLink);
    connect(w, &WidgetWindow::moved, this, [this](const QString& id, QPoint position) {
        // A move carries only the id and the new position; the other fields keep their defaults.
        WidgetPlacement moved;
        moved.id = id;
        moved.position = position;
        record({WidgetPlacements::Change::Kind::move, moved});
    });
    connect(w, &WidgetWindow::editRequested, this, &WidgetHost::editWidget);
    connect(w, &WidgetWindow::removeRequested, this, &WidgetHost::removeWidget);
    connect(w, &WidgetWindow::addRequested, this, [this](const QString& kind) {
        const AddOutcome outcome = addWidget(kind);
        if (outcome != AddOutcome::added)
            tell(refusal(outcome, kind));
    });
    connect(w, &WidgetWindow::quitRequested, qApp, &QCoreApplication::quit);
    m_windows.append(w);
    w->showOnDesktop();
    return w;
}

// Tries rows from top to bottom and columns from left to right. Say margin 20 and gap 10, an area
// of 1000 by 800 from 0,0, and one widget of 200 by 200 at 20,20. Rows and columns are then both
// 20 and 230. For a second widget of that size 20,20 is taken, and 230,20 is free and returned.
QPoint WidgetHost::freeSpot(const QRect& area, QSize size, const QList<QRect>& taken)
{
    const QRect inner = area.adjusted(margin, margin, -margin, -margin);
    QList<QRect> onArea;
    for (const QRect& r : taken)
        if (r.intersects(area))
            onArea.append(r);
    // The topmost free spot lies on the inner top edge or just below a widget, and the
    // leftmost one on that row on the inner left edge or just right of a widget: those are
    // the only places worth trying.
    QList<int> rows{inner.top()};
    QList<int> columns{inner.left()};
    for (const QRect& r : std::as_const(onArea)) {
        // bottom() and right() name the last pixel inside: a widget 200 wide at x 20 has right()
        // 219. Adding 1 gives the first pixel beyond it, and the gap comes on top.
        rows.append(r.bottom() + 1 + gap);
        columns.append(r.right() + 1 + gap);
    }
    std::sort(rows.begin(), rows.end());
    // unique removes only neighbouring duplicates, so the sort must come first. The sorted order
    // also makes the first hit the topmost, then leftmost spot.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    for (int y : std::as_const(rows)) {
        // A spot where the widget would reach past the inner edge is skipped; the -1 again turns a
        // height into a last pixel.
        if (y < inner.top() || y + size.height() - 1 > inner.bottom())
            continue;
        for (int x : std::as_const(columns)) {
            if (x < inner.left() || x + size.width() - 1 > inner.right())
                continue;
            // Growing the candidate by the gap on each side turns the distance rule into an
            // overlap test. A neighbour exactly one gap away does not overlap and is accepted.
            const QRect around = QRect(QPoint(x, y), size).adjusted(-gap, -gap, gap, gap);
            if (std::none_of(onArea.cbegin(), onArea.cend(), [&](const QRect& r) { return r.intersects(around); }))
                return {x, y};
        }
    }
    // A full screen: a cascade, so each new widget still shows its own corner.
    const int n = int(onArea.size()) % 12;
    // The offset starts over after 12 steps: 11 widgets on the area give 11 steps, 12 give none. A
    // widget too large for the inner area ends up here as well.
    return inner.topLeft() + QPoint(cascadeStep * n, cascadeStep * n);
}

QPoint WidgetHost::freePosition(QSize size, const QList<QRect>& alsoTaken) const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen an area of 1280 by 800 is assumed, so that a position can still be worked
    // out.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The caller's frames stand for widgets that have no window yet, as while start() is restoring
    // them.
    QList<QRect> taken = alsoTaken;
    for (const WidgetWindow* w : m_windows)
        taken.append(w->frameGeometry());
    return freeSpot(area, size, taken);
}

void WidgetHost::record(WidgetPlacements::Change change)
{
    // Queued before the write is tried, so a change outlives a failed write and keeps its place in
    // the order.
    m_pending.append(std::move(change));
    flush();
}

bool WidgetHost::flush(int waitMs)
{
    if (m_pending.isEmpty())
        return true;
    // The whole queue is handed over in one go and cleared only when it was written. After any
    // other outcome the same changes, and those made since, go into the next try.
    const WidgetPlacements::Result result = WidgetPlacements::apply(m_pending, waitMs, m_path);
    if (result.outcome == WidgetPlacements::Outcome::written) {
        m_pending.clear();
        // Once a write has succeeded, a later failure is news again and is told.
        m_failureTold = false;
        if (!result.keptAside.isEmpty())
            tell(QStringLiteral("%1 was damaged. It was kept as %2.").arg(m_path, result.keptAside));
        return true;
    }
    // Kept, and tried again shortly; a file that cannot be written is said once.
    if (result.outcome == WidgetPlacements::Outcome::failed && !m_failureTold) {
        m_failureTold = true;
        tell(QStringLiteral("Your widgets could not be saved to %1. The change is kept and tried again.").arg(m_path));
    }
    // A busy file is likely to be free soon, so the next try comes after one interval; other
    // failures wait twenty times as long. With an interval of 500 ms that would be 10 seconds.
    // Starting a running timer begins its delay anew.
    m_retry.start(result.outcome == WidgetPlacements::Outcome::busy ? retryIntervalMs : 20 * retryIntervalMs);
    return false;
}

void WidgetHost::reloadAllTimelines()
{
    for (WidgetWindow* w : m_windows)
        w->reloadTimeline();
}

// Gives the reason as text for the socket reply and the notice box; for a widget that was added it
// is empty.
QString WidgetHost::refusal(AddOutcome outcome, const QString& kind)
{
    if (outcome == AddOutcome::unknownKind)
        return QStringLiteral("unknown widget kind \"%1\"").arg(kind);
    if (outcome == AddOutcome::full)
        return QStringLiteral("the desktop already holds %1 widgets, the most it holds; remove one first")
            .arg(WidgetPlacements::maximumCount);
    return {};
}

// The one way in for new widgets, whoever asks. Both refusals are decided before anything is
// created, so a refused request leaves no trace.
WidgetHost::AddOutcome WidgetHost::addWidget(const QString& kind)
{
    const auto widget = HorvexWidgetsBundle::widget(kind);
    if (!widget)
        return AddOutcome::unknownKind;
    if (m_windows.size() >= WidgetPlacements::maximumCount)
        return AddOutcome::full;
    // The spot is worked out before the window exists, so the new widget does not count itself as
    // taken.
    const auto placement =
        WidgetPlacement::make(kind, freePosition(HorvexWidgetsBundle::pixelSize(widget->family)));
    addWindow(*placement);
    // The outcome is "added" even if this write fails, because the window is up and the change
    // stays queued.
    record({WidgetPlacements::Change::Kind::add, *placement});
    return AddOutcome::added;
}

bool WidgetHost::AddWidget(const QString& kind) { return addWidget(kind) == AddOutcome::added; }

void WidgetHost::removeWidget(const QString& id)
{
    WidgetWindow* w = window(id);
    if (!w)
        return;
    // Leaves the list first, so its spot is free for the next widget. The deletion is deferred
    // because the request comes from a signal of this very window, whose handler is still running.
    m_windows.removeOne(w);
    w->deleteLater();
    WidgetPlacement gone;
    gone.id = id;
    record({WidgetPlacements::Change::Kind::remove, gone});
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
    // The dialog's map replaces the old one whole, so a key it leaves out is no longer set.
    p.configuration = dialog.configuration();
    p.position = w->pos();
    w->setPlacement(p);
    record({WidgetPlacements::Change::Kind::configure, p});
}

QString WidgetHost::applicationPath()
{
    // A path set in the environment wins and is used as given, without a look at whether it
    // exists.
    const QString configured = QProcessEnvironment::systemEnvironment().value(QStringLiteral("RARIRAD_ERUD_APP"));
    if (!configured.isEmpty())
        return configured;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + QStringLiteral("/horvex-app"), dir + QStringLiteral("/../HorvexApp/horvex-app")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    // With a bare name the search is left to the system's PATH.
    return QStringLiteral("horvex-app");
}

void WidgetHost::openLink(const std::optional<QUrl>& url)
{
    // The app's single instance takes the link over when it already runs.
    QStringList arguments;
    // Without a link the app is started with no arguments.
    if (url)
        arguments << url->toString(QUrl::FullyEncoded);
    // Started detached, so the app keeps running when the host ends. The link is passed as an
    // argument of its own, with no shell to interpret it.
    if (!QProcess::startDetached(applicationPath(), arguments))
        qCWarning(widgetHostLog, "could not start %s", qUtf8Printable(applicationPath()));
}

} // namespace horvex
