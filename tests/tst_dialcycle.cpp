#include "dialing/DialCycle.h"
#include "dialing/Line.h"
#include "DialWaits.h"
#include "FakeLine.h"
#include "StartedForm.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray QuickSettings = "[Tarnivel]\r\nDialWaitSecs=0\r\n";

// A started program with its dial cycle on a fake line whose hang-ups take a
// turn of the event loop, as a real line's do. The status panel's history is
// kept, and what the line was asked joins the doubles' log in order.
struct Dialer
{
    explicit Dialer(const QByteArray& directory = entryLine("Ann", "555-0101") +
                                                  entryLine("Bob", "555.0202"),
                    const QByteArray& settings = QuickSettings)
        : s(directory, settings), cycle(s.form, s.shell, line)
    {
        line.sharedLog = &s.fake.log;
        line.hangUpMs = 0;
        QObject::connect(&s.form, &MainForm::statusChanged,
                         [this](const QString& text) { statuses << text; });
    }
    // The far end takes each dial, delayMs after it has the number.
    void answerAfter(int delayMs, Line::Progress progress = Line::Progress::Accepted)
    {
        line.onDial = [this, delayMs, progress](const QString&) {
            QTimer::singleShot(delayMs, &line, [this, progress] { line.answer(progress); });
        };
    }
    bool waitUntilIdle(int timeoutMs = 5000) { return ::waitUntilIdle(s, cycle, timeoutMs); }
    bool hangUp() { return hangUpAndWait(cycle); }

    StartedForm s;
    FakeLine line;
    DialCycle cycle;
    // Tests that compare the whole list clear it after selecting an entry, so that it starts with
    // the dial itself.
    QStringList statuses;
};

// A line that sends each number in another form (as a phone is sent a
// number's international form), or as given where no form is set, and
// accepts the call at once.
struct ConvertingLine : FakeLine
{
    ConvertingLine() { answerAtDial = Progress::Accepted; }
};

// A line that places the call itself, as a phone does: no handset, a prompt
// of its own, and numbers with a pause refused. What the cycle asked of it is
// kept in order.
struct PlacingLine : FakeLine
{
    PlacingLine()
    {
        handset = false;
        prompt = QStringLiteral("Calling on Test phone");
        refusedPart = QStringLiteral(",");
        refusal = QStringLiteral("No pauses here.");
        answerAtDial = Progress::Accepted;
    }
};

} // namespace

// QTest can carry the two enums in data columns once the meta-type system knows them. The macro
// has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(CallRecord::Source)
Q_DECLARE_METATYPE(CallRecord::Outcome)

class TestDialCycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void completeDialShowsEveryStepInOrder();
    void abortDuringTheDialWaitOpensNothing();
    void abortDuringTheWaitRunsTheWholeHangup();
    void closeDuringADialEndsAfterTheHangup();
    void aModalWindowOpenedDuringTheWaitHoldsIt_data();
    void aModalWindowOpenedDuringTheWaitHoldsIt();
    void startingADialOrAHangupReturnsAtOnce_data();
    void startingADialOrAHangupReturnsAtOnce();
    void theWaitShowsWhatTheLineSays_data();
    void theWaitShowsWhatTheLineSays();
    void aLineThatCannotBeTakenIsReportedAndTheWindowRestored_data();
    void aLineThatCannotBeTakenIsReportedAndTheWindowRestored();
    void hangupBeforeAnyDialHangsUpTheConfiguredLine();
    void hangupOnALineThatCannotBeTaken_data();
    void hangupOnALineThatCannotBeTaken();
    void hangupWithARefusedLineGoesOn();
    void nextDialStartsWithoutTheWord();
    void secondRequestWhileBusyOnlySaysBusy();
    void dialWaitSetsTheTimer_data();
    void dialWaitSetsTheTimer();
    void aLineWithoutAHandsetStartsAtOnce_data();
    void aLineWithoutAHandsetStartsAtOnce();
    void anotherSelectionDuringTheDialWaitIsDialed();
    void manualDialCancelledDialsNothing();
    void manualDialOfBlanksSendsAnEmptyNumber();
    void manualDialEndsWithItsOwnStatus();
    void manualDialThatEndsEarlyLeavesNoMark();
    void eachDialThatReachesTheLineIsRecorded_data();
    void eachDialThatReachesTheLineIsRecorded();
    void aRedialSendsWhatTheFirstDialSent();
    void aCallIsKeptUnderTheNumberTheLineSent_data();
    void aCallIsKeptUnderTheNumberTheLineSent();
};

