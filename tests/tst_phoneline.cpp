// Dials through a phone line: the real dial cycle and the port's choice of
// line, the phone played by tarnivel-phonesim on one end of a socket pair
// that a stand-in for the Bluetooth service hands over.

#include "dialing/DialCycle.h"
#include "dialing/LineRegistry.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModemLine.h"
#include "dialing/PhoneLine.h"
#include "FakePhoneCallService.h"
#include "LoggedLines.h"
#include "platform/PhoneConnector.h"
#include "SimulatedPhone.h"
#include "StartedForm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The address is in lower case here, while the tests expect both the telephony service and the
// connector to be asked for it in upper case.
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
          modem(s.lineContext, s.fake.comm), phoneLine(s.lineContext, connector, calls, rules),
          port(s.lineContext), cycle(s.form, s.shell, port)
    {
        QFile::remove(connector.log);
        phoneLine.setAnswerTimeout(500);
        port.add({}, modem);
        port.add(PhoneLine::Scheme, phoneLine);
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
    LineRegistry port;
    DialCycle cycle;
    QStringList statuses;
};

// The hands-free set-up that comes before a dial or a hang-up. The tests compare whole lists, so a
// missing, added or reordered command fails them.
const QStringList SetUp = {"AT+BRSF=4", "AT+CIND=?", "AT+CIND?", "AT+CMER=3,0,0,1"};

// Without a home region, no number can be made international: each goes as
// it is written.
const QByteArray NoRegionSettings = "[Tarnivel]\r\nDialWaitSecs=0\r\n"
                                    "[Ports]\r\nCOM1=bluetooth:00:1a:7d:da:71:13\r\n";

} // namespace

class TestPhoneLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialsAnEntryThroughThePhone_data();
    void dialsAnEntryThroughThePhone();
    void aPhoneDialStartsAtOnceSayingWhereToTakeTheCall_data();
    void aPhoneDialStartsAtOnceSayingWhereToTakeTheCall();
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
    void aNumberGoesToThePhoneOnlyAsItCanBeDialed_data();
    void aNumberGoesToThePhoneOnlyAsItCanBeDialed();
    void theDialsAnswerIsWaitedForTwiceAsLong_data();
    void theDialsAnswerIsWaitedForTwiceAsLong();
    void aLinkHeldElsewhereDialsThroughTheHoldersService_data();
    void aLinkHeldElsewhereDialsThroughTheHoldersService();
    void theLinksEndAskedForEndsTheDialAtOnce();
    void theLinkEndsForEveryCopyOfIt();
    void theDialogueIsLoggedWithoutOtherPeoplesNumbers_data();
    void theDialogueIsLoggedWithoutOtherPeoplesNumbers();
};

void TestPhoneLine::dialsAnEntryThroughThePhone_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("dialed");
    QTest::addColumn<QString>("number");
    // With US as the home region, the ten digits 2125550150 gain +1. The closing semicolon asks
    // for a voice call.
    QTest::newRow("a full number, in its international form") << 0 << "ATD+12125550150;"
                                                              << "(212) 555-0150";
    // Seven digits have no area code to build an international number from, so only the hyphen is
    // dropped.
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
    QCOMPARE(d.statuses,
             (QStringList{"Calling on 00:1A:7D:DA:71:13: take the call on the phone", number}));
    QCOMPARE(d.s.fake.messages(), QStringList());
    // The modem's port was never touched.
    QCOMPARE(d.s.fake.comm.log, QStringList());
}

void TestPhoneLine::aPhoneDialStartsAtOnceSayingWhereToTakeTheCall_data()
{
    QTest::addColumn<QByteArray>("phones"); // the section [Phones]
    QTest::addColumn<QString>("prompt");
    QTest::newRow("the phone's name, as chosen in Settings")
        << QByteArray("[Phones]\r\n00:1a:7d:da:71:13=Pixel 8\r\n")
        << "Calling on Pixel 8: take the call on the phone";
    QTest::newRow("no name known: its address")
        << QByteArray("[Phones]\r\nF0:99:B6:12:34:56=Ann's iPhone\r\n")
        << "Calling on 00:1A:7D:DA:71:13: take the call on the phone";
}

