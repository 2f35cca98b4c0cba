/*
 * Tests the modem line and the dial cycle above it, from the dial command to the closing of the
 * port after the hang-up. OnPty drives the serial port class through a pseudo-terminal, so bytes
 * and their times are seen where a modem would receive them. ModemDialer puts the whole cycle on a
 * serial double, which logs the port's steps and lets a test answer through the onOutput and
 * onInput hooks. Hang-ups run in the event loop: a test sets its hooks and spies first, starts the
 * step, then waits for a signal or for the cycle to be idle before it compares.
 */
#include "dialing/DialCycle.h"
#include "dialing/ModemLine.h"
#include "DialWaits.h"
#include "platform/SerialPortComm.h"
#include "Pty.h"
#include "StartedForm.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A modem line on a pseudo-terminal that plays the modem.
struct OnPty
{
    explicit OnPty(const QByteArray& settings = "[Tarnivel]\r\nPause3=150\r\nPause4=100\r\n")
        : s({}, settings), line(s.lineContext, comm)
    {
        // The variable can be set only once pty has a name. By then comm is already built, so it
        // must not settle on a device before the port is opened.
        qputenv("TARNIVEL_COM1", pty.slave().toLocal8Bit());
    }
    Pty pty;
    StartedForm s;
    SerialPortComm comm;
    ModemLine line;
};

// Pause3 lies between "+++" and "ATH", Pause4 between "ATH" and the closing of the port. The test
// of a complete dial compares its times with these 40 and 20 ms, so a change here has to be made
// there too.
const QByteArray QuickSettings = "[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=40\r\nPause4=20\r\n";

// A started program with its dial cycle on a modem line over the serial
// double, for the cycle and the modem together. The status panel's history
// and the order of everything the doubles saw are kept.
struct ModemDialer
{
    explicit ModemDialer(const QByteArray& directory = entryLine("Ann", "555-0101") +
                                                       entryLine("Bob", "555.0202"),
                         const QByteArray& settings = QuickSettings)
        : s(directory, settings), line(s.lineContext, s.fake.comm), cycle(s.form, s.shell, line)
    {
        // The port's own device, not the pseudo-terminal an earlier case named.
        qunsetenv("TARNIVEL_COM1");
        // With a shared log the port's steps also land in the form's log, there with "comm " in
        // front, so their order against other events can be compared. The port's own log keeps
        // them without the prefix.
        s.fake.comm.sharedLog = &s.fake.log;
        QObject::connect(&s.form, &MainForm::statusChanged,
                         [this](const QString& text) { statuses << text; });
    }
    FakeComm& comm() { return s.fake.comm; }
    // The modem echoes the dial command and, delayMs later, answers "OK".
    void answerOkAfter(int delayMs)
    {
        // This takes the place of an earlier onOutput hook. The echo is fed inside the write
        // itself and holds no OK; the OK comes from the event loop even with a delay of 0. The
        // writes of the hang-up get no answer. The timer belongs to the port, so it cannot fire
        // after the port is gone.
        comm().onOutput = [this, delayMs](const QByteArray& data) {
            if (!data.startsWith("ATD"))
                return;
            comm().feed(data);
            QTimer::singleShot(delayMs, &comm(), [this] { comm().feed("\r\nOK\r\n"); });
        };
    }
    // The leading :: is needed: without it the name would find this member and not the free
    // function.
    bool waitUntilIdle(int timeoutMs = 5000) { return ::waitUntilIdle(s, cycle, timeoutMs); }
    bool hangUp() { return hangUpAndWait(cycle); }

    StartedForm s;
    ModemLine line;
    DialCycle cycle;
    QStringList statuses;
};

} // namespace

Q_DECLARE_METATYPE(CallRecord::Outcome)

class TestSerialLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs these slots in their order here, in one process, and takes a slot ending in _data
    // as the rows for its namesake. The environment outlives a test: OnPty leaves TARNIVEL_COM1
    // set, and ModemDialer removes it again.
    void dialCommandReachesTheModem_data();
    void dialCommandReachesTheModem();
    void hangupFollowsWithItsPauses();
    void endingKeepsTheEscapesGuardTime();
    void okSplitOverTwoReadsIsFound();
    void noiseKeepsTheReplyBounded();
    void finalWordsAreTakenFromWholeLines_data();
    void finalWordsAreTakenFromWholeLines();
    void aFloodWithoutLineEndsKeepsTheLineBounded();
    void absentOrRefusedPortsAreTold();
    void vanishedDeviceIsLetGo();
    void pauseEndsAfterItsLength_data();
    void pauseEndsAfterItsLength();
    // The dial cycle and the modem together, end to end.
    void onTheModemACompleteDialSendsEachStepInOrder();
    void onTheModemAnAbortDuringTheWaitRunsTheWholeHangup();
    void onTheModemHangupModemReturnsAtOnce();
    void onTheModemABoxOpenedDuringTheHangupHoldsItsNextStep();
    void onTheModemACallIsRecordedUnderItsPort_data();
    void onTheModemACallIsRecordedUnderItsPort();
    void onTheModemOkInTheFirstPassSkipsTheWaitingText();
    void onTheModemOkSplitOverTwoReadsCounts();
    void onTheModemSmallLettersNeverCount();
    void onTheModemAnEndDuringTheHangupKeepsOnlyTheGuardTimes();
    void onTheModemItsFinalWordShowsWhileTheWaitGoesOn_data();
    void onTheModemItsFinalWordShowsWhileTheWaitGoesOn();
    void onTheModemOkAfterAFinalWordStillEndsTheDial();
    void onTheModemPortErrorsAreReportedAndTheWindowRestored_data();
    void onTheModemPortErrorsAreReportedAndTheWindowRestored();
    void onTheModemHangupBeforeAnyDialUsesTheControlsOwnSettings();
    void onTheModemHangupOnAnAbsentPort_data();
    void onTheModemHangupOnAnAbsentPort();
    void onTheModemHangupWithARefusedNumberGoesOn();
};