void TestDialCycle::completeDialShowsEveryStepInOrder()
{
    Dialer d;
    d.answerAfter(50);
    d.s.select(0);
    d.statuses.clear();
    d.s.form.ListKeyPressed(13);
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.statuses, (QStringList{"Lift telephone handset", "Dialing number",
                                      "Waiting for test line", "555-0101"}));
    QCOMPARE(d.line.log,
             (QStringList{"check 555-0101", "open", "dial 555-0101", "hang up", "hung up"}));
    QVERIFY(!d.cycle.AbortRequested());
    QCOMPARE(d.s.fake.beeps(), 0);
}

void TestDialCycle::abortDuringTheDialWaitOpensNothing()
{
    Dialer d(entryLine("Ann", "555-0101"), "[Tarnivel]\r\nDialWaitSecs=1\r\n");
    d.s.select(0);
    d.statuses.clear();
    QElapsedTimer clock;
    clock.start();
    d.s.form.ListDoubleClicked();
    d.s.form.cmdAbort_Click();
    QCOMPARE(d.s.form.status(), QStringLiteral("Lift telephone handset"));
    QVERIFY(d.waitUntilIdle());
    QVERIFY(clock.elapsed() >= 950); // the dial wait still runs its full time
    QCOMPARE(d.line.log, QStringList{QStringLiteral("check 555-0101")});
    QVERIFY(!d.line.taken());
    QCOMPARE(d.statuses, (QStringList{"Lift telephone handset", "555-0101"}));
    QVERIFY(!d.cycle.AbortRequested());
}

void TestDialCycle::abortDuringTheWaitRunsTheWholeHangup()
{
    Dialer d;
    d.s.select(0);
    d.line.onDial = [&d](const QString&) {
        QTimer::singleShot(50, &d.s.form, &MainForm::cmdAbort_Click);
    };
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    const QStringList tail = d.line.log.mid(d.line.log.indexOf(QStringLiteral("dial 555-0101")));
    QCOMPARE(tail, (QStringList{"dial 555-0101", "abort", "hang up", "hung up"}));
    QCOMPARE(d.s.form.status(), QStringLiteral("555-0101"));
    QCOMPARE(d.s.form.progressText(), QStringLiteral("Waiting for test line"));
}

void TestDialCycle::closeDuringADialEndsAfterTheHangup()
{
    Dialer d;
    // The second close comes while the line hangs up.
    d.line.hangUpMs = 100;
    d.s.select(0);
    d.line.onDial = [&d](const QString&) {
        QTimer::singleShot(30, &d.line, [&d] { d.s.shell.CloseRequest(Shell::WindowClose); });
        QTimer::singleShot(60, &d.line, [&d] { d.s.shell.CloseRequest(Shell::WindowClose); });
    };
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    const QStringList& log = d.s.fake.log;
    const QString busy =
        QStringLiteral("message|Tarnivel Pro97|Program will exit after modem hangup.|information");
    QCOMPARE(log.count(busy), 2);
    QVERIFY(d.statuses.contains(QStringLiteral("Busy, please wait...")));
    QCOMPARE(d.s.fake.endCount, 1);
    QVERIFY(log.indexOf(QStringLiteral("end")) > log.indexOf(QStringLiteral("line hung up")));
    QVERIFY(log.indexOf(QStringLiteral("line hung up")) > log.lastIndexOf(busy));
}

void TestDialCycle::aModalWindowOpenedDuringTheWaitHoldsIt_data()
{
    QTest::addColumn<bool>("upBefore");
    QTest::addColumn<bool>("held");
    QTest::newRow("a box opened during the wait holds it") << false << true;
    QTest::newRow("a box up before the wait began holds nothing") << true << false;
}