// Nobody lifts a handset for a phone: however long the dial wait, the dial
// starts at once, and the prompt says where the call is taken.
void TestPhoneLine::aPhoneDialStartsAtOnceSayingWhereToTakeTheCall()
{
    QFETCH(QByteArray, phones);
    QFETCH(QString, prompt);
    PhoneDialer d("[Tarnivel]\r\nDialWaitSecs=9\r\nHomeRegion=US\r\n"
                  "[Ports]\r\nCOM1=bluetooth:00:1a:7d:da:71:13\r\n" +
                  phones);
    d.s.select(0);
    d.statuses.clear();
    d.s.form.ListDoubleClicked();
    QCOMPARE(d.s.form.status(), prompt);
    QVERIFY(d.cycle.TimerDial().isActive());
    QCOMPARE(d.cycle.TimerDial().interval(), 0);
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.connector.received(), SetUp + QStringList{"ATD+12125550150;"});
    d.statuses.removeAll(QStringLiteral("Waiting for phone OK"));
    QCOMPARE(d.statuses, (QStringList{prompt, "(212) 555-0150"}));
}

void TestPhoneLine::manualDialThroughThePhone()
{
    PhoneDialer d;
    // The answer given to the input box has spaces around it and the country code already in
    // front. The dial must trim the spaces and not add a second 1.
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
    // Refused before the phone is reached.
    QTest::newRow("a pause") << QStringList() << QString() << 2
                             << "\"(212) 555-0150,42\" holds a pause (,). A phone cannot wait "
                                "for one: dial the rest on the phone once the call is answered."
                             << QStringList();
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
    if (entry == 2)
        QCOMPARE(d.connector.asked, QStringList());
    else if (unreachable.isEmpty())
        QVERIFY(d.connector.released());
    QVERIFY(d.statuses.contains(QStringLiteral("Error")));
    QCOMPARE(d.s.form.status(), entry == 2 ? "(212) 555-0150,42" : "(212) 555-0150");
}

void TestPhoneLine::abortBeforeTheOkEndsThePhonesCall_data()
{
    QTest::addColumn<QStringList>("mode");
    // The delayed answer leaves a gap between the phone receiving the number and its OK, and the
    // abort is made to fall into it.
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
    // The 500 set by PhoneDialer would run out before the phone's answer at 1500, and the dial
    // would end as a timeout instead of an abort.
    d.phoneLine.setAnswerTimeout(3000);
    d.s.select(0);
    // Escape as soon as the phone has the number, before its OK.
    QTimer watch;
    // Looks into the simulator's log every 10 ms while waitUntilIdle runs the event loop. The
    // timer is stopped first so that the abort is clicked once.
    QObject::connect(&watch, &QTimer::timeout, &d.s.form, [&d, &watch] {
        if (d.connector.received().contains(QStringLiteral("ATD+12125550150;"))) {
            watch.stop();
            d.s.form.cmdAbort_Click();
        }
    });
    watch.start(10);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    // An ignored AT+CHUP is logged all the same, so both rows expect the same list.
    QCOMPARE(d.connector.received(), SetUp + QStringList({"ATD+12125550150;", "AT+CHUP"}));
    QVERIFY(d.connector.released());
    QVERIFY(d.statuses.contains(QStringLiteral("Hanging up phone")));
    // An abort is the user's own doing: no message appears, even when the hang-up gets no answer.
    QCOMPARE(d.s.fake.messages(), QStringList());
    QCOMPARE(d.s.form.status(), QStringLiteral("(212) 555-0150"));
}

