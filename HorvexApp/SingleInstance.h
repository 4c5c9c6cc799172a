#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <optional>

// One running application per user and configuration folder. The first start listens
// on a local socket in this user's private runtime folder; a later start hands its deep
// link (or an empty message, which brings the window forward) to it and exits.
//
// The look for a running instance and the start of listening are one step: both happen
// under an exclusive lock on a file beside the socket, so of two starts at the same moment
// one listens and the other finds it.
//
// Nothing found at the socket's name is trusted unless it is a socket owned by this
// user that answers: a plain file, a link, a folder, a socket of another owner or one
// nobody answers on is cleared (a folder with something in it is moved aside) and the
// name taken over, never taken for "another instance is running". A start that can have
// neither lock nor socket still runs, without the guarantee, and says why.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

    // The socket's full path for this user and configuration folder (the folder counts however
    // its path is spelled); empty without a private runtime folder, or while the short socket
    // folder that a runtime folder of long path needs is not made yet.
    static QString serverName();
    // Sends one message to a running instance; false when none of this user answers.
    static bool sendToRunningInstance(const QString& message, int timeoutMs = 1500);

    enum class Start {
        first,      // listening: this is the one instance
        handedOver, // another instance runs and has the message
        alone,      // neither: this one runs without the one-instance guarantee (errorString says why)
    };
    // Under the lock: hands `message` to a running instance, or else starts listening.
    Start start(const QString& message);
    // Starts listening; false when another instance is already listening or the socket
    // cannot be made (then errorString() says why).
    bool listen();
    // Stops listening, for a program on its way out: a later start then finds nobody and runs on
    // its own, rather than handing its message to a program that will not act on it.
    void stopListening();
    // Why the last listen() or start() could not listen when no other instance was there
    // to take over; empty after a successful one or when another instance answers.
    QString errorString() const { return m_error; }

    // Longest message accepted from a peer; anything longer is dropped.
    static constexpr qint64 maxMessageBytes = 8192;
    // How long a start waits for another start's look-and-listen.
    static constexpr int lockWaitMs = 10000;

signals:
    void messageReceived(const QString& message);

private:
    // Takes the lock, then looks and listens; `message` is handed over when another instance
    // answers (without one, it is only asked whether it answers).
    Start claim(const std::optional<QString>& message);
    Start claimLocked(const QString& name, const std::optional<QString>& message);

    QLocalServer m_server;
    QString m_error;
};
