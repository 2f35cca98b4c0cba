/*
 * Moves bytes over a non-blocking socket, driven by notifiers on the event loop. Incoming bytes
 * are passed on as they are read; outgoing ones join a queue that is sent at once as far as the
 * socket takes it, the rest when it is writable again. A failure on either path closes the socket
 * before closed() is emitted.
 */
#include "SocketLink.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

SocketLink::SocketLink(int descriptor, QObject* parent) : QObject(parent), m_fd(descriptor)
{
    if (m_fd < 0)
        return;
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    m_read = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_read, &QSocketNotifier::activated, this, &SocketLink::readable);
    m_write = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    // Enabled only while bytes wait: a socket with room stays writable and would wake the loop
    // without end.
    m_write->setEnabled(false);
    connect(m_write, &QSocketNotifier::activated, this, &SocketLink::flush);
}

SocketLink::~SocketLink()
{
    close();
}

void SocketLink::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return;
    // With 65,000 bytes waiting, 536 more still fit; 537 end the link, and the queue is dropped.
    if (m_queue.size() + bytes.size() > MaxQueued) {
        lost();
        return;
    }
    m_queue += bytes;
    flush();
}

void SocketLink::close()
{
    if (m_fd < 0)
        return;
    // The notifiers go before the descriptor, whose number the system may reuse at once.
    delete m_read;
    delete m_write;
    m_read = m_write = nullptr;
    // Whoever handed the socket over may keep a copy of it (BlueZ does, until
    // the link ends): closing ours alone would leave the link up, and the
    // phone with it. Shutting the socket down ends it for every copy.
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
    m_queue.clear();
}

void SocketLink::readable()
{
    char buffer[ReadChunk];
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    if (got > 0) {
        Q_EMIT received(QByteArray(buffer, qsizetype(got)));
        return;
    }
    // Nothing to read yet is no failure; 0 bytes, the peer's end of stream, goes on to lost().
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    lost();
}

void SocketLink::flush()
{
    while (m_fd >= 0 && !m_queue.isEmpty()) {
        const ssize_t sent =
            ::send(m_fd, m_queue.constData(), size_t(m_queue.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            m_queue.remove(0, qsizetype(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        lost();
        return;
    }
    if (m_write)
        m_write->setEnabled(!m_queue.isEmpty());
}

void SocketLink::lost()
{
    close();
    Q_EMIT closed();
}