// The wait for the line's answer, and the end that an exit asked for meanwhile
// brings, stand still while a modal window that came up during the wait is
// open ("Program will exit after modem hangup." among them), and go on once
// it closes.
void TestDialCycle::aModalWindowOpenedDuringTheWaitHoldsIt()
{
    QFETCH(bool, upBefore);
    QFETCH(bool, held);
    Dialer d;
    int box = 0;
    const void* modal = upBefore ? &box : nullptr;
    d.cycle.setModalProbe([&modal] { return modal; });
    d.s.select(0);
    d.line.onDial = [&d, &modal, &box, upBefore](const QString&) {
        // The user closes the window while the line dials: the message box
        // comes up, and the line's answer arrives while it is open.
        QTimer::singleShot(10, &d.line, [&d, &modal, &box, upBefore] {
            if (!upBefore)
                modal = &box;
            d.s.shell.CloseRequest(Shell::WindowClose);
        });
        QTimer::singleShot(30, &d.line, [&d] { d.line.answer(Line::Progress::Accepted); });
    };
    d.s.form.ListDoubleClicked();
    const QString hangUp = QStringLiteral("line hang up");
    if (held) {
        QTest::qWait(400);
        QVERIFY(d.s.form.dial().DialInProgress());
        QVERIFY(!d.s.fake.log.contains(hangUp));
        QCOMPARE(d.s.fake.endCount, 0);
        modal = nullptr; // the user has pressed OK
    }
    QVERIFY(d.waitUntilIdle());
    QVERIFY(d.s.fake.log.contains(hangUp));
    QCOMPARE(d.s.fake.endCount, 1);
}

void TestDialCycle::startingADialOrAHangupReturnsAtOnce_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a dial the line never answers") << "dial";
    QTest::newRow("Hangup Modem") << "hang up";
}

// The window's handlers are never held by the line: the dial and the hang-up
// go on from the line's signals, after the call that started them returned.
void TestDialCycle::startingADialOrAHangupReturnsAtOnce()
{
    QFETCH(QString, what);
    if (what == u"dial") {
        StartedForm s(entryLine("Ann", "555-0101"), "[Tarnivel]\r\nDialWaitSecs=0\r\n");
        FakeLine line;
        DialCycle cycle(s.form, s.shell, line);
        QSignalSpy finished(&cycle, &DialCycle::finished);
        // Ends a wait that would hold the caller, so that it still returns.
        QTimer::singleShot(1000, &s.form, &MainForm::cmdAbort_Click);
        s.select(0);
        s.form.ListDoubleClicked();
        cycle.TimerDial_Timer();
        QCOMPARE(line.log, (QStringList{"check 555-0101", "open", "dial 555-0101"}));
        QVERIFY(cycle.DialInProgress());
        QCOMPARE(s.form.status(), QStringLiteral("Waiting for test line"));
        QCOMPARE(finished.size(), 0);
        s.form.cmdAbort_Click();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(line.log.last(), QStringLiteral("hang up"));
    } else {
        Dialer d;
        QSignalSpy over(&d.cycle, &DialCycle::finished);
        d.cycle.HangupModem();
        QVERIFY(!d.line.log.contains(QStringLiteral("hung up")));
        QVERIFY(d.cycle.DialInProgress());
        QVERIFY(over.wait(5000));
        QCOMPARE(d.line.log.count(QStringLiteral("hang up")), 1);
        QVERIFY(!d.cycle.DialInProgress());
    }
}

void TestDialCycle::theWaitShowsWhatTheLineSays_data()
{
    QTest::addColumn<QString>("word");      // the line's final word on the call, if any
    QTest::addColumn<QString>("then");      // how the call ends after it
    QTest::addColumn<QStringList>("shown"); // from the request on
    QTest::addColumn<bool>("stillWaiting"); // once the word was said
    QTest::newRow("accepted with the number")
        << ""
        << "at once" << QStringList{"Lift telephone handset", "Dialing number", "555-0101"}
        << false;
    QTest::newRow("a final word, then Abort")
        << "BUSY"
        << "abort"
        << QStringList{"Lift telephone handset", "Dialing number", "Waiting for test line",
                       "Line: BUSY", "555-0101"}
        << true;
    QTest::newRow("a final word, then accepted")
        << "NO DIALTONE"
        << "accepted"
        << QStringList{"Lift telephone handset", "Dialing number", "Waiting for test line",
                       "Line: NO DIALTONE", "555-0101"}
        << true;
}

