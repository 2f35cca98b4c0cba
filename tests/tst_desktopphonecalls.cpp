// DesktopPhoneCalls against stand-ins for the desktop's telephony services:
// python3-dbusmock playing the audio server's telephony service, and BlueZ
// (its bluez5 template) with a telephony gateway under the phone's device,
// both on a private bus that the test starts and passes in as the session
// and the system bus. Each gateway answers as its service does
// (tests/support/dbusmock_telephony.py): the audio server's Dial with the
// new call's object, BlueZ's with nothing, and BlueZ's HangupAll not at all.

#include "platform/DesktopPhoneCalls.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Drives one DesktopPhoneCalls object through find, dial and hangUpAll, and checks the signals it
// emits and, where the exact requests matter, the log that the mock gateways write. A test first
// starts the mock services its row asks for, then creates the object, attaches signal spies and
// waits for each request's answer before making the next. The helpers talk to the mocks with
// blocking calls, while the object under test answers by signals, which is why waits with a time
// limit follow its requests. Both mocks share one log file, and cleanup removes it together with
// the mock processes, so that rows stay independent.
constexpr int Patience = PrivateBus::Patience;

const QString AudioServer = QStringLiteral("org.pipewire.Telephony");
const QString AudioServerPath = QStringLiteral("/org/pipewire/Telephony");
const QString Bluez = QStringLiteral("org.bluez");
const QString DBusMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString Phone = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString OtherPhone = QStringLiteral("AA:BB:CC:DD:EE:02");
// BlueZ's object path for Phone on the adapter hci0, with the colons of the address turned into
// underscores. It has to change together with Phone, because startBluez adds the device by its
// address and puts the gateway under this path.
const QString PhonePath = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");
// TARNIVEL_TEST_SUPPORT has to be defined as a quoted string, since it is joined with the literal
// after it.
const QString Template = QStringLiteral(TARNIVEL_TEST_SUPPORT "/dbusmock_telephony.py");

// The connection is opened under a name by the first call, and later calls get the same one back.
// The address is therefore settled by that first call, which has to come after initTestCase has
// set the variable.
QDBusConnection bus()
{
    return QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"),
                                         QStringLiteral("stand-ins"));
}

// Blocks until the reply or for at most Patience milliseconds. A failure comes back as a message
// of the error type, so callers check type() before they go on.
QDBusMessage callOn(const QString& service, const QString& path, const QString& interface,
                    const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus().call(message, QDBus::Block, Patience);
}

} // namespace

class TestDesktopPhoneCalls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void callsThroughTheService_data();
    void callsThroughTheService();
    void bluezGatewayEndsCallsOneByOne_data();
    void bluezGatewayEndsCallsOneByOne();
    void aPhoneNoServiceHoldsIsNotFound_data();
    void aPhoneNoServiceHoldsIsNotFound();
    void failuresSayWhy_data();
    void failuresSayWhy();

private:
    // The gateway maps are taken by value: the helpers add keys of their own, and the caller's map
    // stays as it was.
    void startAudioServer(QVariantMap gateway);
    void startBluez(QVariantMap gateway);
    void start(QProcess& mock, const QString& service, const QStringList& arguments);
    void addGateway(const QString& service, const QString& path, QVariantMap parameters);
    QStringList gatewayLog() const;

    // Members are destroyed in reverse order, so the mock processes go before the folder they log
    // to and the bus they are connected to.
    PrivateBus m_bus;
    QTemporaryDir m_folder;
    QProcess m_audioServer;
    QProcess m_bluez;
};

