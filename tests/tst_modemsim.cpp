// The modem line against tarnivel-modemsim on its pseudo-terminal: the
// simulator answers a dial as each of its options says.

#include "dialing/DialCycle.h"
#include "dialing/ModemLine.h"
#include "platform/SerialPortComm.h"
#include "StartedForm.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

// A bound for a wait that should end at once; a slow machine stays far within it.
constexpr int Patience = 30000;

// The simulator started with the given options, and a modem line on COM1
// pointing at the device it prints.
class SimulatedModem
{
public:
    explicit SimulatedModem(const QStringList& mode)
        : s(entryLine("Ann", "555.0101"),
            "[Tarnivel]\r\nDialWaitSecs=0\r\nPause1=0\r\nPause2=0\r\nPause3=0\r\nPause4=100\r\n"),
          line(s.lineContext, comm)
    {
        QFile::remove(QStringLiteral("modemsim.log"));
        modem.start(QStringLiteral(TARNIVEL_MODEMSIM),
                    QStringList{QStringLiteral("--log"), QStringLiteral("modemsim.log"),
                                QStringLiteral("--digit-ms"), QStringLiteral("1")} +
                        mode);
        QVERIFY(modem.waitForStarted(Patience));
        QVERIFY(modem.waitForReadyRead(Patience));
        device = modem.readLine().trimmed();
        qputenv("TARNIVEL_COM1", device);
    }

    ~SimulatedModem()
    {
        comm.setPortOpen(false, nullptr);
        modem.terminate();
        if (!modem.waitForFinished(Patience))
            modem.kill();
    }

    QProcess modem;
    QByteArray device;
    StartedForm s;
    SerialPortComm comm;
    ModemLine line;
};

QByteArray simulatorLog()
{
    QFile log(QStringLiteral("modemsim.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(CallRecord::Outcome)

class TestModemSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answersADialAsItsOptionsSay_data();
    void answersADialAsItsOptionsSay();
    void eachOutcomeIsRecorded_data();
    void eachOutcomeIsRecorded();
};

void TestModemSim::answersADialAsItsOptionsSay_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<QString>("word");
    QTest::newRow("OK by default") << QStringList() << QString();
    QTest::newRow("--no-dialtone") << QStringList{"--no-dialtone"} << QStringLiteral("NO DIALTONE");
    QTest::newRow("--busy") << QStringList{"--busy"} << QStringLiteral("BUSY");
    QTest::newRow("--error") << QStringList{"--error"} << QStringLiteral("ERROR");
    QTest::newRow("--busy without echo")
        << QStringList{"--busy", "--no-echo"} << QStringLiteral("BUSY");
}

void TestModemSim::answersADialAsItsOptionsSay()
{
    QFETCH(QStringList, mode);
    QFETCH(QString, word);
    SimulatedModem m(mode);
    QVERIFY(!m.device.isEmpty());
    QCOMPARE(m.line.OpenPortForDial(nullptr), ModemLine::OpenResult::Opened);
    m.line.SendDialCommand(QStringLiteral("555.0101"));
    bool ok = false;
    const auto answered = [&m, &ok] {
        ok = ok || m.line.PollModemReply() == ModemLine::PollResult::OkSeen;
        return ok || !m.line.finalWord().isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered(), Patience);
    QCOMPARE(ok, word.isEmpty());
    QCOMPARE(m.line.finalWord(), word);
    QCOMPARE(m.line.ModemReply().contains("OK"), word.isEmpty());
    // The dial was taken as a voice dial, and the hang-up after it as ever.
    m.line.HangUpModem();
    QTRY_VERIFY_WITH_TIMEOUT(simulatorLog().contains(" HANGUP\n"), Patience);
    QVERIFY(simulatorLog().contains(" DIAL 5550101 (voice)\n"));
}

// A whole dial from the list through the dial cycle: the record of the call
// holds what the simulator answered. The user aborts a dial the modem said
// no to once its word shows, or one it never answers.
void TestModemSim::eachOutcomeIsRecorded_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<CallRecord::Outcome>("outcome");
    QTest::addColumn<QString>("detail");
    QTest::newRow("OK") << QStringList() << CallRecord::Outcome::Dialed << QString();
    QTest::newRow("NO DIALTONE") << QStringList{"--no-dialtone"} << CallRecord::Outcome::Aborted
                                 << QStringLiteral("NO DIALTONE");
    QTest::newRow("BUSY") << QStringList{"--busy"} << CallRecord::Outcome::Aborted
                          << QStringLiteral("BUSY");
    QTest::newRow("ERROR") << QStringList{"--error"} << CallRecord::Outcome::Aborted
                           << QStringLiteral("ERROR");
    QTest::newRow("no answer") << QStringList{"--never-answer"} << CallRecord::Outcome::Aborted
                               << QString();
}

void TestModemSim::eachOutcomeIsRecorded()
{
    QFETCH(QStringList, mode);
    QFETCH(CallRecord::Outcome, outcome);
    QFETCH(QString, detail);
    SimulatedModem m(mode);
    QVERIFY(!m.device.isEmpty());
    DialCycle cycle(m.s.form, m.s.shell, m.line);
    QList<CallRecord> calls;
    cycle.setCallRecorder([&calls](const CallRecord& call) { calls << call; });
    QObject::connect(&m.s.form, &MainForm::statusChanged, &m.s.form,
                     [&m, detail](const QString& status) {
                         if (!detail.isEmpty() && status == QStringLiteral("Modem: ") + detail)
                             m.s.form.cmdAbort_Click();
                     });
    // The wait for OK runs in the event loop: a modem that never answers
    // is given up from a timer, once the dial has reached it.
    QTimer giveUp;
    QObject::connect(&giveUp, &QTimer::timeout, &m.s.form, [&m, &giveUp] {
        if (simulatorLog().contains(" DIAL 5550101 (voice)\n")) {
            giveUp.stop();
            m.s.form.cmdAbort_Click();
        }
    });
    if (mode == QStringList{"--never-answer"})
        giveUp.start(20);
    m.s.select(0);
    m.s.form.ListDoubleClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!m.s.form.dial().DialInProgress(), Patience);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].outcome, outcome);
    QCOMPARE(calls[0].detail, detail);
    QCOMPARE(calls[0].number, "555.0101");
    QCOMPARE(calls[0].line, QStringLiteral("COM1 ") + QString::fromLocal8Bit(m.device));
    QTRY_VERIFY_WITH_TIMEOUT(simulatorLog().contains(" HANGUP\n"), Patience);
}

QTEST_GUILESS_MAIN(TestModemSim)
#include "tst_modemsim.moc"