// A call the line takes with its number skips the waiting text; a final word
// the line says shows until the end, and the wait goes on past it until the
// user aborts or the line takes the call. The word is kept for the call's end.
void TestDialCycle::theWaitShowsWhatTheLineSays()
{
    QFETCH(QString, word);
    QFETCH(QString, then);
    QFETCH(QStringList, shown);
    QFETCH(bool, stillWaiting);
    Dialer d;
    bool waitingAfterTheWord = false;
    if (then == u"at once")
        d.line.answerAtDial = Line::Progress::Accepted;
    d.line.onDial = [&d, word, then, &waitingAfterTheWord](const QString&) {
        if (word.isEmpty())
            return;
        QTimer::singleShot(0, &d.line, [&d, word, then, &waitingAfterTheWord] {
            d.line.word = word;
            d.line.answer(Line::Progress::Waiting);
            QTimer::singleShot(50, &d.line, [&d, then, &waitingAfterTheWord] {
                waitingAfterTheWord = d.s.form.dial().DialInProgress() &&
                                      !d.line.log.contains(QStringLiteral("hang up"));
                if (then == u"abort")
                    d.s.form.cmdAbort_Click();
                else
                    d.line.answer(Line::Progress::Accepted);
            });
        });
    };
    QString wordAtTheEnd;
    QObject::connect(&d.cycle, &DialCycle::dialInProgressChanged, [&d, &wordAtTheEnd](bool on) {
        if (!on)
            wordAtTheEnd = d.cycle.LastFinalWord();
    });
    d.s.select(0);
    d.statuses.clear();
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.statuses, shown);
    QCOMPARE(waitingAfterTheWord, stillWaiting);
    QCOMPARE(d.line.log.count(QStringLiteral("hang up")), 1);
    QCOMPARE(d.s.form.progressText(), QStringLiteral("Waiting for test line"));
    QCOMPARE(wordAtTheEnd, word);
    QCOMPARE(d.cycle.LastFinalWord(), word);
}

void TestDialCycle::aLineThatCannotBeTakenIsReportedAndTheWindowRestored_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("finalStatus");
    QTest::newRow("refused outright") << int(LineFailure::Kind::Refused) << "Error";
    QTest::newRow("cannot be reached") << int(LineFailure::Kind::Unavailable) << "555-0101";
}

// The line's own message is shown; the window comes back from Minimize on Use.
void TestDialCycle::aLineThatCannotBeTakenIsReportedAndTheWindowRestored()
{
    QFETCH(int, kind);
    QFETCH(QString, finalStatus);
    Dialer d(entryLine("Ann", "555-0101"), "[Tarnivel]\r\nDialWaitSecs=0\r\nMinimizeOnUse=-1\r\n");
    d.line.openFailure = LineFailure{LineFailure::Kind(kind), QStringLiteral("Not today.")};
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.s.view.minimized);
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.s.fake.messages(),
             QStringList{QStringLiteral("Tarnivel Pro97|Not today.|exclamation")});
    QVERIFY(d.statuses.contains(QStringLiteral("Error")));
    QCOMPARE(d.s.form.status(), finalStatus);
    QVERIFY(!d.s.view.minimized);
    QCOMPARE(d.line.log, (QStringList{"check 555-0101", "open"}));
    QVERIFY(d.line.dialed.isEmpty());
}

// Hangup Modem outside a dial points the line at the one the settings name
// and hangs it up; the next dial request clears its abort.
void TestDialCycle::hangupBeforeAnyDialHangsUpTheConfiguredLine()
{
    Dialer d;
    d.s.select(0); // the status panel shows the number
    d.statuses.clear();
    QVERIFY(d.hangUp());
    QCOMPARE(d.line.log, (QStringList{"select", "open for hang-up", "hang up", "hung up"}));
    QCOMPARE(d.statuses, QStringList{"Select directory entry"});
    QVERIFY(!d.s.form.dial().DialInProgress());
    QVERIFY(d.cycle.AbortRequested()); // cleared by the next dial request
}

void TestDialCycle::hangupOnALineThatCannotBeTaken_data()
{
    QTest::addColumn<bool>("numberSelected");
    QTest::addColumn<QString>("finalStatus");
    QTest::newRow("with a number") << true << QStringLiteral("555-0101");
    QTest::newRow("no number ever selected") << false << QStringLiteral("Error");
}

