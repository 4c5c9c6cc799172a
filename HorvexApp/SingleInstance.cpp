#include "SingleInstance.h"

#include "Platform/DefaultsStore.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QPointer>
#include <unistd.h>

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
    const QByteArray folder =
        QCryptographicHash::hash(horvex::DefaultsStore::directoryPath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("rarirad-erud-%1-%2").arg(getuid()).arg(QString::fromLatin1(folder.left(16)));
}

bool SingleInstance::sendToRunningInstance(const QString& message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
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
    if (m_server.listen(serverName()))
        return true;
    // A socket left by a process that died: nobody answers on it, so take it over.
    QLocalSocket probe;
    probe.connectToServer(serverName());
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(serverName());
    return m_server.listen(serverName());
}
