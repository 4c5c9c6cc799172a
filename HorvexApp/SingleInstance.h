#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running application per user and configuration folder. The first start listens
// on a local socket in this user's private runtime folder; a later start hands its deep
// link (or an empty message, which brings the window forward) to it and exits.
//
// Nothing found at the socket's name is trusted unless it is a socket owned by this
// user: a plain file, a socket of another owner or one nobody answers on is removed and
// the name taken over, never taken for "another instance is running".
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

    // The socket's full path for this user and configuration folder; empty without a
    // private runtime folder.
    static QString serverName();
    // Sends one message to a running instance; false when none of this user answers.
    static bool sendToRunningInstance(const QString& message, int timeoutMs = 1500);
    // Starts listening; false when another instance is already listening or the socket
    // cannot be made (then errorString() says why).
    bool listen();
    // Why the last listen() failed when no other instance was there to take over;
    // empty after a successful listen() or when another instance answers.
    QString errorString() const { return m_error; }

    // Longest message accepted from a peer; anything longer is dropped.
    static constexpr qint64 maxMessageBytes = 8192;

signals:
    void messageReceived(const QString& message);

private:
    QLocalServer m_server;
    QString m_error;
};
