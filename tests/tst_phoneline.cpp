// Dials through a phone line: the real dial cycle and the port's choice of
// line, the phone played by tarnivel-phonesim on one end of a socket pair
// that a stand-in for the Bluetooth service hands over.

#include "dialing/DialCycle.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModemLine.h"
#include "dialing/PhoneLine.h"
#include "dialing/PortLine.h"
#include "FakePhoneCallService.h"
#include "platform/PhoneConnector.h"
#include "StartedForm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <array>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Patience = 30000;

// The Bluetooth service's part: a phone reached after linkAfterMs, played by
// the simulator in the given mode, or a failure to reach it.
class SimulatedPhone final : public PhoneConnector
{
public:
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
            std::array<int, 2> fds{};
            QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds.data()) == 0);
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

    QStringList mode;
    QString failure;
    int linkAfterMs = 0;
    QString log = QStringLiteral("phoneline-sim.log");
    QStringList asked;
    int cancelledWhileConnecting = 0;
    std::unique_ptr<QProcess> phone;

private:
    std::unique_ptr<QTimer> m_pending;
};

const QByteArray PhoneSettings = "[Tarnivel]\r\nDialWaitSecs=0\r\nHomeRegion=US\r\n"
                                 "[Ports]\r\nCOM1=bluetooth:00:1a:7d:da:71:13\r\n";

// A started program whose port 1 is a phone, with the real dial cycle on the
// port's line.
struct PhoneDialer
{
    explicit PhoneDialer(const QByteArray& settings = PhoneSettings)
        : s(entryLine("Ann", "(212) 555-0150") + entryLine("Bob", "555-0102") +
                entryLine("Cy", "(212) 555-0150,42"),
            settings),
          modem(s.form, s.fake.comm), phoneLine(s.form, connector, calls, rules),
          port(s.form, modem, phoneLine), cycle(s.form, s.shell, port)
    {
        QFile::remove(connector.log);
        phoneLine.setAnswerTimeout(500);
        phoneLine.setGiveUp([this] { return cycle.AbortRequested(); });
        QObject::connect(&s.form, &MainForm::statusChanged,
                         [this](const QString& text) { statuses << text; });
    }
    bool waitUntilIdle()
    {
        QElapsedTimer clock;
        clock.start();
        while ((cycle.DialInProgress() || cycle.TimerDial().isActive()) &&
               clock.elapsed() < Patience)
            QTest::qWait(10);
        return !cycle.DialInProgress();
    }

    StartedForm s;
    SimulatedPhone connector;
    FakePhoneCallService calls;
    LinkedDialingRules rules;
    ModemLine modem;
    PhoneLine phoneLine;
    PortLine port;
    DialCycle cycle;
    QStringList statuses;
};

const QStringList SetUp = {"AT+BRSF=4", "AT+CIND=?", "AT+CIND?", "AT+CMER=3,0,0,1"};

} // namespace

class TestPhoneLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialsAnEntryThroughThePhone_data();
    void dialsAnEntryThroughThePhone();
    void manualDialThroughThePhone();
    void failuresEndTheDialWithTheirMessage_data();
    void failuresEndTheDialWithTheirMessage();
    void abortBeforeTheOkEndsThePhonesCall_data();
    void abortBeforeTheOkEndsThePhonesCall();
    void abortWhileConnectingSendsNothing();
    void hangupModemEndsThePhonesCall();
    void aMalformedAddressIsRefused();
    void throughATelephonyService_data();
    void throughATelephonyService();
};

void TestPhoneLine::dialsAnEntryThroughThePhone_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("dialed");
    QTest::addColumn<QString>("number");
    QTest::newRow("a full number, in its international form") << 0 << "ATD+12125550150;"
                                                              << "(212) 555-0150";
    QTest::newRow("a local number, its digits as they stand") << 1 << "ATD5550102;"
                                                              << "555-0102";
}

void TestPhoneLine::dialsAnEntryThroughThePhone()
{
    QFETCH(int, entry);
    QFETCH(QString, dialed);
    QFETCH(QString, number);
    PhoneDialer d;
    d.s.select(entry);
    d.statuses.clear();
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    // No telephony service holds the phone: the program links it itself.
    QCOMPARE(d.calls.asked, QStringList{"find 00:1A:7D:DA:71:13"});
    QCOMPARE(d.connector.asked, QStringList{"00:1A:7D:DA:71:13"});
    QCOMPARE(d.connector.received(), SetUp + QStringList{dialed});
    // The link is let go at the OK: the call stays on the phone.
    QVERIFY(d.connector.released());
    // The waiting text shows only when the OK is not there at the first look.
    d.statuses.removeAll(QStringLiteral("Waiting for phone OK"));
    QCOMPARE(d.statuses, (QStringList{"Lift telephone handset", "Dialing number", number}));
    QCOMPARE(d.s.fake.messages(), QStringList());
    // The modem's port was never touched.
    QCOMPARE(d.s.fake.comm.log, QStringList());
}