// Hangup Modem on a line that cannot be taken says the line's message, for
// information, and sends nothing.
void TestDialCycle::hangupOnALineThatCannotBeTaken()
{
    QFETCH(bool, numberSelected);
    QFETCH(QString, finalStatus);
    Dialer d(entryLine("Ann", "555-0101"));
    if (numberSelected)
        d.s.select(0);
    d.line.hangUpOpenFailure =
        LineFailure{LineFailure::Kind::Unavailable, QStringLiteral("Not today.")};
    QVERIFY(d.hangUp());
    QCOMPARE(d.s.fake.messages(),
             QStringList{QStringLiteral("Tarnivel Pro97|Not today.|information")});
    QVERIFY(d.statuses.contains(QStringLiteral("Error")));
    QCOMPARE(d.s.form.status(), finalStatus);
    QVERIFY(!d.s.form.dial().DialInProgress());
    QCOMPARE(d.line.log, (QStringList{"select", "open for hang-up"}));
}

// Where the settings name a line that is refused, Hangup Modem says so and
// still hangs up the line it had.
void TestDialCycle::hangupWithARefusedLineGoesOn()
{
    Dialer d(entryLine("Ann", "1"));
    d.line.selectFailure = LineFailure{LineFailure::Kind::Refused, QStringLiteral("Not that one.")};
    QVERIFY(d.hangUp());
    QCOMPARE(d.s.fake.messages(),
             QStringList{QStringLiteral("Tarnivel Pro        |Not that one.|exclamation")});
    QCOMPARE(d.line.log, (QStringList{"select", "open for hang-up", "hang up", "hung up"}));
    QCOMPARE(d.s.form.status(), QStringLiteral("Select directory entry"));
}

void TestDialCycle::nextDialStartsWithoutTheWord()
{
    Dialer d;
    d.line.onDial = [&d](const QString&) {
        QTimer::singleShot(0, &d.line, [&d] {
            d.line.word = QStringLiteral("BUSY");
            d.line.answer(Line::Progress::Waiting);
            QTimer::singleShot(0, &d.s.form, &MainForm::cmdAbort_Click);
        });
    };
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.cycle.LastFinalWord(), QStringLiteral("BUSY"));

    // The line starts each dial without a word.
    d.line.word.clear();
    d.answerAfter(50);
    d.statuses.clear();
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.statuses, (QStringList{"Lift telephone handset", "Dialing number",
                                      "Waiting for test line", "555-0101"}));
    QVERIFY(d.cycle.LastFinalWord().isEmpty());
}

void TestDialCycle::secondRequestWhileBusyOnlySaysBusy()
{
    Dialer d(entryLine("Ann", "555-0101"), "[Tarnivel]\r\nDialWaitSecs=1\r\n");
    d.answerAfter(10);
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    d.s.form.ListDoubleClicked();
    QCOMPARE(d.s.form.status(), QStringLiteral("Busy, please wait..."));
    d.s.form.cmdDial_Click();
    QCOMPARE(d.s.fake.beeps(), 0);
    d.s.form.cmdConfig_Click();
    QCOMPARE(d.s.fake.beeps(), 1);
    QVERIFY(!d.s.view.log.contains(QStringLiteral("popup")));
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.line.dialed.size(), 1);
}

void TestDialCycle::dialWaitSetsTheTimer_data()
{
    QTest::addColumn<QByteArray>("wait");
    QTest::addColumn<int>("interval");
    QTest::newRow("0 is 100 ms") << QByteArray("0") << 100;
    QTest::newRow("9 is 9 s") << QByteArray("9") << 9000;
    // An empty value stands for settings without the DialWaitSecs line, which is how the default
    // is reached.
    QTest::newRow("default 3 s") << QByteArray() << 3000;
}

void TestDialCycle::dialWaitSetsTheTimer()
{
    QFETCH(QByteArray, wait);
    QFETCH(int, interval);
    Dialer d(entryLine("Ann", "1"), wait.isEmpty() ? QByteArray("[Tarnivel]\r\n")
                                                   : "[Tarnivel]\r\nDialWaitSecs=" + wait + "\r\n");
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QCOMPARE(d.cycle.TimerDial().interval(), interval);
    QVERIFY(d.cycle.TimerDial().isActive());
    // The interval is all that matters here; stopping the timer saves waiting up to 9 seconds and
    // keeps the dial from starting.
    d.cycle.TimerDial().stop();
}

