#include "dialing/DialCycle.h"
#include "dialing/DialHandOver.h"
#include "dialing/ModemLine.h"
#include "PendingEvents.h"
#include "StartedForm.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray QuickSettings = "[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=20\r\nPause4=20\r\n";
const QString Number = QStringLiteral("1 (212) 555-0100");
const QString Box = QStringLiteral("input|1.  Enter telephone number.\r\n2.  Click OK button to "
                                   "dial.|Dial Number Manually    |");
// The same box for a number handed over: it says where the number came from,
// and waits for the user to turn to it.
const QString HandedBox =
    QStringLiteral("offer|This number came from a link or another program.\r\n\r\n1.  Enter "
                   "telephone number.\r\n2.  Click OK button to dial.|Dial Number Manually    |");

// A started program with its dial cycle over the serial double, a modem that
// answers "OK" at once, and the hand-over.
struct Program
{
    Program()
        : s(entryLine("Ann", "555-0101"), QuickSettings), line(s.lineContext, s.fake.comm),
          cycle(s.form, s.shell, line), front(s.fake), handOver(s.form, cycle, front)
    {
        s.fake.comm.sharedLog = &s.fake.log;
        s.fake.comm.onOutput = [this](const QByteArray& data) {
            if (data.startsWith("ATD"))
                s.fake.comm.feed(data + "\r\nOK\r\n");
        };
        s.view.log.clear();
    }
    bool waitUntilIdle(int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while ((s.form.dial().DialInProgress() || cycle.TimerDial().isActive() ||
                handOver.pending()) &&
               clock.elapsed() < timeoutMs)
            QTest::qWait(10);
        return !s.form.dial().DialInProgress() && !handOver.pending();
    }
    QStringList dialed() const { return s.fake.comm.entries(QStringLiteral("Output=ATD")); }
    QStringList boxes() const
    {
        return s.fake.log.filter(QRegularExpression(QStringLiteral("^(input|offer)\\|")));
    }

    StartedForm s;
    ModemLine line;
    DialCycle cycle;
    FakeWindowFront front;
    DialHandOver handOver;
};

} // namespace

class TestDialHandOver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theManualDialBoxDecides_data();
    void theManualDialBoxDecides();
    void theWindowComesUpWithoutTheKeyboardBeforeTheBox();
    void busyProgramOnlySaysBusy_data();
    void busyProgramOnlySaysBusy();
    void aDialStartedBeforeTheBoxOpensWins();
    void anEndedProgramTakesNothing();
};

void TestDialHandOver::theManualDialBoxDecides_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("dialed");
    QTest::addColumn<QString>("lastManualNumber");
    QTest::addColumn<QString>("status");

    QTest::newRow("OK dials the number")
        << QStringList{Number} << QStringList{QStringLiteral("Output=ATDT1 (212) 555-0100;<CR>")}
        << Number << "End manual dialing";
    QTest::newRow("an edited number is dialed as typed")
        << QStringList{QStringLiteral(" 9,555.0148 ")}
        << QStringList{QStringLiteral("Output=ATDT9,5550148;<CR>")} << " 9,555.0148 "
        << "End manual dialing";
    QTest::newRow("Cancel dials nothing") << QStringList{} << QStringList{} << ""
                                          << "Select directory entry";
}

void TestDialHandOver::theManualDialBoxDecides()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, dialed);
    QFETCH(QString, lastManualNumber);
    QFETCH(QString, status);
    Program p;
    p.cycle.setLastManualNumber(QStringLiteral("555-0199"));
    p.s.fake.inputAnswers = answers;
    QCOMPARE(p.handOver.handOver(Number), HandOverTarget::Answer::Taken);
    // The one who handed the number over is answered before the box waits
    // for the user.
    QVERIFY(p.boxes().isEmpty());
    QVERIFY(p.waitUntilIdle());
    // The Manual Dial box for a number handed over, with the number instead
    // of the last one typed.
    QCOMPARE(p.boxes(), QStringList{HandedBox + Number});
    QCOMPARE(p.dialed(), dialed);
    QCOMPARE(p.cycle.LastManualNumber(), lastManualNumber);
    QCOMPARE(p.s.form.status(), status);
    QCOMPARE(p.s.fake.beeps(), 0);
    // The menu's next Manual Dial is the user's own box again, offering what
    // this box returned.
    p.cycle.ManualDial();
    QCOMPARE(p.boxes().last(), Box + lastManualNumber);
}

// The keyboard stays with the program the user is typing in: the window is
// raised, never brought to the front with the keyboard.
void TestDialHandOver::theWindowComesUpWithoutTheKeyboardBeforeTheBox()
{
    Program p;
    p.s.view.minimized = true;
    p.s.fake.log.clear();
    QCOMPARE(p.handOver.handOver(Number), HandOverTarget::Answer::Taken);
    QVERIFY(p.waitUntilIdle());
    QCOMPARE(p.s.view.log.first(), QStringLiteral("restore"));
    QCOMPARE(p.s.fake.log, (QStringList{QStringLiteral("refuse focus"), QStringLiteral("raise"),
                                        HandedBox + Number, QStringLiteral("take focus")}));

    // A window already on screen is only raised.
    Program shown;
    QCOMPARE(shown.handOver.handOver(Number), HandOverTarget::Answer::Taken);
    QVERIFY(shown.waitUntilIdle());
    QVERIFY(!shown.s.view.log.contains(QStringLiteral("restore")));
    QCOMPARE(shown.s.fake.log, (QStringList{QStringLiteral("refuse focus"), QStringLiteral("raise"),
                                            HandedBox + Number, QStringLiteral("take focus")}));
}

