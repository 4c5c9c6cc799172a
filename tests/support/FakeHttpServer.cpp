#include "support/FakeHttpServer.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

namespace horvex::test {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

QByteArray serviceFixture(const QString& fileName)
{
    QFile file(serviceFixturePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing service fixture %s", qPrintable(fileName));
    return file.readAll();
}

FakeHttpServer::FakeHttpServer(QObject* parent, const QHostAddress& address) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onConnection);
    if (!address.isLoopback())
        qFatal("the fake server stays on this machine's loopback addresses");
    if (!m_server.listen(address, 0))
        qFatal("fake server cannot listen: %s", qPrintable(m_server.errorString()));
}

FakeHttpServer::~FakeHttpServer()
{
    for (QTcpSocket* socket : m_buffers.keys())
        socket->abort();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
}

void FakeHttpServer::route(const QString& path, const Response& response) { m_routes.insert(path, response); }

QList<QUrl> FakeHttpServer::requests(const QString& path) const
{
    QList<QUrl> matching;
    for (const QUrl& url : m_requests)
        if (url.path() == path)
            matching.append(url);
    return matching;
}

void FakeHttpServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadable(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    buffer.clear();
    const QList<QByteArray> parts = requestLine.split(' ');
    const QUrl url(baseUrl() + QString::fromLatin1(parts.value(1)));
    m_requests.append(url);
    emit requestReceived(url);
    Response response = m_routes.value(
        url.path(), Response{404, QByteArrayLiteral("{\"reason\":\"Not Found\",\"error\":true}")});
    const QUrlQuery query(url);
    for (const Refusal& refusal : m_refusals)
        if (refusal.path == url.path() && query.hasQueryItem(refusal.item))
            response = refusal.response;
    QPointer<QTcpSocket> guarded(socket);
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, [this, guarded, response] {
            if (guarded)
                answer(guarded, response);
        });
    else
        answer(socket, response);
}

void FakeHttpServer::answer(QTcpSocket* socket, const Response& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
        + "\r\nContent-Type: application/json; charset=utf-8\r\n";
    for (const QByteArray& line : response.headers)
        head += line + "\r\n";
    if (response.streamedBytes > 0) {
        if (response.announceLength)
            head += "Content-Length: " + QByteArray::number(response.streamedBytes) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n");
        stream(socket, response.streamedBytes);
        return;
    }
    if (response.neverFinish) {
        // Promise more than is ever sent, then fall silent with the connection open.
        head += "Content-Length: " + QByteArray::number(response.body.size() + 1000) + "\r\n\r\n";
        socket->write(head + response.body);
        return;
    }
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + response.body);
    socket->disconnectFromHost();
}

void FakeHttpServer::stream(QTcpSocket* socket, qint64 bytes)
{
    // {"padding":"xxxx…"}: a valid answer of exactly `bytes` bytes (at least 16).
    const QByteArray open = "{\"padding\":\"";
    const QByteArray close = "\"}";
    const QByteArray filler(64 * 1024, 'x');
    auto left = std::make_shared<qint64>(bytes);
    auto refill = [this, socket, left, open, close, filler, bytes] {
        // A little ahead of the client, never the whole body.
        while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 512 * 1024) {
            QByteArray chunk;
            if (*left == bytes)
                chunk = open;
            const qint64 room = *left - chunk.size() - close.size();
            chunk += filler.left(qsizetype(std::clamp<qint64>(room, 0, filler.size())));
            if (*left - chunk.size() == close.size())
                chunk += close;
            *left -= chunk.size();
            m_streamedSent += chunk.size();
            socket->write(chunk);
        }
        if (*left == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    refill();
}

} // namespace horvex::test
