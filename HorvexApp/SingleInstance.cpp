#include "SingleInstance.h"

#include "Platform/DefaultsStore.h"
#include "Platform/RuntimeDirectory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>

namespace {

// Only a socket of this user's own at the path can be a running instance of ours: anything
// else there (a plain file, a folder, a link, another user's socket) is not.
bool isOwnSocket(const QString& path)
{
    return horvex::RuntimeDirectory::holdsOwn(path, horvex::RuntimeDirectory::EntryKind::socket);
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

QString SingleInstance::serverName()
{
    const QString folder = horvex::RuntimeDirectory::path();
    if (folder.isEmpty())
        return {};
    const QByteArray config =
        QCryptographicHash::hash(horvex::DefaultsStore::directoryPath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QStringLiteral("/rarirad-erud-%1").arg(QString::fromLatin1(config.left(16)));
}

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

bool SingleInstance::listen()
{
    m_error.clear();
    const QString name = serverName();
    if (name.isEmpty()) {
        m_error = QStringLiteral("there is no private runtime folder for this user: XDG_RUNTIME_DIR is unset or "
                                 "not a folder of this user's closed to others, and so is the fallback in %1")
                      .arg(QDir::tempPath());
        return false;
    }
    // Only a socket of our own that answers is another instance; asked first, since Qt's
    // listen puts its new socket in place of whatever has the name.
    if (isOwnSocket(name)) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500))
            return false;
    }
    // Anything else at the name lies in this user's private folder and is in the way: a socket
    // left by a process that died, a plain file, another owner's socket.
    if (m_server.listen(name))
        return true;
    QLocalServer::removeServer(name);
    if (m_server.listen(name))
        return true;
    m_error = QStringLiteral("cannot listen on %1: %2").arg(name, m_server.errorString());
    return false;
}
