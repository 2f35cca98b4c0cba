// HandsFreeDialogue against tarnivel-phonesim over a socket pair: the
// simulator gets its end by inheritance and plays the phone.

#include "dialing/HandsFreeDialogue.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>

#include <array>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using Kind = HandsFreeDialogue::FailureKind;

namespace {

// A bound for a wait that should end at once; a slow machine stays far within it.
constexpr int Patience = 30000;

// The owner's part: our end of the socket pair, wired to the dialogue.
class PhoneLink
{
public:
    // Nothing is sent until the test calls dialogue.start(), so a test can attach its spies to the
    // finished link first. A failed QVERIFY only returns from this constructor, so the destructor
    // must cope with a descriptor still at -1 and a notifier still null.
    explicit PhoneLink(const QStringList& mode)
    {
        std::array<int, 2> fds{};
        // Only the simulator's end goes to the child: holding ours too, it
        // would never see the link close.
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds.data()) == 0);
        // Clears close-on-exec on this one end, so it survives into the child under the same
        // number, which --fd then names.
        QVERIFY(::fcntl(fds[1], F_SETFD, 0) == 0);
        m_ours = fds[0];
        const QString log = QStringLiteral("phonesim.log");
        // A log left by an earlier row must not be read as this run's.
        QFile::remove(log);
        phone.start(QStringLiteral(TARNIVEL_PHONESIM),
                    QStringList{QStringLiteral("--fd"), QString::number(fds[1]),
                                QStringLiteral("--log"), log} +
                        mode);
        // Our copy of the phone's end may close only once the child has inherited it. After that
        // the child holds the sole copy, so its exit reaches us as end of file.
        QVERIFY(phone.waitForStarted(Patience));
        ::close(fds[1]);
        m_notifier = std::make_unique<QSocketNotifier>(m_ours, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &dialogue, [this] {
            char buffer[4096];
            const ssize_t got = ::read(m_ours, buffer, sizeof buffer);
            if (got > 0) {
                dialogue.receive(QByteArray(buffer, int(got)));
            } else {
                // A socket at end of file stays readable, so an enabled notifier would fire again
                // on every turn of the event loop. Read errors (-1) take this path too.
                m_notifier->setEnabled(false);
                dialogue.linkClosed();
            }
        });
        QObject::connect(
            &dialogue, &HandsFreeDialogue::send, &dialogue, [this](const QByteArray& bytes) {
                QCOMPARE(::write(m_ours, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
            });
    }

    ~PhoneLink()
    {
        // The notifier goes before its descriptor is closed, so it never watches a dead or reused
        // number.
        m_notifier.reset();
        closeLink();
        if (phone.state() != QProcess::NotRunning && !phone.waitForFinished(Patience))
            phone.kill();
    }

    // May be called twice, by a test and then by the destructor: the -1 makes the second call do
    // nothing.
    void closeLink()
    {
        if (m_ours >= 0)
            ::close(m_ours);
        m_ours = -1;
    }

    HandsFreeDialogue dialogue;
    QProcess phone;

private:
    int m_ours = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

class TestPhoneSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dialsThroughTheSimulatedPhone_data();
    void dialsThroughTheSimulatedPhone();
    void logsEveryLineItReceived();
};

// The kind counts only in rows that are not accepted; NotReady merely fills the column in the
// others.
void TestPhoneSim::dialsThroughTheSimulatedPhone_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Kind>("kind");