void TestSerialLine::dialCommandReachesTheModem_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("worked example")
        << QStringLiteral("9,555.0148")
        << QByteArray::fromHex("41 54 44 54 39 2C 35 35 35 30 31 34 38 3B 0D");
    QTest::newRow("only the dot goes")
        << QStringLiteral("(555) 010.4477") << QByteArray("ATDT(555) 0104477;\r");
    QTest::newRow("empty number") << QString() << QByteArray("ATDT;\r");
    // Only the first hundred dots are taken out: of 102 dots two are left, which gives 1..2.
    QTest::newRow("dots after the hundredth stay")
        << QStringLiteral("1") + QString(102, u'.') + QStringLiteral("2")
        << QByteArray("ATDT1..2;\r");
    QTest::newRow("letters go as typed")
        << QStringLiteral("1-800-FLOWERS") << QByteArray("ATDT1-800-FLOWERS;\r");
}

void TestSerialLine::dialCommandReachesTheModem()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, bytes);
    OnPty l;
    QCOMPARE(l.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    QCOMPARE(l.comm.settings(), QStringLiteral("300,N,8,1"));
    l.line.SendDialCommand(number);
    QTRY_COMPARE(l.pty.received, bytes);
    l.comm.setPortOpen(false, nullptr);
}

void TestSerialLine::hangupFollowsWithItsPauses()
{
    OnPty l;
    QCOMPARE(l.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    l.line.SendDialCommand(QStringLiteral("5550123"));
    QSignalSpy hungUp(&l.line, &Line::hungUp);
    l.line.HangUpModem();
    // HangUpModem works on after it returns; hungUp marks the end, and by then the port is closed.
    // The spy is made before the call so that the signal cannot be missed.
    QTRY_COMPARE(hungUp.size(), 1);
    QVERIFY(!l.comm.portOpen());
    QCOMPARE(l.s.form.status(), QStringLiteral("Hanging up modem"));
    QTRY_COMPARE(l.pty.received, QByteArray("ATDT5550123;\r+++ATH\r"));
    const qint64 escape = l.pty.timeOf("+++");
    const qint64 hangup = l.pty.timeOf("ATH\r");
    QVERIFY2(hangup - escape >= 140, qPrintable(QString::number(hangup - escape)));
}

void TestSerialLine::endingKeepsTheEscapesGuardTime()
{
    // Told to end during the wait for OK (a termination signal, the session
    // ending): the hang-up is fast but keeps silence around "+++".
    OnPty l;
    QCOMPARE(l.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    l.line.SendDialCommand(QStringLiteral("5550123"));
    QTRY_COMPARE(l.pty.received, QByteArray("ATDT5550123;\r"));
    l.s.form.markEnded();
    QSignalSpy hungUp(&l.line, &Line::hungUp);
    l.line.HangUpModem();
    QTRY_COMPARE(hungUp.size(), 1);
    QVERIFY(!l.comm.portOpen());
    QTRY_COMPARE(l.pty.received, QByteArray("ATDT5550123;\r+++ATH\r"));
    const qint64 dial = l.pty.timeOf("ATDT5550123;\r");
    const qint64 escape = l.pty.timeOf("+++");
    const qint64 hangup = l.pty.timeOf("ATH\r");
    // Pause3 is 150 ms here, so a full second between escape and hang-up cannot come from the
    // settings: the ending itself brings the longer guard time. A modem takes "+++" as an escape
    // only with silence on both sides; otherwise it would pass ATH on as data and stay connected.
    QVERIFY2(escape - dial >= 1000, qPrintable(QString::number(escape - dial)));
    QVERIFY2(hangup - escape >= 1000, qPrintable(QString::number(hangup - escape)));
}

void TestSerialLine::okSplitOverTwoReadsIsFound()
{
    OnPty l;
    QCOMPARE(l.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    l.line.SendDialCommand(QStringLiteral("1"));
    QCOMPARE(l.line.PollModemReply(), ModemLine::PollResult::NothingWaiting);
    // The small ok must not count, and the O at the end is half a word, so this read is
    // ReceivedWithoutOk. The K of the next read completes OK only because the line keeps text from
    // one poll to the next.
    l.pty.send("\r\nok O");
    QTRY_VERIFY(l.comm.inBufferCount() > 0);
    QCOMPARE(l.line.PollModemReply(), ModemLine::PollResult::ReceivedWithoutOk);
    l.pty.send("K\r\n");
    QTRY_VERIFY(l.comm.inBufferCount() > 0);
    QCOMPARE(l.line.PollModemReply(), ModemLine::PollResult::OkSeen);
    l.comm.setPortOpen(false, nullptr);
}

void TestSerialLine::noiseKeepsTheReplyBounded()
{
    OnPty l;
    QCOMPARE(l.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    const QByteArray noise(1000, 'x');
    for (int i = 0; i < 200; ++i) {
        // 200 rounds bring 200,000 bytes, and the size is checked after each poll, so the bound
        // holds throughout and not just at the end. The wait is only for something to arrive;
        // bytes that a poll does not find yet fall to a later one.
        l.pty.send(noise);
        QTRY_VERIFY(l.comm.inBufferCount() > 0);
        QCOMPARE(l.line.PollModemReply(), ModemLine::PollResult::ReceivedWithoutOk);
        QVERIFY(l.line.ModemReply().size() <= ModemLine::MaxReplyKept);
    }
    // After all that noise an OK split over two polls must still be found, so shortening the reply
    // has to drop the oldest text and keep the newest.
    l.pty.send("O");
    QTRY_VERIFY(l.comm.inBufferCount() > 0);
    l.line.PollModemReply();
    l.pty.send("K");
    QTRY_VERIFY(l.comm.inBufferCount() > 0);
    QCOMPARE(l.line.PollModemReply(), ModemLine::PollResult::OkSeen);
    l.comm.setPortOpen(false, nullptr);
}

void TestSerialLine::finalWordsAreTakenFromWholeLines_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("ok");
    // Each entry of reads is taken by one poll. The word is the one expected after the last of
    // them, and ok tells whether that last poll reports OK.
    const auto row = [](const char* name, const QByteArrayList& reads, const char* word,
                        bool ok = false) {
        QTest::newRow(name) << reads << QString::fromLatin1(word) << ok;
    };
    row("NO CARRIER", {"ATDT1;\r\r\nNO CARRIER\r\n"}, "NO CARRIER");
    row("ERROR", {"ATDT1;\r\r\nERROR\r\n"}, "ERROR");
    row("NO DIALTONE", {"ATDT1;\r\r\nNO DIALTONE\r\n"}, "NO DIALTONE");
    row("BUSY", {"ATDT1;\r\r\nBUSY\r\n"}, "BUSY");
    row("NO ANSWER", {"ATDT1;\r\r\nNO ANSWER\r\n"}, "NO ANSWER");
    // A digit alone on its line stands for a word; 3, 4, 6, 7 and 8 are the ones taken. The echo
    // ends with a carriage return, which closes its line, so the digit starts a line of its own.
    row("3 is NO CARRIER", {"ATDT1;\r3\r"}, "NO CARRIER");
    row("4 is ERROR", {"ATDT1;\r4\r"}, "ERROR");
    row("6 is NO DIALTONE", {"ATDT1;\r6\r"}, "NO DIALTONE");
    row("7 is BUSY", {"ATDT1;\r7\r"}, "BUSY");
    row("8 is NO ANSWER", {"ATDT1;\r8\r"}, "NO ANSWER");
    row("small letters", {"\r\nNo Dialtone\r\n"}, "NO DIALTONE");
    row("blanks and a tab around", {"\r\n \t BUSY  \r\n"}, "BUSY");
    // Blanks around a word do not count, and 500 of them in front must not use up the room kept
    // for a line, or BUSY would be lost.
    row("many leading blanks", {"\r\n" + QByteArray(500, ' ') + "BUSY\r\n"}, "BUSY");
    row("lone LF ends a line", {"\nBUSY\n"}, "BUSY");
    row("split over two reads", {"\r\nNO DIAL", "TONE\r\n"}, "NO DIALTONE");
    row("the last word counts", {"\r\nBUSY\r\n", "\r\nNO CARRIER\r\n"}, "NO CARRIER");
    // A later final word replaces an earlier one, as in the row above, but RING and a line such as
    // 7 7 are no final words and leave BUSY standing.
    row("a word once said stays", {"\r\nBUSY\r\n", "\r\nRING\r\n7 7\r\n"}, "BUSY");
    row("part of a longer line", {"\r\nLINE BUSY\r\nBUSY NOW\r\n"}, "");
    row("in the echo of the number", {"ATDTBUSY;\r"}, "");
    row("a code among other digits", {"\r\n17\r\n07\r\n7.\r\n"}, "");
    // A lone 0 gives no word, and ok is false in this row: it does not count as OK either.
    row("0 is no refusal", {"0\r"}, "");
    row("not yet ended", {"\r\nBUSY"}, "");
    row("after a long line", {QByteArray(1000, 'x') + "\r\nERROR\r\n"}, "ERROR");
    // The x's make BUSY the end of a longer line. A line cut down to its last letters would look
    // like the word, so the cut must not make it count.
    row("ending a long line", {QByteArray(1000, 'x') + "BUSY\r\n"}, "");
    row("OK after a word", {"\r\nNO DIALTONE\r\n", "\r\nOK\r\n"}, "NO DIALTONE", true);
}

void TestSerialLine::finalWordsAreTakenFromWholeLines()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QString, word);
    QFETCH(bool, ok);
    OnPty l;
    QCOMPARE(l.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    l.line.SendDialCommand(QStringLiteral("1"));
    ModemLine::PollResult last = ModemLine::PollResult::NothingWaiting;
    for (const QByteArray& read : reads) {
        l.pty.send(read);
        // Waits for the full size, so that a poll takes exactly one entry and the splits fall
        // where the row puts them. This also needs the poll before to have emptied the buffer.
        QTRY_COMPARE(l.comm.inBufferCount(), int(read.size()));
        last = l.line.PollModemReply();
    }
    QCOMPARE(last == ModemLine::PollResult::OkSeen, ok);
    QCOMPARE(l.line.finalWord(), word);
    QCOMPARE(l.line.finalWordText(), word.isEmpty() ? QString() : QStringLiteral("Modem: ") + word);
    // The next dial starts without one.
    l.comm.setPortOpen(false, nullptr);
    QCOMPARE(l.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    QVERIFY(l.line.finalWord().isEmpty());
    l.comm.setPortOpen(false, nullptr);
}

void TestSerialLine::aFloodWithoutLineEndsKeepsTheLineBounded()
{
    // Many reads with no line end are no word, cost no memory, and a word
    // after their end still counts.
    OnPty l;
    QCOMPARE(l.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    const QByteArray flood(1000, 'B');
    for (int i = 0; i < 200; ++i) {
        l.pty.send(flood);
        QTRY_VERIFY(l.comm.inBufferCount() > 0);
        QCOMPARE(l.line.PollModemReply(), ModemLine::PollResult::ReceivedWithoutOk);
    }
    l.pty.send("USY\r\nBUSY\r\n");
    // One poll may find only the rest of the flood, so it is repeated: QTRY_COMPARE calls this
    // again on each try. The flood's own line ends as B...BUSY and is no word; the BUSY on the
    // line after it is.
    const auto pollForTheWord = [&l] {
        l.line.PollModemReply();
        return l.line.finalWord();
    };
    QTRY_COMPARE(pollForTheWord(), QStringLiteral("BUSY"));
    l.comm.setPortOpen(false, nullptr);
}

void TestSerialLine::absentOrRefusedPortsAreTold()
{
    OnPty absent("[Tarnivel]\r\nCommPort=2\r\n");
    qputenv("TARNIVEL_COM2", "/nonexistent/tty");
    QCOMPARE(absent.line.OpenPortForDial(nullptr), ModemLine::OpenResult::NotOpened);
    QVERIFY(!absent.comm.portOpen());
    qunsetenv("TARNIVEL_COM2");

    // A number out of range is told apart from a port that fails to open: the reason is given, and
    // the control keeps its number 1 instead of taking over the 0.
    OnPty refused("[Tarnivel]\r\nCommPort=0\r\n");
    QString why;
    QCOMPARE(refused.line.OpenPortForDial(&why), ModemLine::OpenResult::PortNumberRejected);
    QCOMPARE(why, QStringLiteral("Port number 0 is not from 1 to 255"));
    QCOMPARE(refused.comm.commPort(), 1);
    QVERIFY(!refused.comm.portOpen());
}

void TestSerialLine::vanishedDeviceIsLetGo()
{
    auto pty = std::make_unique<Pty>();
    qputenv("TARNIVEL_COM1", pty->slave().toLocal8Bit());
    SerialPortComm comm;
    QVERIFY(comm.setPortOpen(true, nullptr));
    pty.reset(); // the modem's end goes away
    // The endless end of file is noticed and the port let go, so that a
    // waiting dial sleeps again instead of waking without end.
    QTRY_VERIFY(comm.inBufferCount() == 0 && !comm.portOpen());
    comm.output("ATH\r"); // what the hang-up still sends is dropped quietly
    // Closing a port that has already been let go succeeds, so a hang-up can run to its end after
    // the device has vanished.
    QVERIFY(comm.setPortOpen(false, nullptr));
}

void TestSerialLine::pauseEndsAfterItsLength_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("negative") << -5;
    QTest::newRow("zero") << 0;
    QTest::newRow("a fifth of a second") << 200;
}

// The hang-up's first pause, before DTR drops.
void TestSerialLine::pauseEndsAfterItsLength()
{
    QFETCH(int, ms);
    StartedForm s({}, QByteArray("[Tarnivel]\r\nPause1=") + QByteArray::number(ms) +
                          "\r\nPause3=0\r\nPause4=0\r\n");
    s.fake.comm.sharedLog = &s.fake.log;
    ModemLine line(s.lineContext, s.fake.comm);
    // Queued, so this runs only when the event loop gets its turn. Its entry ahead of the DTR drop
    // shows that the pause lets events through, with 0 and -5 ms as well.
    QMetaObject::invokeMethod(
        &line, [&s] { s.fake.log << QStringLiteral("event"); }, Qt::QueuedConnection);
    QSignalSpy hungUp(&line, &Line::hungUp);
    const qint64 start = s.fake.comm.clock.elapsed();
    line.HangUpModem();
    QTRY_COMPARE(hungUp.size(), 1);
    // Events are handled at least once in the pause.
    QVERIFY(s.fake.log.indexOf(QStringLiteral("event")) >= 0);
    QVERIFY(s.fake.log.indexOf(QStringLiteral("event")) <
            s.fake.log.indexOf(QStringLiteral("comm DTREnable=0")));
    // Never shorter; how much longer is the machine's business.
    QVERIFY(s.fake.comm.timeOf(QStringLiteral("DTREnable=0")) - start >= std::max(ms, 0));
}

void TestSerialLine::onTheModemOkInTheFirstPassSkipsTheWaitingText()
{
    ModemDialer d;
    // The answer is fed inside the write, so it is there for the first poll, and the cycle goes
    // from dialing straight to the hang-up. The last status is the number as listed, 555.0202,
    // while the command goes out without the dot.
    d.comm().onOutput = [&d](const QByteArray& data) {
        if (data.startsWith("ATD"))
            d.comm().feed(data + "\r\nOK\r\n");
    };
    d.s.select(1);
    d.statuses.clear();
    d.s.form.cmdDial_Click();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.statuses, (QStringList{"Lift telephone handset", "Dialing number",
                                      "Hanging up modem", "555.0202"}));
    QCOMPARE(d.comm().entries(QStringLiteral("Output=ATD")),
             QStringList{QStringLiteral("Output=ATDT5550202;<CR>")});
}

void TestSerialLine::onTheModemOkSplitOverTwoReadsCounts()
{
    // The "K" comes only once the program has read the "O": two reads, by
    // what happened, not by how long it took.
    ModemDialer d;
    int reads = 0;
    d.comm().onOutput = [&d](const QByteArray& data) {
        if (data.startsWith("ATD"))
            QTimer::singleShot(0, &d.comm(), [&d] { d.comm().feed("\r\nO"); });
    };
    // The hook gets what the program has just taken. The K is fed from a timer of 0 ms, once that
    // read is over, so it cannot slip into the same one.
    d.comm().onInput = [&d, &reads](const QByteArray& taken) {
        ++reads;
        if (taken.endsWith('O'))
            QTimer::singleShot(0, &d.comm(), [&d] { d.comm().feed("K\r\n"); });
    };
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.comm().entries(QStringLiteral("Output=ATH")).size(), 1);
    QVERIFY(d.statuses.contains(QStringLiteral("Waiting for modem OK")));
    QCOMPARE(reads, 2);
}

void TestSerialLine::onTheModemSmallLettersNeverCount()
{
    ModemDialer d;
    d.comm().onOutput = [&d](const QByteArray& data) {
        if (data.startsWith("ATD"))
            QTimer::singleShot(10, &d.comm(), [&d] { d.comm().feed("ok\r\nOk oK"); });
    };
    // The check comes from a timer while the dial waits.
    bool stillWaiting = false;
    // stillWaiting starts as false, so the test also fails if the dial ends before the timer
    // fires. The abort is what lets the cycle finish, since no OK in capitals ever comes.
    QTimer::singleShot(300, &d.comm(), [&d, &stillWaiting] {
        stillWaiting = d.s.form.dial().DialInProgress() &&
                       d.comm().entries(QStringLiteral("Output=ATH")).isEmpty();
        d.s.form.cmdAbort_Click();
    });
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QVERIFY(stillWaiting);
}

// Told to end while the modem hangs up, the program cuts the settings' long
// pauses short but keeps the quiet after "+++" that lets the modem take its
// "ATH"; the call is recorded as ended by the program.
void TestSerialLine::onTheModemAnEndDuringTheHangupKeepsOnlyTheGuardTimes()
{
    // Both pauses are 8000 ms, so a gap below that proves that the pause was cut short.
    ModemDialer d(entryLine("Ann", "555-0101"),
                  "[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=8000\r\nPause4=8000\r\n");
    QList<CallRecord> calls;
    d.cycle.setCallRecorder([&calls](const CallRecord& call) { calls << call; });
    d.comm().onOutput = [&d](const QByteArray& data) {
        if (data.startsWith("ATD"))
            QTimer::singleShot(20, &d.s.form, &MainForm::cmdAbort_Click);
        // The end comes 100 ms after the escape, and the guard time starts anew from there. That
        // is why the gap is compared with 100 + EndingGuardMs and not with EndingGuardMs alone.
        if (data == "+++")
            QTimer::singleShot(100, &d.comm(), [&d] { d.s.shell.EndProgram(); });
    };
    QSignalSpy finished(&d.cycle, &DialCycle::finished);
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    // Uncut, the two long pauses would take 16 seconds. The limit of 20 leaves room for such a run
    // to finish and fail at the comparisons, which print the time.
    QVERIFY(finished.wait(20000));
    const qint64 escape = d.comm().timeOf(QStringLiteral("Output=+++"));
    const qint64 hangup = d.comm().timeOf(QStringLiteral("Output=ATH<CR>"));
    const qint64 closed = d.comm().timeOf(QStringLiteral("PortOpen=0"));
    // The quiet counts from the end on: the escape is not taken back.
    QVERIFY2(hangup - escape >= 100 + ModemLine::EndingGuardMs,
             qPrintable(QString::number(hangup - escape)));
    QVERIFY2(hangup - escape < 8000, qPrintable(QString::number(hangup - escape)));
    QVERIFY2(closed - hangup < 8000, qPrintable(QString::number(closed - hangup)));
    QCOMPARE(d.s.fake.endCount, 1);
    QCOMPARE(calls.size(), 1);
    // The abort started this hang-up, so it gives the outcome; the later end of the program does
    // not turn it into Ended.
    QCOMPARE(calls[0].outcome, CallRecord::Outcome::Aborted);
}

void TestSerialLine::onTheModemItsFinalWordShowsWhileTheWaitGoesOn_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("word");
    const auto row = [](const char* name, const QByteArray& reply, const char* word) {
        const QString w = QString::fromLatin1(word);
        QTest::newRow(name) << reply
                            << (w.isEmpty() ? QStringLiteral("Waiting for modem OK")
                                            : QStringLiteral("Modem: ") + w)
                            << w;
    };
    row("NO DIALTONE", "\r\nNO DIALTONE\r\n", "NO DIALTONE");
    row("BUSY", "\r\nBUSY\r\n", "BUSY");
    row("NO CARRIER", "\r\nNO CARRIER\r\n", "NO CARRIER");
    row("NO ANSWER", "\r\nNO ANSWER\r\n", "NO ANSWER");
    row("ERROR", "\r\nERROR\r\n", "ERROR");
    row("numeric 3", "3\r", "NO CARRIER");
    row("numeric 4", "4\r", "ERROR");
    row("numeric 6", "6\r", "NO DIALTONE");
    row("numeric 7", "7\r", "BUSY");
    row("numeric 8", "8\r", "NO ANSWER");
    row("small letters", "\r\nbusy\r\n", "BUSY");
    row("part of a longer line", "\r\nLINE BUSY\r\n", "");
    row("a code among digits", "\r\n77\r\n", "");
}

