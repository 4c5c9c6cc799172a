#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running application per user and configuration folder. The first start listens
// on a local socket that only this user can reach; a later start hands its deep link
// (or an empty message, which brings the window forward) to it and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

    // The socket name for this user and configuration folder.
    static QString serverName();
    // Sends one message to a running instance; false when none answers.
    static bool sendToRunningInstance(const QString& message, int timeoutMs = 1500);
    // Starts listening; false when another instance is already listening.
    bool listen();

    // Longest message accepted from a peer; anything longer is dropped.
    static constexpr qint64 maxMessageBytes = 8192;

signals:
    void messageReceived(const QString& message);

private:
    QLocalServer m_server;
};
