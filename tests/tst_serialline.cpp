#include "dialing/ModemLine.h"
#include "platform/SerialPortComm.h"
#include "Pty.h"
#include "StartedForm.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// A modem line on a pseudo-terminal that plays the modem.
struct OnPty
{
    explicit OnPty(const QByteArray& settings = "[Tarnivel]\r\nPause3=150\r\nPause4=100\r\n")
        : s({}, settings), line(s.lineContext, comm)
    {
        qputenv("TARNIVEL_COM1", pty.slave().toLocal8Bit());
    }
    Pty pty;
    StartedForm s;
    SerialPortComm comm;
    ModemLine line;
};

} // namespace

class TestSerialLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
    QVERIFY2(escape - dial >= 1000, qPrintable(QString::number(escape - dial)));
    QVERIFY2(hangup - escape >= 1000, qPrintable(QString::number(hangup - escape)));
}

void TestSerialLine::okSplitOverTwoReadsIsFound()
{
    OnPty l;
    QCOMPARE(l.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    l.line.SendDialCommand(QStringLiteral("1"));
    QCOMPARE(l.line.PollModemReply(), ModemLine::PollResult::NothingWaiting);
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
        l.pty.send(noise);
        QTRY_VERIFY(l.comm.inBufferCount() > 0);
        QCOMPARE(l.line.PollModemReply(), ModemLine::PollResult::ReceivedWithoutOk);
        QVERIFY(l.line.ModemReply().size() <= ModemLine::MaxReplyKept);
    }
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
    const auto row = [](const char* name, const QByteArrayList& reads, const char* word,
                        bool ok = false) {
        QTest::newRow(name) << reads << QString::fromLatin1(word) << ok;
    };
    row("NO CARRIER", {"ATDT1;\r\r\nNO CARRIER\r\n"}, "NO CARRIER");
    row("ERROR", {"ATDT1;\r\r\nERROR\r\n"}, "ERROR");
    row("NO DIALTONE", {"ATDT1;\r\r\nNO DIALTONE\r\n"}, "NO DIALTONE");
    row("BUSY", {"ATDT1;\r\r\nBUSY\r\n"}, "BUSY");
    row("NO ANSWER", {"ATDT1;\r\r\nNO ANSWER\r\n"}, "NO ANSWER");
    row("3 is NO CARRIER", {"ATDT1;\r3\r"}, "NO CARRIER");
    row("4 is ERROR", {"ATDT1;\r4\r"}, "ERROR");
    row("6 is NO DIALTONE", {"ATDT1;\r6\r"}, "NO DIALTONE");
    row("7 is BUSY", {"ATDT1;\r7\r"}, "BUSY");
    row("8 is NO ANSWER", {"ATDT1;\r8\r"}, "NO ANSWER");
    row("small letters", {"\r\nNo Dialtone\r\n"}, "NO DIALTONE");
    row("blanks and a tab around", {"\r\n \t BUSY  \r\n"}, "BUSY");
    row("many leading blanks", {"\r\n" + QByteArray(500, ' ') + "BUSY\r\n"}, "BUSY");
    row("lone LF ends a line", {"\nBUSY\n"}, "BUSY");
    row("split over two reads", {"\r\nNO DIAL", "TONE\r\n"}, "NO DIALTONE");
    row("the last word counts", {"\r\nBUSY\r\n", "\r\nNO CARRIER\r\n"}, "NO CARRIER");
    row("a word once said stays", {"\r\nBUSY\r\n", "\r\nRING\r\n7 7\r\n"}, "BUSY");
    row("part of a longer line", {"\r\nLINE BUSY\r\nBUSY NOW\r\n"}, "");
    row("in the echo of the number", {"ATDTBUSY;\r"}, "");
    row("a code among other digits", {"\r\n17\r\n07\r\n7.\r\n"}, "");
    row("0 is no refusal", {"0\r"}, "");
    row("not yet ended", {"\r\nBUSY"}, "");
    row("after a long line", {QByteArray(1000, 'x') + "\r\nERROR\r\n"}, "ERROR");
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

QTEST_GUILESS_MAIN(TestSerialLine)
#include "tst_serialline.moc"