void TestSerialLine::onTheModemItsFinalWordShowsWhileTheWaitGoesOn()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    QFETCH(QString, word);
    ModemDialer d;
    // The echo and the reply are fed together inside the write, so the word is known by the first
    // poll and the plain waiting text is not shown before it.
    d.comm().onOutput = [&d, reply](const QByteArray& data) {
        if (data.startsWith("ATD"))
            d.comm().feed(data + reply);
    };
    // Once the word is read, the modem rings on; the user aborts once that
    // too has been read, so the wait has gone on past the word.
    bool stillWaiting = false;
    bool ringRead = false;
    d.comm().onInput = [&d, &stillWaiting, &ringRead](const QByteArray& taken) {
        if (taken.contains("RING")) {
            ringRead = true;
            QTimer::singleShot(0, &d.s.form, &MainForm::cmdAbort_Click);
            return;
        }
        // The first read brings on the RING, but from the event loop, once that read is over. At
        // that moment the dial must be in progress with no ATH sent: a final word alone does not
        // end the wait.
        QTimer::singleShot(0, &d.comm(), [&d, &stillWaiting] {
            stillWaiting = d.s.form.dial().DialInProgress() &&
                           d.comm().entries(QStringLiteral("Output=ATH")).isEmpty();
            d.comm().feed("\r\nRING\r\n");
        });
    };
    d.s.select(0);
    d.statuses.clear();
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QVERIFY(stillWaiting);
    QVERIFY(ringRead);
    QCOMPARE(d.statuses, (QStringList{"Lift telephone handset", "Dialing number", shown,
                                      "Hanging up modem", "555-0101"}));
    // Abort hangs up exactly as it does without a word.
    const QStringList tail =
        d.comm().log.mid(d.comm().log.indexOf(QStringLiteral("Output=ATDT555-0101;<CR>")));
    QCOMPARE(tail, (QStringList{"Output=ATDT555-0101;<CR>", "DTREnable=0", "DTREnable=1",
                                "Output=+++", "Output=ATH<CR>", "PortOpen=0"}));
    // The word goes to the status alone; the progress text stays the waiting one in each row.
    // LastFinalWord still holds the word after the hang-up, and is empty where the reply had none.
    QCOMPARE(d.s.form.progressText(), QStringLiteral("Waiting for modem OK"));
    QCOMPARE(d.cycle.LastFinalWord(), word);
}