void TestPhoneLine::abortWhileConnectingSendsNothing()
{
    PhoneDialer d;
    d.connector.linkAfterMs = 5000;
    d.s.select(0);
    QObject::connect(&d.s.form, &MainForm::statusChanged, &d.s.form, [&d](const QString& text) {
        if (text.startsWith(u"Calling on "))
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
    // With no dial before it, the hang-up has to make its own link and go through the whole set-up
    // before AT+CHUP.
    d.cycle.HangupModem();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.connector.received(), SetUp + QStringList{"AT+CHUP"});
    QVERIFY(d.connector.released());
    QCOMPARE(d.s.fake.messages(), QStringList());
    QCOMPARE(d.s.form.status(), QStringLiteral("Select directory entry"));
    // Despite the method's name, the modem's port stays untouched when the chosen port is a phone.
    QCOMPARE(d.s.fake.comm.log, QStringList());
}

void TestPhoneLine::aMalformedAddressIsRefused()
{
    // Three pairs of digits where an address has six. The message quotes the setting as written,
    // in lower case.
    PhoneDialer d("[Tarnivel]\r\nDialWaitSecs=0\r\n[Ports]\r\nCOM1=bluetooth:00:1a:7d\r\n");
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.s.fake.messages(),
             QStringList{"Tarnivel Pro97|\"bluetooth:00:1a:7d\", chosen for COM1, is not a "
                         "phone's Bluetooth address. Choose the phone again in "
                         "Settings.|exclamation"});
    // The address is refused before any attempt to connect.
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
    // Refused before the service is even asked for the phone.
    QTest::newRow("a pause, refused before the dial")
        << "pause" << QStringList()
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
    // The fake now claims the phone, so the dial goes through the service. The address must be in
    // upper case to match the one asked for.
    d.calls.holds = {QStringLiteral("00:1A:7D:DA:71:13")};
    // The same text serves as the failure the fake reports and the message expected in the box.
    if (what == u"refused")
        d.calls.dialFailure = message;
    QTimer watch;
    if (what == u"abort") {
        d.calls.answerDialAtOnce = false;
        // The abort is clicked before the dial is answered, so the answer finds the abort already
        // requested and the hang-up must follow it.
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
    // Checked both ways: the status must appear in the rows that end the phone's calls and must be
    // absent from the others.
    QCOMPARE(d.statuses.contains(QStringLiteral("Hanging up phone")),
             asked.contains(QStringLiteral("hangUpAll")));
    QCOMPARE(d.s.form.status(), status);
}

void TestPhoneLine::aNumberGoesToThePhoneOnlyAsItCanBeDialed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("dialed");  // what the phone is sent; empty: nothing
    QTest::addColumn<QString>("message"); // why the number is refused
    QTest::newRow("a vanity number's letters, with its keypad form")
        << "1-800-FLOWERS" << QString()
        << "\"1-800-FLOWERS\" holds letters, which a phone does not dial. Written with the "
           "digits of a phone's keypad it is 1-800-3569377: dial that, if it is what you mean.";
    QTest::newRow("an extension after x")
        << "212-555-0150 x23" << QString()
        << "\"212-555-0150 x23\" holds an extension (23). A phone cannot dial one before the "
           "call is answered: dial 212-555-0150 and then the extension on the phone.";
    QTest::newRow("an extension after ext.")
        << "555-0100 ext. 7" << QString()
        << "\"555-0100 ext. 7\" holds an extension (7). A phone cannot dial one before the call "
           "is answered: dial 555-0100 and then the extension on the phone.";
    QTest::newRow("a pause") << "555-0100,42" << QString()
                             << "\"555-0100,42\" holds a pause (,). A phone cannot wait for "
                                "one: dial the rest on the phone once the call is answered.";
    QTest::newRow("the marks that group digits are left out") << "(212) 555.0150"
                                                              << "ATD2125550150;" << QString();
    QTest::newRow("a code of the phone's keypad goes as it is") << "*#06#"
                                                                << "ATD*#06#;" << QString();
}

// A number typed into Manual Dial that the dialing rules cannot make
// international goes to the phone as written, less its grouping marks; one
// that would be dialed as another number is refused with the reason, and the
// phone is sent nothing.
void TestPhoneLine::aNumberGoesToThePhoneOnlyAsItCanBeDialed()
{
    QFETCH(QString, typed);
    QFETCH(QString, dialed);
    QFETCH(QString, message);
    PhoneDialer d(NoRegionSettings);
    d.s.fake.inputAnswers = {typed};
    d.cycle.ManualDial();
    QVERIFY(d.waitUntilIdle());
    // A number refused is refused before the phone is reached.
    QCOMPARE(d.connector.received(),
             dialed.isEmpty() ? QStringList() : SetUp + QStringList{dialed});
    QCOMPARE(d.connector.asked.isEmpty(), dialed.isEmpty());
    if (!dialed.isEmpty())
        QVERIFY(d.connector.released());
    QCOMPARE(d.s.fake.messages(), message.isEmpty()
                                      ? QStringList()
                                      : QStringList{"Tarnivel Pro97|" + message + "|exclamation"});
}