void TestPhoneLine::manualDialThroughThePhone()
{
    PhoneDialer d;
    d.s.fake.inputAnswers = {QStringLiteral(" 1-212-555-0150 ")};
    d.cycle.ManualDial();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.connector.received(), SetUp + QStringList{"ATD+12125550150;"});
    QVERIFY(d.connector.released());
    QCOMPARE(d.s.form.status(), QStringLiteral("End manual dialing"));
}

void TestPhoneLine::failuresEndTheDialWithTheirMessage_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<QString>("unreachable");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("received");
    const QStringList dial = SetUp + QStringList{"ATD+12125550150;"};
    QTest::newRow("ERROR") << QStringList{"--refuse"} << QString() << 0
                           << "The phone refused the call (ERROR)." << dial;
    QTest::newRow("+CME ERROR") << QStringList{"--cme", "30"} << QString() << 0
                                << "The phone refused the call (error 30)." << dial;
    QTest::newRow("BUSY") << QStringList{"--busy"} << QString() << 0 << "The number is busy."
                          << dial;
    QTest::newRow("NO CARRIER") << QStringList{"--no-carrier"} << QString() << 0
                                << "The phone could not place the call (NO CARRIER)." << dial;
    QTest::newRow("link dropped") << QStringList{"--drop-after", "ATD"} << QString() << 0
                                  << "The connection to the phone was lost." << dial;
    QTest::newRow("silent phone") << QStringList{"--silent"} << QString() << 0
                                  << "The phone did not answer in time."
                                  << QStringList{"AT+BRSF=4"};
    QTest::newRow("garbage after the dial")
        << QStringList{"--garbage"} << QString() << 0
        << "The phone sent a line too long to be an answer." << dial;
    QTest::newRow("set-up refused")
        << QStringList{"--drop-after", "AT+CMER"} << QString() << 0
        << "The connection to the phone was lost."
        << QStringList{"AT+BRSF=4", "AT+CIND=?", "AT+CIND?", "AT+CMER=3,0,0,1"};
    QTest::newRow("not reached") << QStringList() << QStringLiteral("Bluetooth is off.") << 0
                                 << "Bluetooth is off." << QStringList();
    QTest::newRow("a pause") << QStringList() << QString() << 2
                             << "\"(212) 555-0150,42\" holds a pause (,). A phone cannot wait "
                                "for one: dial the rest on the phone once the call is answered."
                             << SetUp;
}

void TestPhoneLine::failuresEndTheDialWithTheirMessage()
{
    QFETCH(QStringList, mode);
    QFETCH(QString, unreachable);
    QFETCH(int, entry);
    QFETCH(QString, message);
    QFETCH(QStringList, received);
    PhoneDialer d;
    d.connector.mode = mode;
    d.connector.failure = unreachable;
    d.s.select(entry);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.s.fake.messages(), QStringList{"Tarnivel Pro97|" + message + "|exclamation"});
    QCOMPARE(d.connector.received(), received);
    if (unreachable.isEmpty())
        QVERIFY(d.connector.released());
    QVERIFY(d.statuses.contains(QStringLiteral("Error")));
    QCOMPARE(d.s.form.status(), entry == 2 ? "(212) 555-0150,42" : "(212) 555-0150");
}

void TestPhoneLine::abortBeforeTheOkEndsThePhonesCall_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::newRow("the phone ends its call") << QStringList{"--slow-dial", "1500"};
    // The hang-up goes out with the dial's answer, and its silence is timed
    // too: the dial ends, the link let go, as after an abort.
    QTest::newRow("the phone never answers the hang-up")
        << QStringList{"--slow-dial", "1500", "--ignore", "AT+CHUP"};
}

void TestPhoneLine::abortBeforeTheOkEndsThePhonesCall()
{
    QFETCH(QStringList, mode);
    PhoneDialer d;
    d.connector.mode = mode;
    d.phoneLine.setAnswerTimeout(3000);
    d.s.select(0);
    // Escape as soon as the phone has the number, before its OK.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &d.s.form, [&d, &watch] {
        if (d.connector.received().contains(QStringLiteral("ATD+12125550150;"))) {
            watch.stop();
            d.s.form.cmdAbort_Click();
        }
    });
    watch.start(10);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.connector.received(), SetUp + QStringList({"ATD+12125550150;", "AT+CHUP"}));
    QVERIFY(d.connector.released());
    QVERIFY(d.statuses.contains(QStringLiteral("Hanging up phone")));
    QCOMPARE(d.s.fake.messages(), QStringList());
    QCOMPARE(d.s.form.status(), QStringLiteral("(212) 555-0150"));
}