void TestSerialLine::onTheModemOkAfterAFinalWordStillEndsTheDial()
{
    // The user picked up and dialed by hand; the modem's OK ends the cycle as ever.
    ModemDialer d;
    d.comm().onOutput = [&d](const QByteArray& data) {
        if (data.startsWith("ATD"))
            d.comm().feed(data + "\r\nNO DIALTONE\r\n");
    };
    d.comm().onInput = [&d](const QByteArray& taken) {
        if (taken.contains("NO DIALTONE"))
            QTimer::singleShot(0, &d.comm(), [&d] { d.comm().feed("\r\nOK\r\n"); });
    };
    QString wordAtTheEnd;
    // The word is taken at the moment the dial is over, not afterwards: whoever hears this signal
    // must already be able to read it.
    QObject::connect(&d.cycle, &DialCycle::dialInProgressChanged, [&d, &wordAtTheEnd](bool on) {
        if (!on)
            wordAtTheEnd = d.cycle.LastFinalWord();
    });
    d.s.select(0);
    d.statuses.clear();
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.statuses, (QStringList{"Lift telephone handset", "Dialing number",
                                      "Modem: NO DIALTONE", "Hanging up modem", "555-0101"}));
    QCOMPARE(d.comm().entries(QStringLiteral("Output=ATH")).size(), 1);
    QCOMPARE(wordAtTheEnd, QStringLiteral("NO DIALTONE"));
}