void TestDialHandOver::busyProgramOnlySaysBusy_data()
{
    QTest::addColumn<QString>("state");
    // The status panel once the program is no longer busy: what it said
    // before the refused hand-over, or what the dial wrote at its end.
    QTest::addColumn<QString>("after");
    QTest::newRow("a dial runs") << "dial"
                                 << "555-0101";
    QTest::newRow("the hang-up command runs") << "hangup"
                                              << "Select directory entry";
    QTest::newRow("a handed-over number waits in its box") << "handed box"
                                                           << "before";
    QTest::newRow("the menu's Manual Dial box is up") << "menu box"
                                                      << "before";
    QTest::newRow("a message is up") << "message"
                                     << "before";
    QTest::newRow("another modal window is up") << "modal"
                                                << "before";
    QTest::newRow("the Options popup is open") << "popup"
                                               << "before";
}

void TestDialHandOver::busyProgramOnlySaysBusy()
{
    QFETCH(QString, state);
    QFETCH(QString, after);
    Program p;
    HandOverTarget::Answer second = HandOverTarget::Answer::Taken;
    QString statusThen;
    int boxesThen = 0;
    auto handOverAgain = [&] {
        boxesThen = int(p.boxes().size());
        p.s.form.setStatus(QStringLiteral("before"));
        second = p.handOver.handOver(QStringLiteral("030 1234567"));
        statusThen = p.s.form.status();
        // Let the box open, if it were going to.
        handlePendingEvents();
    };

    if (state == u"dial") {
        p.s.select(0);
        p.s.form.ListDoubleClicked();
        QVERIFY(p.s.form.dial().DialInProgress());
        handOverAgain();
    } else if (state == u"hangup") {
        // The hang-up's pauses let events in, as a hand-over would come.
        QTimer::singleShot(5, &p.s.form, [&] { handOverAgain(); });
        p.cycle.HangupModem();
    } else if (state == u"handed box") {
        p.s.fake.whileInputShown = handOverAgain;
        QCOMPARE(p.handOver.handOver(Number), HandOverTarget::Answer::Taken);
        QVERIFY(p.waitUntilIdle());
    } else if (state == u"menu box") {
        p.s.fake.whileInputShown = handOverAgain;
        p.cycle.ManualDial();
    } else if (state == u"message") {
        p.s.fake.whileMessageShown = [&](const QString&) {
            handOverAgain();
        };
        // The scratch pad's editor does not start: a message says so.
        p.s.fake.editorStarts = false;
        p.s.form.cmdPad_Click();
    } else if (state == u"modal") {
        p.front.modalOfItsOwn = true;
        handOverAgain();
        p.front.modalOfItsOwn = false;
    } else if (state == u"popup") {
        p.s.view.whilePopupShown = handOverAgain;
        p.s.form.cmdConfig_Click();
    }
    QVERIFY(p.waitUntilIdle());

    QCOMPARE(second, HandOverTarget::Answer::Busy);
    QCOMPARE(statusThen, QStringLiteral("Busy, please wait..."));
    QCOMPARE(int(p.boxes().size()), boxesThen);
    QVERIFY(!p.s.fake.log.contains(QStringLiteral("front")));
    QVERIFY(!p.s.fake.log.contains(QStringLiteral("raise")) || state == u"handed box");
    QVERIFY(!p.dialed().contains(QStringLiteral("Output=ATDT030 1234567;<CR>")));
    QCOMPARE(p.s.fake.beeps(), 0);
    // Busy no more, the panel says so: "Busy, please wait..." does not stay.
    QTRY_COMPARE(p.s.form.status(), after);
}

void TestDialHandOver::aDialStartedBeforeTheBoxOpensWins()
{
    Program p;
    QCOMPARE(p.handOver.handOver(Number), HandOverTarget::Answer::Taken);
    // A double-click on an entry comes in before the box could open.
    p.s.select(0);
    p.s.form.ListDoubleClicked();
    QVERIFY(p.waitUntilIdle());
    QVERIFY(p.boxes().isEmpty());
    QCOMPARE(p.dialed(), QStringList{QStringLiteral("Output=ATDT555-0101;<CR>")});
    // The number waits no more: the next hand-over is taken.
    QCOMPARE(p.handOver.handOver(Number), HandOverTarget::Answer::Taken);
    QVERIFY(p.waitUntilIdle());
    QCOMPARE(p.boxes(), QStringList{HandedBox + Number});
}

void TestDialHandOver::anEndedProgramTakesNothing()
{
    Program p;
    p.s.form.markEnded();
    QCOMPARE(p.handOver.handOver(Number), HandOverTarget::Answer::Busy);
    handlePendingEvents();
    QVERIFY(p.boxes().isEmpty());
}

QTEST_GUILESS_MAIN(TestDialHandOver)
#include "tst_dialhandover.moc"