void TestPhoneLine::abortWhileConnectingSendsNothing()
{
    PhoneDialer d;
    d.connector.linkAfterMs = 5000;
    d.s.select(0);
    QObject::connect(&d.s.form, &MainForm::statusChanged, &d.s.form, [&d](const QString& text) {
        if (text == u"Dialing number")
            QTimer::singleShot(50, &d.s.form, &MainForm::cmdAbort_Click);
    });
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.connector.cancelledWhileConnecting, 1);
    QCOMPARE(d.connector.received(), QStringList());
    QCOMPARE(d.s.fake.messages(), QStringList());
    QCOMPARE(d.s.form.status(), QStringLiteral("(212) 555-0150"));
}

void TestPhoneLine::hangupModemEndsThePhonesCall()
{
    PhoneDialer d;
    d.cycle.HangupModem();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.connector.received(), SetUp + QStringList{"AT+CHUP"});
    QVERIFY(d.connector.released());
    QCOMPARE(d.s.fake.messages(), QStringList());
    QCOMPARE(d.s.form.status(), QStringLiteral("Select directory entry"));
    QCOMPARE(d.s.fake.comm.log, QStringList());
}

void TestPhoneLine::aMalformedAddressIsRefused()
{
    PhoneDialer d("[Tarnivel]\r\nDialWaitSecs=0\r\n[Ports]\r\nCOM1=bluetooth:00:1a:7d\r\n");
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.s.fake.messages(),
             QStringList{"Tarnivel Pro97|\"bluetooth:00:1a:7d\", chosen for COM1, is not a "
                         "phone's Bluetooth address. Choose the phone again in "
                         "Settings.|exclamation"});
    QCOMPARE(d.connector.asked, QStringList());
}

void TestPhoneLine::throughATelephonyService_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    const QString find = QStringLiteral("find 00:1A:7D:DA:71:13");
    const QString dial = QStringLiteral("dial +12125550150");
    QTest::newRow("a dial") << "dial" << QStringList{find, dial} << QString() << "(212) 555-0150";
    QTest::newRow("a dial refused")
        << "refused" << QStringList{find, dial} << "The phone 00:1A:7D:DA:71:13 refused the call."
        << "(212) 555-0150";
    QTest::newRow("a pause, refused before the dial")
        << "pause" << QStringList{find}
        << "\"(212) 555-0150,42\" holds a pause (,). A phone cannot wait for one: dial the rest "
           "on the phone once the call is answered."
        << "(212) 555-0150,42";
    // The dial's answer is waited for, then the phone's calls are ended.
    QTest::newRow("an abort before the phone took the number")
        << "abort" << QStringList{find, dial, "hangUpAll"} << QString() << "(212) 555-0150";
    QTest::newRow("Hangup Modem") << "hangup" << QStringList{find, "hangUpAll"} << QString()
                                  << "Select directory entry";
}

void TestPhoneLine::throughATelephonyService()
{
    QFETCH(QString, what);
    QFETCH(QStringList, asked);
    QFETCH(QString, message);
    QFETCH(QString, status);
    PhoneDialer d;
    d.calls.holds = {QStringLiteral("00:1A:7D:DA:71:13")};
    if (what == u"refused")
        d.calls.dialFailure = message;
    QTimer watch;
    if (what == u"abort") {
        d.calls.answerDialAtOnce = false;
        QObject::connect(&watch, &QTimer::timeout, &d.s.form, [&d, &watch] {
            if (d.calls.dialPending()) {
                watch.stop();
                d.s.form.cmdAbort_Click();
                d.calls.answerDial();
            }
        });
        watch.start(10);
    }
    d.s.select(what == u"pause" ? 2 : 0);
    if (what == u"hangup")
        d.cycle.HangupModem();
    else
        d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.calls.asked, asked);
    // The program's own link is never asked for.
    QCOMPARE(d.connector.asked, QStringList());
    QCOMPARE(d.s.fake.messages(), message.isEmpty()
                                      ? QStringList()
                                      : QStringList{"Tarnivel Pro97|" + message + "|exclamation"});
    QCOMPARE(d.statuses.contains(QStringLiteral("Hanging up phone")),
             asked.contains(QStringLiteral("hangUpAll")));
    QCOMPARE(d.s.form.status(), status);
}

QTEST_MAIN(TestPhoneLine)
#include "tst_phoneline.moc"