void TestSerialLine::onTheModemPortErrorsAreReportedAndTheWindowRestored_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("finalStatus");
    // Port 0 fails by its number alone, so openFails stays false. The status then remains at
    // Error, while after a failed opening it goes back to the selected number.
    QTest::newRow("number refused")
        << 0 << false << QStringLiteral("Tarnivel Pro97|Port number 0 is refused.|exclamation")
        << QStringLiteral("Error");
    QTest::newRow("port 2 absent")
        << 2 << true
        << QStringLiteral("Tarnivel Pro97|Comm port  2  not currently available.|exclamation")
        << QStringLiteral("555-0101");
    QTest::newRow("port 7 absent")
        << 7 << true
        << QStringLiteral("Tarnivel Pro97|Comm port  7  not currently available.|exclamation")
        << QStringLiteral("555-0101");
}

void TestSerialLine::onTheModemPortErrorsAreReportedAndTheWindowRestored()
{
    QFETCH(int, port);
    QFETCH(bool, openFails);
    QFETCH(QString, message);
    QFETCH(QString, finalStatus);
    ModemDialer d(entryLine("Ann", "555-0101"),
                  "[Tarnivel]\r\nDialWaitSecs=0\r\nMinimizeOnUse=-1\r\nCommPort=" +
                      QByteArray::number(port) + "\r\n");
    d.comm().openFails = openFails;
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.s.view.minimized);
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.s.fake.messages(), QStringList{message});
    QVERIFY(d.statuses.contains(QStringLiteral("Error")));
    QCOMPARE(d.s.form.status(), finalStatus);
    QVERIFY(!d.s.view.minimized);
    QVERIFY(d.comm().entries(QStringLiteral("Output")).isEmpty());
    QVERIFY(!d.comm().portOpen());
}

