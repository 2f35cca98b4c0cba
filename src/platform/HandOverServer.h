#pragma once

#include "platform/HandOver.h"

#include <QLocalServer>
#include <QObject>

#include <unistd.h>

class QLocalSocket;

// The running program's end of the hand-over: a local socket in a folder of
// the user's own, closed to other users. Requests are answered one at a time;
// a connection that says nothing within the read timeout, or more than one
// line, or a line longer than the limit, is refused and closed, and only a
// few connections are served at once.
class HandOverServer final : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxConnections = 8;

    explicit HandOverServer(HandOverTarget& target, QObject* parent = nullptr);
    ~HandOverServer() override;

    // Listens at path, creating its folder when missing. Refuses (false, with
    // the reason in *why) when the folder or a file at path is not owner's or
    // is open to others, and when a live server already answers at path; a
    // socket file that a crashed copy left behind is removed first.
    bool listen(const QString& path, QString* why = nullptr);
    QString path() const { return m_server.fullServerName(); }

    // Takes contacts files handed over for import; without it, such requests
    // are refused as malformed.
    void setFileTarget(HandOverFileTarget* target) { m_fileTarget = target; }

    // Whose folder and socket are trusted: the running user unless a test says.
    void setOwner(uid_t owner) { m_owner = owner; }
    void setReadTimeout(int milliseconds) { m_readTimeoutMs = milliseconds; }
    // Connections being served now.
    int openConnections() const { return m_open; }

private:
    void takeConnections();
    void readRequest(QLocalSocket* socket);
    void readImportRequest(QLocalSocket* socket, const QString& path);
    void answer(QLocalSocket* socket, const QByteArray& reply);

    HandOverTarget& m_target;
    HandOverFileTarget* m_fileTarget = nullptr;
    QLocalServer m_server{this}; // a child, so that the server can move to a thread
    uid_t m_owner = ::getuid();
    int m_readTimeoutMs = 2000;
    int m_open = 0;
    bool m_asking = false;
};