void TestPhoneLine::theDialsAnswerIsWaitedForTwiceAsLong_data()
{
    QTest::addColumn<int>("heldMs"); // how long the phone holds its answer to the dial back
    QTest::addColumn<QString>("message");
    // Each other answer is waited for 300 ms.
    QTest::newRow("held past the limit of other answers: the call goes through")
        << 450 << QString();
    QTest::newRow("held past twice that: the phone is taken for silent")
        << 1500 << "The phone did not answer in time.";
}

// A phone holds its OK to a dial back until its network is dialing: that
// answer is given twice the time of the others.
void TestPhoneLine::theDialsAnswerIsWaitedForTwiceAsLong()
{
    QFETCH(int, heldMs);
    QFETCH(QString, message);
    PhoneDialer d;
    d.connector.mode = {QStringLiteral("--slow-dial"), QString::number(heldMs)};
    d.phoneLine.setAnswerTimeout(300);
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.connector.received(), SetUp + QStringList{"ATD+12125550150;"});
    QVERIFY(d.connector.released());
    QCOMPARE(d.s.fake.messages(), message.isEmpty()
                                      ? QStringList()
                                      : QStringList{"Tarnivel Pro97|" + message + "|exclamation"});
}

void TestPhoneLine::aLinkHeldElsewhereDialsThroughTheHoldersService_data()
{
    QTest::addColumn<int>("serviceAfterMs"); // when the holder's service appears; -1: never
    QTest::addColumn<QString>("dialed");     // what the service is asked to dial
    QTest::addColumn<bool>("refused");       // the user is told what holds the role
    QTest::newRow("the holder's service appears") << 1000 << "dial +12125550150" << false;
    QTest::newRow("no service comes: the user is told what to change") << -1 << QString() << true;
}

// BlueZ gives the phone's link to another program (the audio server holds the
// Hands-Free role): its telephony service, which appears once it has set the
// link up, places the call; where none comes, the connector's advice is shown.
void TestPhoneLine::aLinkHeldElsewhereDialsThroughTheHoldersService()
{
    QFETCH(int, serviceAfterMs);
    QFETCH(QString, dialed);
    QFETCH(bool, refused);
    const QString phone = QStringLiteral("00:1A:7D:DA:71:13");
    const QString advice = QStringLiteral(
        "Bluetooth calls cannot be placed from here: the audio server (WirePlumber 0.5) has "
        "taken the Hands-Free role.");
    PhoneDialer d;
    d.connector.heldBy = advice;
    if (serviceAfterMs >= 0)
        QTimer::singleShot(serviceAfterMs, &d.calls, [&d, phone] { d.calls.holds = {phone}; });
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.connector.asked, QStringList{phone});
    // Looked for again after the link went elsewhere.
    QVERIFY2(d.calls.asked.count("find " + phone) >= 2, qPrintable(d.calls.asked.join(u',')));
    QCOMPARE(d.calls.asked.filter(QStringLiteral("dial ")),
             dialed.isEmpty() ? QStringList() : QStringList{dialed});
    QCOMPARE(d.s.fake.messages(),
             refused ? QStringList{"Tarnivel Pro97|" + advice + "|exclamation"} : QStringList());
    QCOMPARE(d.connector.received(), QStringList());
    QCOMPARE(d.s.form.status(), QStringLiteral("(212) 555-0150"));
}

// BlueZ asks for the link to end (the phone or the user disconnected) while
// the phone holds back its answer to the dial: the dial fails at once instead
// of waiting out its answer, and the link is let go.
void TestPhoneLine::theLinksEndAskedForEndsTheDialAtOnce()
{
    PhoneDialer d;
    d.connector.mode = {QStringLiteral("--slow-dial"), QStringLiteral("120000")};
    // The dial's answer would be waited for twice the patience of this test.
    d.phoneLine.setAnswerTimeout(Patience);
    d.s.select(0);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &d.s.form, [&d, &watch] {
        if (d.connector.received().contains(QStringLiteral("ATD+12125550150;"))) {
            watch.stop();
            Q_EMIT d.connector.linkEndRequested();
        }
    });
    watch.start(10);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QVERIFY(!watch.isActive());
    QCOMPARE(d.s.fake.messages(),
             QStringList{"Tarnivel Pro97|The connection to the phone was lost.|exclamation"});
    QVERIFY(d.connector.released());
    QVERIFY(d.connector.sawLinkClosed());
    QCOMPARE(d.connector.received(), SetUp + QStringList{"ATD+12125550150;"});
}