void TestDialCycle::aLineWithoutAHandsetStartsAtOnce_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("asked");    // of the line, in order
    QTest::addColumn<QStringList>("statuses"); // from the request on
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("a number it takes: dialed at once, with its prompt")
        << "555-0101" << QStringList{"check 555-0101", "open", "dial 555-0101", "hang up"}
        << QStringList{"Calling on Test phone", "555-0101"} << QStringList();
    QTest::newRow("a number it refuses: refused before the line is taken")
        << "555-0101,42" << QStringList{"check 555-0101,42"} << QStringList{"Error", "555-0101,42"}
        << QStringList{"Tarnivel Pro97|No pauses here.|exclamation"};
}

// However long the dial wait, a line that places the call itself starts at
// once, saying its own prompt; a number it cannot dial is refused before it
// is taken or waited for, and nothing is recorded.
void TestDialCycle::aLineWithoutAHandsetStartsAtOnce()
{
    QFETCH(QString, number);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, messages);
    StartedForm s(entryLine("Ann", number.toLatin1().constData()),
                  "[Tarnivel]\r\nDialWaitSecs=9\r\n");
    PlacingLine line;
    DialCycle cycle(s.form, s.shell, line);
    QList<CallRecord> recorded;
    cycle.setCallRecorder([&recorded](const CallRecord& call) { recorded << call; });
    QStringList shown;
    QObject::connect(&s.form, &MainForm::statusChanged,
                     [&shown](const QString& text) { shown << text; });
    s.select(0);
    shown.clear();
    s.form.ListDoubleClicked();
    QCOMPARE(cycle.TimerDial().isActive(), messages.isEmpty());
    if (cycle.TimerDial().isActive())
        QCOMPARE(cycle.TimerDial().interval(), 0);
    QTRY_VERIFY(!cycle.DialInProgress() && !cycle.TimerDial().isActive());
    QCOMPARE(line.log, asked);
    QCOMPARE(shown, statuses);
    QCOMPARE(s.fake.messages(), messages);
    QCOMPARE(recorded.size(), messages.isEmpty() ? 1 : 0);
}

void TestDialCycle::anotherSelectionDuringTheDialWaitIsDialed()
{
    Dialer d;
    d.answerAfter(0);
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    d.s.select(1);
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.line.dialed, QStringList{QStringLiteral("555.0202")});
}

void TestDialCycle::manualDialCancelledDialsNothing()
{
    Dialer d;
    d.cycle.setLastManualNumber(QStringLiteral("555"));
    // No answer has been given to the double, which then acts as if the box were cancelled. The
    // log entry holds the prompt, the title and, last, the number offered.
    d.cycle.ManualDial();
    QCOMPARE(d.s.fake.log,
             QStringList{QStringLiteral("input|1.  Enter telephone number.\r\n2.  Click OK button "
                                        "to dial.|Dial Number Manually    |555")});
    // Cancelling also forgets the earlier number, so the next box offers nothing instead of 555.
    QVERIFY(d.cycle.LastManualNumber().isEmpty());
    QVERIFY(!d.s.form.dial().DialInProgress());
    d.cycle.ManualDial();
    QVERIFY(d.s.fake.log.last().endsWith(u'|')); // the next default is empty
}

void TestDialCycle::manualDialOfBlanksSendsAnEmptyNumber()
{
    Dialer d;
    d.answerAfter(0);
    d.s.fake.inputAnswers = {QStringLiteral("   ")};
    d.cycle.ManualDial();
    QVERIFY(d.s.form.dial().DialInProgress());
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.line.dialed, QStringList{QString()});
    QCOMPARE(d.cycle.LastManualNumber(), QStringLiteral("   "));
}

void TestDialCycle::manualDialEndsWithItsOwnStatus()
{
    Dialer d;
    d.answerAfter(0);
    d.s.select(0);
    d.s.fake.inputAnswers = {QStringLiteral(" 9,555.0148 ")};
    d.cycle.ManualDial();
    QCOMPARE(d.s.form.SSList1().selectedIndex(), -1);
    QVERIFY(d.s.view.log.contains(QStringLiteral("focusCancel")));
    QCOMPARE(d.s.form.dial().CurrentNumber(), QStringLiteral("9,555.0148"));
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.line.dialed, QStringList{QStringLiteral("9,555.0148")});
    QCOMPARE(d.s.form.status(), QStringLiteral("End manual dialing"));
    QVERIFY(!d.cycle.ManualDialPending());
    // The next input box offers the answer exactly as typed.
    d.cycle.ManualDial();
    QVERIFY(d.s.fake.log.last().endsWith(QStringLiteral("| 9,555.0148 ")));
}