void TestDesktopPhoneCalls::initTestCase()
{
    // A skip here skips the whole test class, so a machine without the needed tools reports a
    // reason and no failures.
    if (const QString missing = m_bus.missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QString error;
    const QByteArray address = m_bus.start(error);
    QVERIFY2(!address.isEmpty(), qPrintable(error));
    // One bus stands for both: the stand-ins claim different names.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    QVERIFY(bus().isConnected());
    QVERIFY(m_folder.isValid());
}

void TestDesktopPhoneCalls::cleanupTestCase()
{
    m_bus.stop();
}

void TestDesktopPhoneCalls::cleanup()
{
    for (QProcess* mock : {&m_audioServer, &m_bluez}) {
        if (mock->state() != QProcess::NotRunning) {
            // The QProcess members are used again by the next row, and a process that still runs
            // cannot be started anew. Waiting for the end makes the member ready for that.
            mock->kill();
            mock->waitForFinished(Patience);
        }
    }
    // The next stand-ins must not meet these ones' names.
    QTRY_VERIFY_WITH_TIMEOUT(!bus().interface()->isServiceRegistered(AudioServer) &&
                                 !bus().interface()->isServiceRegistered(Bluez),
                             Patience);
    // gatewayLog reads the whole file, so lines left behind would be compared as if the next row
    // had caused them.
    QFile::remove(m_folder.filePath(QStringLiteral("gateway.log")));
}

void TestDesktopPhoneCalls::start(QProcess& mock, const QString& service,
                                  const QStringList& arguments)
{
    m_bus.startMock(mock, arguments);
    QVERIFY(mock.waitForStarted(Patience));
    // The wait ends when the name appears or when the process has ended, so a mock that dies at
    // its start is reported at once and not after the full Patience. The check below tells the two
    // cases apart.
    QTRY_VERIFY_WITH_TIMEOUT(bus().interface()->isServiceRegistered(service) ||
                                 mock.state() == QProcess::NotRunning,
                             Patience);
    QCOMPARE(mock.state(), QProcess::Running);
}

// Has the running mock load the template file with these parameters. The call blocks until the
// mock has replied, so the gateway is in place before a test calls find.
void TestDesktopPhoneCalls::addGateway(const QString& service, const QString& path,
                                       QVariantMap parameters)
{
    parameters.insert(QStringLiteral("log"), m_folder.filePath(QStringLiteral("gateway.log")));
    const QDBusMessage reply =
        callOn(service, path, DBusMock, QStringLiteral("AddTemplate"), {Template, parameters});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// The audio server's telephony service with one gateway, as gateway says.
void TestDesktopPhoneCalls::startAudioServer(QVariantMap gateway)
{
    // The -m option makes the mock implement the standard ObjectManager interface, through which a
    // client can list the objects below the service's path. The other arguments are the bus name,
    // the path and the main interface.
    start(
        m_audioServer, AudioServer,
        {QStringLiteral("-m"), AudioServer, AudioServerPath, QStringLiteral("org.ofono.Manager")});
    gateway.insert(QStringLiteral("kind"), QStringLiteral("audio-server"));
    // The explicit QString puts a plain string into the variant even where QStringBuilder makes +
    // return an expression type.
    gateway.insert(QStringLiteral("path"), QString(AudioServerPath + QStringLiteral("/ag1")));
    addGateway(AudioServer, AudioServerPath, gateway);
}

// BlueZ with the phone and a telephony gateway under it, as gateway says.
void TestDesktopPhoneCalls::startBluez(QVariantMap gateway)
{
    start(m_bluez, Bluez, {QStringLiteral("--template"), QStringLiteral("bluez5")});
    const QString mock = QStringLiteral("org.bluez.Mock");
    // The adapter comes first because AddDevice names it, and the gateway comes last because its
    // path lies below a device.
    QDBusMessage reply = callOn(Bluez, QStringLiteral("/"), mock, QStringLiteral("AddAdapter"),
                                {QStringLiteral("hci0"), QStringLiteral("desk")});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    reply = callOn(Bluez, QStringLiteral("/"), mock, QStringLiteral("AddDevice"),
                   {QStringLiteral("hci0"), Phone, QStringLiteral("Pixel")});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    gateway.insert(QStringLiteral("kind"), QStringLiteral("bluez"));
    // A path given by the caller wins, which lets a row put the gateway under a device other than
    // Phone. Otherwise it becomes PhonePath plus /telephony0.
    if (!gateway.contains(QStringLiteral("path")))
        gateway.insert(QStringLiteral("path"), QString(PhonePath + QStringLiteral("/telephony0")));
    addGateway(Bluez, QStringLiteral("/"), gateway);
}

// A log that cannot be opened reads as an empty list, so a row in which no gateway was asked for
// anything compares equal to an empty expectation.
QStringList TestDesktopPhoneCalls::gatewayLog() const
{
    QFile file(m_folder.filePath(QStringLiteral("gateway.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void TestDesktopPhoneCalls::callsThroughTheService_data()
{
    QTest::addColumn<bool>("audioServer");
    QTest::addColumn<bool>("bluez");
    QTest::addColumn<QString>("by");
    QTest::addColumn<QStringList>("asked");
    const QStringList audioServer{QStringLiteral("Dial +12125550150"), QStringLiteral("HangupAll")};
    QTest::newRow("the audio server's") << true << false << "the audio server" << audioServer;
    // BlueZ takes the number as a tel: URI, and ends the call it made by
    // the call's own Hangup.
    QTest::newRow("BlueZ's") << false << true << "the Bluetooth service"
                             << QStringList{QStringLiteral("Dial tel:+12125550150"),
                                            QStringLiteral("Hangup ") + PhonePath +
                                                QStringLiteral("/telephony0/call1")};
    // Both gateways write to the same log, so a request that also went to BlueZ would show up as
    // an extra line and fail the comparison.
    QTest::newRow("both: the audio server's first")
        << true << true << "the audio server" << audioServer;
}

void TestDesktopPhoneCalls::callsThroughTheService()
{
    QFETCH(bool, audioServer);
    QFETCH(bool, bluez);
    QFETCH(QString, by);
    QFETCH(QStringList, asked);
    if (audioServer) // the address as the service writes it, in small letters
        startAudioServer({{QStringLiteral("address"), Phone.toLower()}});
    if (bluez)
        startBluez({});
    // The same connection is passed for the session bus and the system bus, as both services live
    // on the one private bus.
    DesktopPhoneCalls calls(bus(), bus());
    QSignalSpy found(&calls, &PhoneCallService::found);
    QSignalSpy notFound(&calls, &PhoneCallService::notFound);
    QSignalSpy dialedSpy(&calls, &PhoneCallService::dialed);
    QSignalSpy hungUp(&calls, &PhoneCallService::hungUp);
    QSignalSpy failed(&calls, &PhoneCallService::failed);

    calls.find(Phone);
    // Waiting for either answer lets a wrong notFound fail the checks below at once instead of
    // using up Patience. The waits for dialed and hungUp include failed for the same reason.
    QTRY_VERIFY_WITH_TIMEOUT(!found.isEmpty() || !notFound.isEmpty(), Patience);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).at(0).toString(), by);

    calls.dial(QStringLiteral("+12125550150"));
    QTRY_VERIFY_WITH_TIMEOUT(!dialedSpy.isEmpty() || !failed.isEmpty(), Patience);
    QCOMPARE(failed.size(), 0);
    calls.hangUpAll();
    QTRY_VERIFY_WITH_TIMEOUT(!hungUp.isEmpty() || !failed.isEmpty(), Patience);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(gatewayLog(), asked);
}

void TestDesktopPhoneCalls::bluezGatewayEndsCallsOneByOne_data()
{
    QTest::addColumn<int>("calls");
    QTest::newRow("no call: nothing to end") << 0;
    QTest::newRow("one call") << 1;
    QTest::newRow("two calls") << 2;
}

// BlueZ's HangupAll answers NotSupported: each call under the gateway is
// ended by its own Hangup, and a gateway without calls is done at once.
void TestDesktopPhoneCalls::bluezGatewayEndsCallsOneByOne()
{
    QFETCH(int, calls);
    startBluez({});
    DesktopPhoneCalls service(bus(), bus());
    QSignalSpy found(&service, &PhoneCallService::found);
    QSignalSpy dialed(&service, &PhoneCallService::dialed);
    QSignalSpy hungUp(&service, &PhoneCallService::hungUp);
    QSignalSpy failed(&service, &PhoneCallService::failed);
    service.find(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, Patience);
    QStringList asked;
    for (int call = 1; call <= calls; ++call) {
        service.dial(QStringLiteral("+1212555015%1").arg(call));
        QTRY_VERIFY_WITH_TIMEOUT(!dialed.isEmpty() || !failed.isEmpty(), Patience);
        QCOMPARE(failed.size(), 0);
        // The spy keeps its signals, so without this the next round's wait would be met by the
        // previous call's dialed. With two calls the numbers are +12125550151 and +12125550152.
        dialed.clear();
        asked.append(QStringLiteral("Dial tel:+1212555015%1").arg(call));
    }
    service.hangUpAll();
    QTRY_VERIFY_WITH_TIMEOUT(!hungUp.isEmpty() || !failed.isEmpty(), Patience);
    // value() gives an empty text when the spy holds nothing, where at(0) would be out of range
    // while the message is built.
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    // One hungUp answers the whole request, whether it ended no call, one or two.
    QCOMPARE(hungUp.size(), 1);
    // The order in which the calls are ended is left open, so only that part of the log is sorted.
    // With two calls the log has four lines: the first two, the dials, must match in order, and
    // mid(2) yields the two Hangup lines.
    QStringList ended = gatewayLog().mid(calls);
    ended.sort();
    for (int call = 1; call <= calls; ++call)
        asked.append(QStringLiteral("Hangup %1/telephony0/call%2").arg(PhonePath).arg(call));
    QCOMPARE(gatewayLog().mid(0, calls) + ended, asked);
}

void TestDesktopPhoneCalls::aPhoneNoServiceHoldsIsNotFound_data()
{
    QTest::addColumn<QString>("audioServerHolds");
    QTest::addColumn<QString>("bluezState");
    QTest::addColumn<QString>("bluezPath");
    // An empty first column means that the audio server is not started, and an empty second one
    // that BlueZ is not. Here find has to answer notFound with neither name on the bus.
    QTest::newRow("no service runs") << QString() << QString() << QString();
    QTest::newRow("the audio server holds another phone") << OtherPhone << QString() << QString();
    QTest::newRow("BlueZ's gateway still connecting")
        << QString() << QStringLiteral("slc_connecting") << QString();
    // The state is the one that would do, so only the path can rule this gateway out: BlueZ knows
    // Phone as a device, but the gateway lies under the other address.
    QTest::newRow("BlueZ's gateway under another device")
        << QString() << QStringLiteral("connected")
        << QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_02/telephony0");
}

void TestDesktopPhoneCalls::aPhoneNoServiceHoldsIsNotFound()
{
    QFETCH(QString, audioServerHolds);
    QFETCH(QString, bluezState);
    QFETCH(QString, bluezPath);
    if (!audioServerHolds.isEmpty())
        startAudioServer({{QStringLiteral("address"), audioServerHolds}});
    if (!bluezState.isEmpty()) {
        QVariantMap gateway{{QStringLiteral("state"), bluezState}};
        // An empty path must not be inserted, because startBluez only checks whether the key is
        // there and would then leave out its default.
        if (!bluezPath.isEmpty())
            gateway.insert(QStringLiteral("path"), bluezPath);
        startBluez(gateway);
    }
    DesktopPhoneCalls calls(bus(), bus());
    QSignalSpy found(&calls, &PhoneCallService::found);
    QSignalSpy notFound(&calls, &PhoneCallService::notFound);
    calls.find(Phone);
    QTRY_VERIFY_WITH_TIMEOUT(!found.isEmpty() || !notFound.isEmpty(), Patience);
    QCOMPARE(notFound.size(), 1);
    QCOMPARE(found.size(), 0);
}

void TestDesktopPhoneCalls::failuresSayWhy_data()
{
    QTest::addColumn<QString>("dialError");
    QTest::addColumn<QString>("hangUpError");
    QTest::addColumn<QString>("dialSays");
    // An empty expected text means that failed must not be emitted for that request.
    QTest::addColumn<QString>("hangUpSays");
    // The phone said +CME ERROR: 30.
    QTest::newRow("the dial refused")
        << "org.pipewire.Telephony.Error.CME" << QString()
        << "The phone AA:BB:CC:DD:EE:01 refused the call (no network service)." << QString();
    // The phone said ERROR, or was slower than the audio server waits.
    QTest::newRow("the dial failed")
        << "org.pipewire.Telephony.Error.Failed" << QString()
        << "The phone AA:BB:CC:DD:EE:01 refused the call, or took longer than the 2 seconds "
           "the audio server waits for its answer (Method call failed). A slow phone may be "
           "dialing all the same: look at the phone before you dial again."
        << QString();
    // The same error name counts differently by request: for a dial it is a failure to report,
    // while for a hang-up, as in the next row, it is taken as done.
    QTest::newRow("no call can be placed now")
        << "org.pipewire.Telephony.Error.InvalidState" << QString()
        << "The phone AA:BB:CC:DD:EE:01 cannot place a call now (The current state does not "
           "allow this method call)."
        << QString();
    // A phone without a call has nothing left to end.
    QTest::newRow("no call to end")
        << QString() << "org.pipewire.Telephony.Error.InvalidState" << QString() << QString();
    QTest::newRow("the hang-up refused")
        << QString() << "org.pipewire.Telephony.Error.Failed" << QString()
        << "The phone AA:BB:CC:DD:EE:01 did not end its call (Method call failed).";
}

void TestDesktopPhoneCalls::failuresSayWhy()
{
    QFETCH(QString, dialError);
    QFETCH(QString, hangUpError);
    QFETCH(QString, dialSays);
    QFETCH(QString, hangUpSays);
    // The code 30 is passed in every row, but only the row with the CME error expects its meaning,
    // "no network service", in the text.
    startAudioServer({{QStringLiteral("address"), Phone},
                      {QStringLiteral("dial_error"), dialError},
                      {QStringLiteral("cme"), 30},
                      {QStringLiteral("hangup_error"), hangUpError}});
    DesktopPhoneCalls calls(bus(), bus());
    QSignalSpy found(&calls, &PhoneCallService::found);
    QSignalSpy dialed(&calls, &PhoneCallService::dialed);
    QSignalSpy hungUp(&calls, &PhoneCallService::hungUp);
    QSignalSpy failed(&calls, &PhoneCallService::failed);
    calls.find(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, Patience);

    calls.dial(QStringLiteral("+12125550150"));
    QTRY_VERIFY_WITH_TIMEOUT(!dialed.isEmpty() || !failed.isEmpty(), Patience);
    // Dial and hang-up report through the same failed signal. takeFirst removes the dial's
    // failure, so that it neither ends the wait for the hang-up nor gets compared as its text.
    QCOMPARE(failed.isEmpty() ? QString() : failed.takeFirst().at(0).toString(), dialSays);

    // The hang-up is asked for even after a refused dial, so each row checks both requests on the
    // same object.
    calls.hangUpAll();
    QTRY_VERIFY_WITH_TIMEOUT(!hungUp.isEmpty() || !failed.isEmpty(), Patience);
    QCOMPARE(failed.isEmpty() ? QString() : failed.takeFirst().at(0).toString(), hangUpSays);
}

// The guiless main creates a QCoreApplication, which gives the event loop that D-Bus replies need
// without requiring a display. The moc file is included below because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestDesktopPhoneCalls)
#include "tst_desktopphonecalls.moc"