// BlueZ keeps its own copy of the link it hands over: letting ours go must
// end the link for that copy too, or the phone stays linked.
void TestPhoneLine::theLinkEndsForEveryCopyOfIt()
{
    PhoneDialer d;
    d.connector.keepCopy = true;
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.connector.received(), SetUp + QStringList{"ATD+12125550150;"});
    QCOMPARE(d.s.fake.messages(), QStringList());
    QVERIFY(d.connector.released());
    QVERIFY(d.connector.sawLinkClosed());
}

void TestPhoneLine::theDialogueIsLoggedWithoutOtherPeoplesNumbers_data()
{
    QTest::addColumn<QByteArrayList>("reads"); // what the phone sends, read by read
    QTest::newRow("a caller's id in one read")
        << QByteArrayList{"\r\nRING\r\n\r\n+CLIP: \"5550199\",129\r\n"};
    QTest::newRow("a caller's id split over two reads")
        << QByteArrayList{"\r\nRING\r\n\r\n+CLIP: \"555", "0199\",129\r\n"};
}

// With the dialogue's log on, the lines sent and received are logged, but a
// caller's number the phone sends meanwhile is not.
void TestPhoneLine::theDialogueIsLoggedWithoutOtherPeoplesNumbers()
{
    QFETCH(QByteArrayList, reads);
    LoggedLines logged;
    PhoneDialer d;
    d.connector.mode = {QStringLiteral("--slow-dial"), QStringLiteral("1000")};
    d.connector.besideThePhone = true;
    d.phoneLine.setAnswerTimeout(3000);
    d.s.select(0);
    // A call comes in while the phone dials; each read is sent once the line
    // has logged the one before.
    QTimer watch;
    qsizetype sent = 0;
    qsizetype loggedBefore = 0;
    QObject::connect(&watch, &QTimer::timeout, &d.s.form, [&] {
        if (sent == reads.size()) {
            watch.stop();
            return;
        }
        const bool due = sent == 0
                             ? d.connector.received().contains(QStringLiteral("ATD+12125550150;"))
                             : logged.lines.size() > loggedBefore;
        if (!due)
            return;
        loggedBefore = logged.lines.size();
        if (d.connector.sendAsThePhone(reads.at(sent)))
            ++sent;
    });
    watch.start(10);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(sent, reads.size());
    QCOMPARE(d.s.fake.messages(), QStringList());
    const QString dialogue = QStringLiteral("tarnivel.phone.dialogue: ");
    const QStringList lines = logged.lines.filter(dialogue);
    const auto has = [&lines, &dialogue](const QString& start) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& line) { return line.startsWith(dialogue + start); });
    };
    QVERIFY2(has(QStringLiteral("sent AT+BRSF=4")), qPrintable(lines.join(u'\n')));
    QVERIFY2(has(QStringLiteral("sent ATD+12125550150;")), qPrintable(lines.join(u'\n')));
    QVERIFY2(has(QStringLiteral("received +BRSF: ")), qPrintable(lines.join(u'\n')));
    QVERIFY2(has(QStringLiteral("received OK")), qPrintable(lines.join(u'\n')));
    QVERIFY2(has(QStringLiteral("received RING")), qPrintable(lines.join(u'\n')));
    QVERIFY2(has(QStringLiteral("received +CLIP")), qPrintable(lines.join(u'\n')));
    for (const QString& digits : {QStringLiteral("5550199"), QStringLiteral("0199")})
        QVERIFY2(logged.lines.filter(digits).isEmpty(), qPrintable(logged.lines.join(u'\n')));
}

QTEST_MAIN(TestPhoneLine)
#include "tst_phoneline.moc"
