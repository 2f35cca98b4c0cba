/*
 * Plays a modem on the far side of a serial line. The program opens the device named by slave()
 * while the test holds the master: send writes to the program, and a socket notifier collects what
 * the program wrote into received and arrivals, then emits receivedData. Nothing is collected
 * unless the test's event loop runs.
 */
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSocketNotifier>
#include <QString>

#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

// The modem's end of a pseudo-terminal: what the program sends arrives here,
// each chunk with the milliseconds since the terminal was made.
class Pty final : public QObject
{
    Q_OBJECT

public:
    Pty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(m_master);
        unlockpt(m_master);
        m_slave = QString::fromLocal8Bit(ptsname(m_master));
        // Keep the terminal alive between the program's openings, in raw mode.
        m_keep = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
        // Without raw mode the terminal would echo what send writes back to the master, where it
        // would count as the program's output, and would translate line ends.
        termios raw{};
        tcgetattr(m_keep, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_keep, TCSANOW, &raw);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_clock.start();
        m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char buffer[4096];
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got > 0) {
                received += QByteArray(buffer, got);
                arrivals << qMakePair(m_clock.elapsed(), QByteArray(buffer, got));
                Q_EMIT receivedData();
            }
        });
    }
    ~Pty()
    {
        m_notifier.reset();
        ::close(m_keep);
        ::close(m_master);
    }
    QString slave() const { return m_slave; }
    void send(const QByteArray& data)
    {
        [[maybe_unused]] auto n = ::write(m_master, data.constData(), data.size());
    }
    // When the first chunk holding text arrived, or -1.
    qint64 timeOf(const QByteArray& text) const
    {
        // Chunks are joined before the search, since a read can split the text: with AT at 5 ms
        // and DT at 9 ms, ATDT gives 9.
        QByteArray sofar;
        for (const auto& [time, chunk] : arrivals) {
            sofar += chunk;
            if (sofar.contains(text))
                return time;
        }
        return -1;
    }

    QByteArray received;
    QList<QPair<qint64, QByteArray>> arrivals;

Q_SIGNALS:
    void receivedData();

private:
    int m_master = -1;
    int m_keep = -1;
    QString m_slave;
    QElapsedTimer m_clock;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