void TestDialCycle::manualDialThatEndsEarlyLeavesNoMark()
{
    Dialer d;
    d.line.openFailure = LineFailure{LineFailure::Kind::Unavailable, QStringLiteral("Away.")};
    d.s.fake.inputAnswers = {QStringLiteral("555")};
    d.cycle.ManualDial();
    QVERIFY(d.waitUntilIdle());
    QVERIFY(!d.cycle.ManualDialPending());
    // A dial from the list then ends with its number.
    d.line.openFailure.reset();
    d.answerAfter(0);
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.s.form.status(), QStringLiteral("555-0101"));
}

// How each dial that reaches the line is told to the log: where it came from,
// the name and number, the line, and how it ended. A dial aborted before it
// reaches the line is no call.
void TestDialCycle::eachDialThatReachesTheLineIsRecorded_data()
{
    QTest::addColumn<QString>("how");  // how the dial is asked for and ended
    QTest::addColumn<QString>("line"); // what the line answers the dial with
    QTest::addColumn<CallRecord::Source>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<CallRecord::Outcome>("outcome");
    QTest::addColumn<QString>("detail");
    using S = CallRecord::Source;
    using O = CallRecord::Outcome;
    QTest::newRow("an entry, OK") << "list"
                                  << "OK" << S::Directory << "Ann"
                                  << "555-0101" << O::Dialed << "";
    QTest::newRow("an entry, BUSY, then Abort") << "list, abort"
                                                << "BUSY" << S::Directory << "Ann"
                                                << "555-0101" << O::Aborted << "BUSY";
    QTest::newRow("an entry, no answer, Abort") << "list, abort"
                                                << "" << S::Directory << "Ann"
                                                << "555-0101" << O::Aborted << "";
    QTest::newRow("an entry, NO DIALTONE, then the window closed")
        << "list, close"
        << "NO DIALTONE" << S::Directory << "Ann"
        << "555-0101" << O::Ended << "NO DIALTONE";
    QTest::newRow("Manual Dial") << "manual"
                                 << "OK" << S::ManualDial << ""
                                 << "9,555.0148" << O::Dialed << "";
    QTest::newRow("a link") << "link"
                            << "OK" << S::Link << ""
                            << "+1 212 555 0150" << O::Dialed << "";
    QTest::newRow("a line that cannot be reached")
        << "list, absent"
        << "" << S::Directory << "Ann"
        << "555-0101" << O::NotOpened << "The test line is away.";
}

void TestDialCycle::eachDialThatReachesTheLineIsRecorded()
{
    QFETCH(QString, how);
    QFETCH(QString, line);
    QFETCH(CallRecord::Source, source);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(CallRecord::Outcome, outcome);
    QFETCH(QString, detail);
    Dialer d;
    QList<CallRecord> calls;
    d.cycle.setCallRecorder([&calls](const CallRecord& call) { calls << call; });
    if (how.endsWith(u"absent"))
        d.line.openFailure = LineFailure{LineFailure::Kind::Unavailable, detail};
    d.line.onDial = [&d, line, how](const QString&) {
        if (line == u"OK") {
            d.line.answer(Line::Progress::Accepted);
        } else if (!line.isEmpty()) {
            d.line.word = line;
            d.line.answer(Line::Progress::Waiting);
        }
        if (how.endsWith(u"abort"))
            QTimer::singleShot(50, &d.s.form, &MainForm::cmdAbort_Click);
        if (how.endsWith(u"close"))
            QTimer::singleShot(50, &d.line, [&d] { d.s.shell.CloseRequest(Shell::WindowClose); });
    };

    // A dial aborted in its wait, before the line, is no call.
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    d.s.form.cmdAbort_Click();
    QVERIFY(d.waitUntilIdle());
    QVERIFY(calls.isEmpty());

    const QDateTime before = QDateTime::currentDateTime();
    if (how.startsWith(u"list")) {
        d.s.form.ListDoubleClicked();
    } else if (how == u"manual") {
        d.s.fake.inputAnswers = {number};
        d.cycle.ManualDial();
    } else {
        d.s.fake.inputAnswers = {number};
        d.cycle.ManualDialHandedOver(number);
    }
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(calls.size(), 1);
    const CallRecord& call = calls.first();
    QCOMPARE(call.source, source);
    QCOMPARE(call.name, name);
    QCOMPARE(call.number, number);
    QCOMPARE(call.line, QStringLiteral("Test line"));
    QCOMPARE(call.outcome, outcome);
    QCOMPARE(call.detail, detail);
    QVERIFY(call.time >= before.addSecs(-1) && call.time <= QDateTime::currentDateTime());
}

