#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace horvex::test {

// A small HTTP/1.1 server on 127.0.0.1 for network tests. It answers GET requests by path with
// whatever was set for that path, records every request, and closes the connection after each answer.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        int delayMs = 0;          // wait this long before answering
        bool neverFinish = false; // send the headers and part of the body, then nothing more
        // Further header lines ("Location: http://..."), sent as they are.
        QList<QByteArray> headers = {};
        // When positive, the body is a JSON object this many bytes long, made as the socket drains
        // so that the server itself never holds it; with `announceLength` false it goes without a
        // Content-Length and ends when the connection closes.
        qint64 streamedBytes = 0;
        bool announceLength = true;
    };

    // Listens on a loopback address (127.0.0.1 unless told otherwise: another one, such as
    // 127.0.0.2, stands for another host).
    explicit FakeHttpServer(QObject* parent = nullptr, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    ~FakeHttpServer() override;

    // "http://<address>:<port>"
    QString baseUrl() const;

    void route(const QString& path, const Response& response);
    void route(const QString& path, int status, const QByteArray& body) { route(path, Response{status, body}); }
    // Unrouted paths answer 404 with the forecast service's own not-found body.
    // A request to `path` carrying the query item `item` gets `response` instead of the route's,
    // as a real service refuses a variable it does not know.
    void refuseQueryItem(const QString& path, const QString& item, const Response& response)
    {
        m_refusals.append(Refusal{path, item, response});
    }

    // Every request so far (full URL with query), and those for one path.
    QList<QUrl> requests() const { return m_requests; }
    QList<QUrl> requests(const QString& path) const;
    int hits(const QString& path) const { return int(requests(path).size()); }
    void clearRequests() { m_requests.clear(); }
    // Bytes of streamed bodies written to clients so far.
    qint64 streamedBytesSent() const { return m_streamedSent; }

signals:
    void requestReceived(const QUrl& url);

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Response& response);
    void stream(QTcpSocket* socket, qint64 bytes);

    QTcpServer m_server;
    struct Refusal {
        QString path;
        QString item;
        Response response;
    };
    QHash<QString, Response> m_routes;
    QList<Refusal> m_refusals;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QUrl> m_requests;
    qint64 m_streamedSent = 0;
};

// Spins the event loop until the future has finished (or the time runs out); true when it finished.
template <class T> bool waitFor(const QFuture<T>& future, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.isFinished();
}

// The contents of a file in the recorded service answers.
QByteArray serviceFixture(const QString& fileName);

// A full forecast answer made of the recordings: the current conditions and hourly values of East
// Setauket, and the daily block of New York. East Setauket was recorded in Fahrenheit; its
// temperatures are given here in the Celsius the application asks for (74.2 °F now reads 23.4),
// to one decimal as the service writes them.
QJsonObject recordedForecast();

// The "hourly" block of a forecast answer: `hours` plausible hours one after the other from
// 2026-08-23 00:00 (the place's wall-clock time, as the service writes them).
QJsonObject hourlyBlock(int hours);

// A tide answer of `count` plausible predictions (in feet), `minutes` apart from 2026-08-23 00:00 UTC.
QJsonObject tidePredictions(int count, int minutes);

} // namespace horvex::test