void TestSerialLine::onTheModemHangupBeforeAnyDialUsesTheControlsOwnSettings()
{
    ModemDialer d;
    QVERIFY(d.hangUp());
    // No Settings step comes before the opening: a hang-up uses the control's settings as they
    // are, 9600,n,8,1 at the start and the dial's 300,N,8,1 once there has been a dial.
    QCOMPARE(d.comm().log,
             (QStringList{"CommPort=1", "PortOpen=1 at 9600,n,8,1 on COM1", "DTREnable=0",
                          "DTREnable=1", "Output=+++", "Output=ATH<CR>", "PortOpen=0"}));
    QCOMPARE(d.statuses, (QStringList{"Hanging up modem", "Select directory entry"}));
    QVERIFY(!d.s.form.dial().DialInProgress());
    QVERIFY(d.cycle.AbortRequested()); // cleared by the next dial request
    // After a dial, the port keeps the dial's settings.
    d.answerOkAfter(0);
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    d.comm().log.clear();
    QVERIFY(d.hangUp());
    QCOMPARE(d.comm().log.at(1), QStringLiteral("PortOpen=1 at 300,N,8,1 on COM1"));
}

void TestSerialLine::onTheModemHangupOnAnAbsentPort_data()
{
    QTest::addColumn<bool>("numberSelected");
    QTest::addColumn<QString>("finalStatus");
    QTest::newRow("with a number") << true << QStringLiteral("555-0101");
    QTest::newRow("no number ever selected") << false << QStringLiteral("Error");
}