    QTest::newRow("accepts") << QStringList() << true << Kind::NotReady;
    QTest::newRow("accepts, chatty") << QStringList{"--chatty"} << true << Kind::NotReady;
    QTest::newRow("accepts, a call coming in meanwhile")
        << QStringList{"--ring", "+12125550199"} << true << Kind::NotReady;
    QTest::newRow("phone with three-way calling only")
        << QStringList{"--features", "1"} << true << Kind::NotReady;
    QTest::newRow("--refuse") << QStringList{"--refuse"} << false << Kind::Refused;
    QTest::newRow("--cme 30") << QStringList{"--cme", "30"} << false << Kind::PhoneError;
    QTest::newRow("--busy") << QStringList{"--busy"} << false << Kind::Busy;
    QTest::newRow("--no-carrier") << QStringList{"--no-carrier"} << false << Kind::NoCarrier;
    QTest::newRow("--drop-after ATD")
        << QStringList{"--drop-after", "ATD"} << false << Kind::LinkClosed;
    QTest::newRow("--garbage") << QStringList{"--garbage"} << false << Kind::Garbage;
}

void TestPhoneSim::dialsThroughTheSimulatedPhone()
{
    QFETCH(QStringList, mode);
    QFETCH(bool, accepted);
    QFETCH(Kind, kind);

    PhoneLink link(mode);
    QSignalSpy ready(&link.dialogue, &HandsFreeDialogue::ready);
    QSignalSpy dialAccepted(&link.dialogue, &HandsFreeDialogue::dialAccepted);
    QSignalSpy failed(&link.dialogue, &HandsFreeDialogue::failed);
    link.dialogue.start();
    QVERIFY(ready.wait(Patience));
    QCOMPARE(link.dialogue.indicator("service"), 1);
    // An ok here means only that the request was taken. It holds in the failing rows too, where
    // the phone's answer arrives later through failed.
    QVERIFY(link.dialogue.dial("+4930123456").ok());
    if (accepted) {
        QVERIFY(dialAccepted.wait(Patience));
        QSignalSpy hungUp(&link.dialogue, &HandsFreeDialogue::hungUp);
        QVERIFY(link.dialogue.hangUp().ok());
        QVERIFY(hungUp.wait(Patience));
    } else {
        QVERIFY(failed.wait(Patience));
        QCOMPARE(failed.at(0).at(0).value<Kind>(), kind);
    }
    // Counted after the hang-up, so an accepted call must end without a failure, and a failing one
    // must report exactly once.
    QCOMPARE(failed.count(), accepted ? 0 : 1);
    // The phone opens the call's audio to us once it dials, and only then.
    QFile log(QStringLiteral("phonesim.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().contains(" AUDIO\n"), accepted);
}

void TestPhoneSim::logsEveryLineItReceived()
{
    {
        PhoneLink link({});
        QSignalSpy ready(&link.dialogue, &HandsFreeDialogue::ready);
        QSignalSpy toneSent(&link.dialogue, &HandsFreeDialogue::toneSent);
        link.dialogue.start();
        QVERIFY(ready.wait(Patience));
        QVERIFY(link.dialogue.sendTone(u'5').ok());
        QVERIFY(toneSent.wait(Patience));
        // Closing our end is what lets the simulator finish by itself; its log is read only after
        // it has exited.
        link.closeLink();
        QVERIFY(link.phone.waitForFinished(Patience));
        QCOMPARE(link.phone.exitCode(), 0);
    }
    QFile log(QStringLiteral("phonesim.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QList<QByteArray> received;
    // A line such as "0.012 RX AT+CIND=?" splits into a time, "RX" and the text. The empty piece
    // after the last newline has one field and is passed over.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 3 && fields.at(1) == "RX") {
            bool timed = false;
            fields.at(0).toDouble(&timed);
            QVERIFY(timed);
            // Cut from the whole line, not taken from the third field, so that received text with
            // spaces in it stays in one piece.
            received.append(line.mid(line.indexOf("RX ") + 3));
        }
    }
    // The first four lines come from start(), the last from sendTone. The whole list is compared,
    // so an extra, missing or reordered line fails.
    QCOMPARE(received, (QList<QByteArray>{"AT+BRSF=4", "AT+CIND=?", "AT+CIND?", "AT+CMER=3,0,0,1",
                                          "AT+VTS=5"}));
}

QTEST_GUILESS_MAIN(TestPhoneSim)
#include "tst_phonesim.moc"
