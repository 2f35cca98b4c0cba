#pragma once

#include "platform/PhoneConnector.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <array>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

// How long a test waits for the simulator to start or end.
inline constexpr int Patience = 30000;

// Needs TARNIVEL_PHONESIM, the simulator's path, defined by the test.
// The Bluetooth service's part: a phone reached after linkAfterMs, played by
// the simulator in the given mode, or a failure to reach it.
class SimulatedPhone final : public PhoneConnector
{
public:
    ~SimulatedPhone() override
    {
        for (const int fd : {m_copy, m_phoneSide}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    void listPhones() override { Q_EMIT phonesListed({}); }

    void connectPhone(const QString& address) override
    {
        asked << address;
        m_pending = std::make_unique<QTimer>();
        m_pending->setSingleShot(true);
        QObject::connect(m_pending.get(), &QTimer::timeout, this, [this] {
            if (!failure.isEmpty()) {
                Q_EMIT failed(failure);
                return;
            }
            if (!heldBy.isEmpty()) {
                Q_EMIT heldElsewhere(heldBy);
                return;
            }
            std::array<int, 2> fds{};
            QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds.data()) == 0);
            // BlueZ keeps its own copy of the link it hands over.
            if (keepCopy)
                m_copy = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 0);
            // A copy of the phone's end, for sendAsThePhone(); the link then
            // stays up when the simulator closes its end.
            if (besideThePhone)
                m_phoneSide = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 0);
            QVERIFY(::fcntl(fds[1], F_SETFD, 0) == 0);
            phone = std::make_unique<QProcess>();
            phone->start(QStringLiteral(TARNIVEL_PHONESIM),
                         QStringList{QStringLiteral("--fd"), QString::number(fds[1]),
                                     QStringLiteral("--log"), log} +
                             mode);
            QVERIFY(phone->waitForStarted(Patience));
            ::close(fds[1]);
            Q_EMIT linked(fds[0]);
        });
        m_pending->start(linkAfterMs);
    }

    void cancel() override
    {
        if (m_pending && m_pending->isActive())
            ++cancelledWhileConnecting;
        m_pending.reset();
    }

    // What the phone received, one command per entry.
    QStringList received() const
    {
        QFile file(log);
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype rx = line.indexOf(" RX ");
            if (rx >= 0)
                lines << QString::fromLatin1(line.mid(rx + 4));
        }
        return lines;
    }
    // The simulator ends when the link is let go.
    bool released() const
    {
        return phone &&
               (phone->state() == QProcess::NotRunning || phone->waitForFinished(Patience));
    }
    // Whether the simulator saw the link close at our end (not its own stop).
    bool sawLinkClosed() const
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(" LINK CLOSED\n");
    }
    // Sends bytes to the line as the phone would, beside the simulator's own
    // (with besideThePhone set).
    bool sendAsThePhone(const QByteArray& bytes) const
    {
        return m_phoneSide >= 0 && ::write(m_phoneSide, bytes.constData(), size_t(bytes.size())) ==
                                       ssize_t(bytes.size());
    }

    QStringList mode;
    QString failure;
    // When set, the link goes to another program: heldElsewhere() with this.
    QString heldBy;
    // When set, a copy of the link's end handed over is kept, as BlueZ keeps one.
    bool keepCopy = false;
    // When set, the test may send to the line beside the simulator.
    bool besideThePhone = false;
    int linkAfterMs = 0;
    QString log = QStringLiteral("phoneline-sim.log");
    QStringList asked;
    int cancelledWhileConnecting = 0;
    std::unique_ptr<QProcess> phone;

private:
    std::unique_ptr<QTimer> m_pending;
    int m_copy = -1;
    int m_phoneSide = -1;
};