void TestSerialLine::onTheModemHangupOnAnAbsentPort()
{
    QFETCH(bool, numberSelected);
    QFETCH(QString, finalStatus);
    ModemDialer d(entryLine("Ann", "555-0101"), "[Tarnivel]\r\nCommPort=3\r\n");
    if (numberSelected)
        d.s.select(0);
    d.comm().openFails = true;
    QVERIFY(d.hangUp());
    // A hang-up reports the absent port as information, where a dial reports the same text as an
    // exclamation.
    QCOMPARE(d.s.fake.messages(),
             QStringList{QStringLiteral(
                 "Tarnivel Pro97|Comm port  3  not currently available.|information")});
    QVERIFY(d.statuses.contains(QStringLiteral("Error")));
    QCOMPARE(d.s.form.status(), finalStatus);
    QVERIFY(!d.s.form.dial().DialInProgress());
    QVERIFY(d.comm().entries(QStringLiteral("Output")).isEmpty());
}

void TestSerialLine::onTheModemHangupWithARefusedNumberGoesOn()
{
    // Unlike a dial, which a refused number ends, the hang-up goes on after the message. Pause3
    // and Pause4 of 0 keep it short.
    ModemDialer d(entryLine("Ann", "1"), "[Tarnivel]\r\nCommPort=-5\r\nPause3=0\r\nPause4=0\r\n");
    QVERIFY(d.hangUp());
    QCOMPARE(
        d.s.fake.messages(),
        QStringList{QStringLiteral("Tarnivel Pro        |Port number -5 is refused.|exclamation")});
    // The port still holds its old number, and that one is hung up.
    QVERIFY(d.comm().log.contains(QStringLiteral("PortOpen=1 at 9600,n,8,1 on COM1")));
    QVERIFY(d.comm().log.contains(QStringLiteral("PortOpen=0")));
    QCOMPARE(d.s.form.status(), QStringLiteral("Select directory entry"));
}

void TestSerialLine::onTheModemACompleteDialSendsEachStepInOrder()
{
    ModemDialer d;
    d.answerOkAfter(50);
    d.s.select(0);
    d.statuses.clear();
    d.s.form.ListKeyPressed(13);
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(d.statuses, (QStringList{"Lift telephone handset", "Dialing number",
                                      "Waiting for modem OK", "Hanging up modem", "555-0101"}));
    // The settings come before the opening, and InBufferCount=0 lies between the opening and the
    // dial command. The hang-up first drops DTR and raises it again, which is enough for a modem
    // set to hang up on it; "+++" and ATH serve one that is not.
    QCOMPARE(d.comm().log,
             (QStringList{"CommPort=1", "DTREnable=1", "RTSEnable=1", "InputLen=0",
                          "Settings=300,N,8,1", "PortOpen=1 at 300,N,8,1 on COM1",
                          "InBufferCount=0", "Output=ATDT555-0101;<CR>", "DTREnable=0",
                          "DTREnable=1", "Output=+++", "Output=ATH<CR>", "PortOpen=0"}));
    // The hang-up's pauses lie between its steps.
    const qint64 escape = d.comm().timeOf(QStringLiteral("Output=+++"));
    const qint64 hangup = d.comm().timeOf(QStringLiteral("Output=ATH<CR>"));
    const qint64 closed = d.comm().timeOf(QStringLiteral("PortOpen=0"));
    QVERIFY2(hangup - escape >= 40, qPrintable(QString::number(hangup - escape)));
    QVERIFY2(closed - hangup >= 20, qPrintable(QString::number(closed - hangup)));
}

void TestSerialLine::onTheModemAnAbortDuringTheWaitRunsTheWholeHangup()
{
    ModemDialer d;
    d.s.select(0);
    // The modem never answers here, not even with an echo, so the abort is the only way out of the
    // wait, and the hang-up has to be whole all the same.
    d.comm().onOutput = [&d](const QByteArray& data) {
        if (data.startsWith("ATD"))
            QTimer::singleShot(50, &d.s.form, &MainForm::cmdAbort_Click);
    };
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    const QStringList tail =
        d.comm().log.mid(d.comm().log.indexOf(QStringLiteral("Output=ATDT555-0101;<CR>")));
    QCOMPARE(tail, (QStringList{"Output=ATDT555-0101;<CR>", "DTREnable=0", "DTREnable=1",
                                "Output=+++", "Output=ATH<CR>", "PortOpen=0"}));
    QCOMPARE(d.s.form.status(), QStringLiteral("555-0101"));
    QCOMPARE(d.s.form.progressText(), QStringLiteral("Waiting for modem OK"));
}