// A redial of a recorded call sends the line what the first dial sent, and
// is recorded as a redial of the same name and number.
void TestDialCycle::aRedialSendsWhatTheFirstDialSent()
{
    Dialer d;
    d.answerAfter(0);
    QList<CallRecord> calls;
    d.cycle.setCallRecorder([&calls](const CallRecord& call) { calls << call; });
    d.s.select(1);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(calls.size(), 1);
    d.s.select(0);
    QVERIFY(d.cycle.Redial(calls.first()));
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.line.dialed, (QStringList{"555.0202", "555.0202"}));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1].source, CallRecord::Source::Redial);
    QCOMPARE(calls[1].name, "Bob");
    QCOMPARE(calls[1].number, "555.0202");
    QCOMPARE(d.s.form.SSList1().selectedIndex(), -1);
    QCOMPARE(d.s.form.status(), QStringLiteral("555.0202"));

    // While a dial runs, a redial is only busy.
    d.line.onDial = {};
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(!d.cycle.Redial(calls.first()));
    QCOMPARE(d.s.form.status(), QStringLiteral("Busy, please wait..."));
    d.s.form.cmdAbort_Click();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(calls.size(), 2);
    QCOMPARE(d.line.dialed.size(), 2);
}

void TestDialCycle::aCallIsKeptUnderTheNumberTheLineSent_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("sendsAs"); // the line's form of the number; empty: as given
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("kept");
    QTest::newRow("an entry, sent in another form") << "list"
                                                    << "+12125550150"
                                                    << "(212) 555-0150"
                                                    << "+12125550150";
    QTest::newRow("Manual Dial, sent in another form") << "manual"
                                                       << "+12125550150"
                                                       << "1-212-555-0150"
                                                       << "+12125550150";
    QTest::newRow("a link, sent in another form") << "link"
                                                  << "+12125550150"
                                                  << "212.555.0150"
                                                  << "+12125550150";
    QTest::newRow("a line that sends the number as given")
        << "manual" << QString() << "1-212-555-0150"
        << "1-212-555-0150";
}

// The recent call is kept under the number the line was sent, where the line
// sends another form of it, so that its redial sends the same number again.
void TestDialCycle::aCallIsKeptUnderTheNumberTheLineSent()
{
    QFETCH(QString, how);
    QFETCH(QString, sendsAs);
    QFETCH(QString, given);
    QFETCH(QString, kept);
    StartedForm s(entryLine("Ann", "(212) 555-0150"), QuickSettings);
    ConvertingLine line;
    line.sendsAs = sendsAs;
    DialCycle cycle(s.form, s.shell, line);
    QList<CallRecord> calls;
    cycle.setCallRecorder([&calls](const CallRecord& call) { calls << call; });
    const auto waitUntilIdle = [&cycle] {
        QElapsedTimer clock;
        clock.start();
        while ((cycle.DialInProgress() || cycle.TimerDial().isActive()) && clock.elapsed() < 5000)
            QTest::qWait(10);
        return !cycle.DialInProgress();
    };

    if (how == u"list") {
        s.select(0);
        s.form.ListDoubleClicked();
    } else if (how == u"manual") {
        s.fake.inputAnswers = {given};
        cycle.ManualDial();
    } else {
        s.fake.inputAnswers = {given};
        cycle.ManualDialHandedOver(given);
    }
    QVERIFY(waitUntilIdle());
    QCOMPARE(line.dialed, QStringList{given});
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().number, kept);
    QCOMPARE(calls.first().outcome, CallRecord::Outcome::Dialed);

    QVERIFY(cycle.Redial(calls.first()));
    QVERIFY(waitUntilIdle());
    QCOMPARE(line.dialed, (QStringList{given, kept}));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.last().number, kept);
}

// No window system is needed: this main creates a QCoreApplication, whose event loop is enough for
// the timers and the nested waits.
QTEST_GUILESS_MAIN(TestDialCycle)
#include "tst_dialcycle.moc"
