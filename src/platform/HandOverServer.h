#pragma once

#include "platform/HandOver.h"

#include <QObject>
#include <QTimer>

#include <sys/types.h>
#include <unistd.h>

class QSocketNotifier;
class HandOverConnection;

// The running program's end of the hand-over: a local socket in a folder of
// the user's own, closed to other users. Requests are answered one at a time;
// a connection that says nothing within the read timeout, or more than one
// line, or a line longer than the limit, is refused and closed, and only a
// few connections are served at once. Plain sockets watched by the event
// loop, so that the program loads no network library for it.
class HandOverServer final : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxConnections = 8;

    explicit HandOverServer(HandOverTarget& target, QObject* parent = nullptr);
    // Closes every connection, and removes the socket file while it is still
    // the one this server made.
    ~HandOverServer() override;
    Q_DISABLE_COPY_MOVE(HandOverServer)

    // Listens at path, creating its folder when missing. Refuses (false, with
    // the reason in *why) when the folder or a file at path is not owner's or
    // is open to others, and when a live server already answers at path; a
    // socket file that a crashed copy left behind is removed first.
    bool listen(const QString& path, QString* why = nullptr);
    QString path() const { return m_path; }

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
    void readRequest(HandOverConnection* connection);
    void readImportRequest(HandOverConnection* connection, const QString& path);
    void answer(HandOverConnection* connection, const QByteArray& reply);
    void uncount(HandOverConnection* connection);
    void close(HandOverConnection* connection);

    HandOverTarget& m_target;
    HandOverFileTarget* m_fileTarget = nullptr;
    int m_fd = -1;
    QString m_path;
    // The socket file as bound, to know it again when the server closes.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QSocketNotifier* m_incoming = nullptr;
    // Children, so that the server can move to a thread with them.
    QTimer m_resumeAccepting{this};
    uid_t m_owner = ::getuid();
    int m_readTimeoutMs = 2000;
    int m_open = 0;
    int m_lingering = 0; // answered, waiting for their callers to hang up
    bool m_asking = false;
};
