// The modem line against tarnivel-modemsim on its pseudo-terminal: the
// simulator answers a dial as each of its options says.

#include "dialing/ModemLine.h"
#include "platform/SerialPortComm.h"
#include "StartedForm.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// A bound for a wait that should end at once; a slow machine stays far within it.
constexpr int Patience = 30000;

// The simulator started with the given options, and a modem line on COM1
// pointing at the device it prints.
class SimulatedModem
{
public:
    explicit SimulatedModem(const QStringList& mode)
        : s({}, "[Tarnivel]\r\nPause1=0\r\nPause2=0\r\nPause3=0\r\nPause4=100\r\n"),
          line(s.form, comm)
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

class TestModemSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answersADialAsItsOptionsSay_data();
    void answersADialAsItsOptionsSay();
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

QTEST_GUILESS_MAIN(TestModemSim)
#include "tst_modemsim.moc"