// Hangup Modem returns before the modem's hang-up has begun.
// A box that comes up during the hang-up's pause (the user closes the window:
// "Program will exit after modem hangup.") holds the hang-up's next step until
// it is closed; the program ends only after both.
void TestSerialLine::onTheModemABoxOpenedDuringTheHangupHoldsItsNextStep()
{
    ModemDialer d(entryLine("Ann", "555-0101"),
                  "[Tarnivel]\r\nDialWaitSecs=0\r\nPause1=150\r\nPause3=40\r\nPause4=20\r\n");
    int box = 0;
    const void* modal = nullptr;
    d.cycle.setModalProbe([&modal] { return modal; });
    d.s.lineContext.setHeld([&d] { return d.cycle.heldByModal(); });
    d.answerOkAfter(20);
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    const QString dtrDropped = QStringLiteral("comm DTREnable=0");
    // This status shows that the hang-up has begun; Pause1=150 then leaves time for the box to
    // come up before DTR drops.
    QTRY_VERIFY(d.statuses.contains(QStringLiteral("Hanging up modem")));
    // Within the first pause: the box comes up.
    modal = &box;
    d.s.shell.CloseRequest(Shell::WindowClose);
    // 400 ms is well past Pause1=150, so DTR would have dropped by now if the box did not hold the
    // step.
    QTest::qWait(400);
    QVERIFY(!d.s.fake.log.contains(dtrDropped));
    QCOMPARE(d.s.fake.endCount, 0);
    modal = nullptr; // the user has pressed OK
    QVERIFY(d.waitUntilIdle());
    QVERIFY(d.s.fake.log.contains(dtrDropped));
    QTRY_COMPARE(d.s.fake.endCount, 1);
}

void TestSerialLine::onTheModemHangupModemReturnsAtOnce()
{
    ModemDialer d;
    QSignalSpy over(&d.cycle, &DialCycle::finished);
    // The cycle counts as in progress until finished, though nothing was dialed. No event has been
    // handled when the next checks run, so the escape cannot have gone out from a timer yet.
    d.cycle.HangupModem();
    QVERIFY(d.comm().entries(QStringLiteral("Output=+++")).isEmpty());
    QVERIFY(d.cycle.DialInProgress());
    QVERIFY(over.wait(5000));
    QCOMPARE(d.comm().entries(QStringLiteral("Output=ATH")).size(), 1);
    QVERIFY(!d.cycle.DialInProgress());
}

void TestSerialLine::onTheModemACallIsRecordedUnderItsPort_data()
{
    QTest::addColumn<QString>("how");   // how the dial is ended
    QTest::addColumn<QString>("modem"); // what the modem answers the dial with
    QTest::addColumn<CallRecord::Outcome>("outcome");
    QTest::addColumn<QString>("detail");
    using O = CallRecord::Outcome;
    // The detail is the modem's final word, or the message for a port that could not be opened;
    // after a plain OK it is empty. Abort gives Aborted, closing the window gives Ended.
    QTest::newRow("OK") << ""
                        << "OK" << O::Dialed << "";
    QTest::newRow("BUSY, then Abort") << "abort"
                                      << "BUSY" << O::Aborted << "BUSY";
    QTest::newRow("NO DIALTONE, then the window closed")
        << "close"
        << "NO DIALTONE" << O::Ended << "NO DIALTONE";
    QTest::newRow("an absent port")
        << "absent"
        << "" << O::NotOpened << "Comm port  1  not currently available.";
}

// A call on the modem is logged under its port and device, with the modem's
// final word or why the port could not be opened.
void TestSerialLine::onTheModemACallIsRecordedUnderItsPort()
{
    QFETCH(QString, how);
    QFETCH(QString, modem);
    QFETCH(CallRecord::Outcome, outcome);
    QFETCH(QString, detail);
    ModemDialer d;
    QList<CallRecord> calls;
    d.cycle.setCallRecorder([&calls](const CallRecord& call) { calls << call; });
    d.comm().openFails = how == u"absent";
    // The answer is fed inside the write and the abort or the closing comes 50 ms later, which
    // leaves time for the word to be read and enter the record.
    d.comm().onOutput = [&d, modem, how](const QByteArray& data) {
        if (!data.startsWith("ATD"))
            return;
        if (!modem.isEmpty())
            d.comm().feed("\r\n" + modem.toLatin1() + "\r\n");
        if (how == u"abort")
            QTimer::singleShot(50, &d.s.form, &MainForm::cmdAbort_Click);
        if (how == u"close")
            QTimer::singleShot(50, &d.comm(), [&d] { d.s.shell.CloseRequest(Shell::WindowClose); });
    };
    d.s.select(0);
    d.s.form.ListDoubleClicked();
    QVERIFY(d.waitUntilIdle());
    QCOMPARE(calls.size(), 1);
    // The device is named even in the row where the port could not be opened. It is /dev/ttyS0
    // because ModemDialer removes TARNIVEL_COM1.
    QCOMPARE(calls.first().line, QStringLiteral("COM1 /dev/ttyS0"));
    QCOMPARE(calls.first().outcome, outcome);
    QCOMPARE(calls.first().detail, detail);
}

QTEST_GUILESS_MAIN(TestSerialLine)
#include "tst_serialline.moc"
