#include "SingleInstance.h"

#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Storage/RuntimeDirectory.h"
#include "AppLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>

#include <cstdio>

namespace {

// Only a socket of this user's own at the path can be a running instance of ours: anything
// else there (a plain file, a folder, a link, another user's socket) is not.
bool isOwnSocket(const QString& path)
{
    return horvex::RuntimeDirectory::holdsOwn(path, horvex::RuntimeDirectory::EntryKind::socket);
}

// The socket's name for this configuration folder, however its path is spelled.
QString socketName()
{
    const QString folder = horvex::RuntimeDirectory::canonicalPath(horvex::DefaultsStore::directoryPath());
    const QByteArray config = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("rarirad-erud-%1").arg(QString::fromLatin1(config.left(16)));
}

bool answers(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(500);
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            QPointer<QLocalSocket> guard(socket);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
                if (!guard)
                    return;
                if (guard->bytesAvailable() > maxMessageBytes) {
                    guard->abort();
                    return;
                }
                while (guard->canReadLine()) {
                    const QByteArray line = guard->readLine(maxMessageBytes).trimmed();
                    emit messageReceived(QString::fromUtf8(line));
                }
            });
        }
    });
}

QString SingleInstance::serverName() { return horvex::RuntimeDirectory::socketPath(socketName(), false); }

bool SingleInstance::sendToRunningInstance(const QString& message, int timeoutMs)
{
    const QString name = serverName();
    if (name.isEmpty() || !isOwnSocket(name))
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray bytes = message.toUtf8();
    bytes.replace('\n', ' ');
    socket.write(bytes + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen() { return claim(std::nullopt) == Start::first; }

void SingleInstance::stopListening()
{
    // Closing removes the socket's name too, so a later start finds nothing there and listens itself.
    if (m_server.isListening())
        m_server.close();
}

SingleInstance::Start SingleInstance::start(const QString& message) { return claim(message); }

SingleInstance::Start SingleInstance::claim(const std::optional<QString>& message)
{
    m_error.clear();
    const QString folder = horvex::RuntimeDirectory::path();
    if (folder.isEmpty()) {
        m_error = QStringLiteral("there is no private runtime folder for this user (XDG_RUNTIME_DIR is unset or "
                                 "not a folder of this user's closed to others, and so are the fallbacks in %1 "
                                 "and in the cache folder)")
                      .arg(QDir::tempPath());
        return Start::alone;
    }
    // The lock lies in the runtime folder itself, whose path may be too long for a socket's but
    // never for a file's.
    const QString socket = socketName();
    const horvex::RuntimeDirectory::ExclusiveLock lock(folder + QLatin1Char('/') + socket + QStringLiteral(".lock"),
                                                       lockWaitMs);
    if (!lock.isLocked()) {
        // Without the lock two starts may both listen; still better than not starting at all.
        qCWarning(horvex::appLog, "%s; a start at the same moment may open a second window", qPrintable(lock.problem()));
    }
    QString problem;
    const QString name = horvex::RuntimeDirectory::socketPath(socket, true, &problem);
    if (name.isEmpty()) {
        m_error = QStringLiteral("cannot listen: %1").arg(problem);
        return Start::alone;
    }
    return claimLocked(name, message);
}

SingleInstance::Start SingleInstance::claimLocked(const QString& name, const std::optional<QString>& message)
{
    // Only a socket of our own that answers is another instance.
    if (isOwnSocket(name)) {
        if (message ? sendToRunningInstance(*message, 1000) : answers(name))
            return Start::handedOver;
        // Left by an instance that ended without removing it.
        QLocalServer::removeServer(name);
    }
    // Anything else at the name lies in this user's private folder and is in the way: a plain
    // file, a link, another owner's socket, a folder.
    QString movedTo;
    QString problem;
    if (!horvex::RuntimeDirectory::clearForeign(name, horvex::RuntimeDirectory::EntryKind::socket, &movedTo, &problem)) {
        m_error = QStringLiteral("cannot listen on %1: %2").arg(name, problem);
        return Start::alone;
    }
    if (!movedTo.isEmpty())
        qCWarning(horvex::appLog, "a folder was in the way of %s; it was moved to %s", qPrintable(name), qPrintable(movedTo));
    if (m_server.listen(name))
        return Start::first;
    m_error = QStringLiteral("cannot listen on %1: %2").arg(name, m_server.errorString());
    return Start::alone;
}
