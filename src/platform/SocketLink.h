#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// A connected stream socket handed over by descriptor (a phone's link), read
// and written without blocking: what arrives comes as received(), what is
// written goes out as the socket takes it. The link owns the descriptor, and
// shuts it down and closes it when it is closed or deleted.
//
// What a peer can make it hold is bounded: one wake reads at most ReadChunk
// bytes, and writes wait in a queue of at most MaxQueued bytes (a peer that
// never reads fails the link rather than filling the memory).
class SocketLink final : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReadChunk = 4096;
    static constexpr int MaxQueued = 64 * 1024;

    // Takes over descriptor, which it makes non-blocking.
    explicit SocketLink(int descriptor, QObject* parent = nullptr);
    ~SocketLink() override;

    bool isOpen() const { return m_fd >= 0; }
    void write(const QByteArray& bytes);
    // Shuts the socket down and closes it: the link ends, whoever else holds
    // a copy of it. No signal comes after.
    void close();

Q_SIGNALS:
    void received(const QByteArray& bytes);
    // The peer closed the link, or it failed; the socket is closed.
    void closed();

private:
    void readable();
    void flush();
    void lost();

    int m_fd = -1;
    QSocketNotifier* m_read = nullptr;
    QSocketNotifier* m_write = nullptr;
    QByteArray m_queue;
};
