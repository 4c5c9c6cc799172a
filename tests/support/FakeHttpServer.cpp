/*
 * Serves canned HTTP answers on a loopback port and builds the JSON bodies that tests feed through
 * it. A connection gets a buffer in m_buffers; once a whole request head has gathered there,
 * onReadable logs its URL, picks a response and hands it to answer, at once or after a delay.
 * Bodies go out whole, are left unfinished, or are streamed piece by piece as the socket drains.
 * Everything is driven by Qt signals and timers, so an event loop must be running in the server's
 * thread.
 */
#include "support/FakeHttpServer.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <memory>

namespace horvex::test {

namespace {

// A status outside the list still gets a phrase, so the status line keeps its usual three parts.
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

// A missing file ends the test process here, rather than passing on an empty body that would fail
// later as a parse error.
QByteArray serviceFixture(const QString& fileName)
{
    QFile file(serviceFixturePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing service fixture %s", qPrintable(fileName));
    return file.readAll();
}

QJsonObject recordedForecast()
{
    const auto object = [](const char* name) { return QJsonDocument::fromJson(serviceFixture(name)).object(); };
    // Rounds to a tenth: 75 °F gives 23.9. A null or absent value reads as 0 °F and so becomes
    // -17.8, not null.
    const auto celsius = [](const QJsonValue& fahrenheit) {
        return QJsonValue(std::round((fahrenheit.toDouble() - 32) * 5 / 9 * 10) / 10);
    };
    QJsonObject root = object("openmeteo_forecast_east_setauket_ny_current_hourly.json");
    QJsonObject current = root.value("current").toObject();
    QJsonObject currentUnits = root.value("current_units").toObject();
    for (const char* key : {"temperature_2m", "apparent_temperature"}) {
        current.insert(key, celsius(current.value(key)));
        currentUnits.insert(key, QStringLiteral("°C"));
    }
    QJsonObject hourly = root.value("hourly").toObject();
    QJsonArray temperatures;
    for (const QJsonValue& value : hourly.value("temperature_2m").toArray())
        temperatures.append(celsius(value));
    hourly.insert("temperature_2m", temperatures);
    QJsonObject hourlyUnits = root.value("hourly_units").toObject();
    hourlyUnits.insert("temperature_2m", QStringLiteral("°C"));
    // The objects above are copies, so the edits reach the root only by being inserted again.
    root.insert("current", current);
    root.insert("current_units", currentUnits);
    root.insert("hourly", hourly);
    root.insert("hourly_units", hourlyUnits);
    // The daily block comes from a second recording and is taken as it stands, without conversion.
    root.insert("daily", object("openmeteo_forecast_new_york_daily_timezone_auto_est.json").value("daily"));
    return root;
}

QJsonObject hourlyBlock(int hours)
{
    QJsonArray times, temperatures, probabilities;
    const QDateTime first(QDate(2026, 8, 23), QTime(0, 0));
    for (int i = 0; i < hours; ++i) {
        times.append(first.addSecs(3600LL * i).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")));
        // One wave a day around 18: hour 6 gives 24, hour 18 gives 12.
        temperatures.append(std::round((18 + 6 * std::sin(i * M_PI / 12)) * 10) / 10);
        // Equal to the hour's index for the first 100 hours, so a test can tell from the value
        // which entry it got.
        probabilities.append(i % 100);
    }
    return QJsonObject{{"time", times}, {"temperature_2m", temperatures}, {"precipitation_probability", probabilities}};
}

QJsonObject tidePredictions(int count, int minutes)
{
    QJsonArray predictions;
    const QDateTime first(QDate(2026, 8, 23), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < count; ++i)
        predictions.append(QJsonObject{{"t", first.addSecs(60LL * minutes * i).toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                                       {"v", QString::number(3 + 2.5 * std::sin(i * minutes * M_PI / 372), 'f', 3)}});
    return QJsonObject{{"predictions", predictions}};
}

FakeHttpServer::FakeHttpServer(QObject* parent, const QHostAddress& address) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onConnection);
    if (!address.isLoopback())
        qFatal("the fake server stays on this machine's loopback addresses");
    // Port 0 lets the system choose a free port, which baseUrl reads back.
    if (!m_server.listen(address, 0))
        qFatal("fake server cannot listen: %s", qPrintable(m_server.errorString()));
}

FakeHttpServer::~FakeHttpServer()
{
    // abort() emits disconnected at once, and that handler removes the socket from m_buffers, so
    // the loop walks a copy of the keys.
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
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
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
    // A head can arrive in pieces; what has come so far stays in the buffer until the blank line
    // is there.
    if (headerEnd < 0)
        return;
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    buffer.clear();
    const QList<QByteArray> parts = requestLine.split(' ');
    const QUrl url(baseUrl() + QString::fromLatin1(parts.value(1)));
    m_requests.append(url);
    // Emitted before the route is looked up, so a directly connected slot can still change the
    // answer to this very request.
    emit requestReceived(url);
    Response response = m_routes.value(
        url.path(), Response{404, QByteArrayLiteral("{\"reason\":\"Not Found\",\"error\":true}")});
    const QUrlQuery query(url);
    // A refusal overrides the route, or the 404 of an unknown path, when the query carries its
    // item. With several matches the last one wins.
    for (const Refusal& refusal : m_refusals)
        if (refusal.path == url.path() && query.hasQueryItem(refusal.item))
            response = refusal.response;
    // The client may hang up during the delay, which deletes the socket; the guard then reads null
    // and nothing is sent.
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
    // Streaming takes precedence over neverFinish and body. Without an announced length, only the
    // closing of the connection marks the end of the body.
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
    // Closes only after the pending bytes are written, so the body is not cut short.
    socket->disconnectFromHost();
}

void FakeHttpServer::stream(QTcpSocket* socket, qint64 bytes)
{
    // {"padding":"xxxx…"}: a valid answer of exactly `bytes` bytes (at least 16).
    const QByteArray open = "{\"padding\":\"";
    const QByteArray close = "\"}";
    const QByteArray filler(64 * 1024, 'x');
    // Shared, because refill runs again from bytesWritten after this function has returned.
    auto left = std::make_shared<qint64>(bytes);
    auto refill = [this, socket, left, open, close, filler, bytes] {
        // A little ahead of the client, never the whole body.
        while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 512 * 1024) {
            QByteArray chunk;
            if (*left == bytes)
                chunk = open;
            // Room is kept for the closing characters, so they always leave in the same chunk as
            // the last filler. For 100000 bytes, the first chunk is 12 + 65536 = 65548; the second
            // is 34450 of filler plus 2, which brings the rest to 0.
            const qint64 room = *left - chunk.size() - close.size();
            chunk += filler.left(qsizetype(std::clamp<qint64>(room, 0, filler.size())));
            if (*left - chunk.size() == close.size())
                chunk += close;
            *left -= chunk.size();
            // Counts bytes handed to the socket, which can run ahead of what the client has read.
            m_streamedSent += chunk.size();
            socket->write(chunk);
        }
        if (*left == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    // The first call starts the flow; without it nothing further would be queued until the head's
    // own bytesWritten arrived.
    refill();
}

} // namespace horvex::test
