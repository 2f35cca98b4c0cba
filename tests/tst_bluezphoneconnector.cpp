// BluezPhoneConnector against a stand-in for BlueZ on a private system bus
// that the test starts: python3-dbusmock's bluez5 template, with
// tests/support/dbusmock_bluez.py playing bluetoothd's external profiles (it
// keeps its own copy of every link it hands over, answers a connect of a
// linked phone without a link, refuses a UUID another program holds). The
// phone at the far end of each link echoes what it gets.

#include "FakePhoneConnector.h"
#include "platform/BluezPhoneConnector.h"
#include "platform/HandsFreeRole.h"
#include "platform/SocketLink.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A bound for a wait that should end at once; a slow machine stays far within it.
constexpr int Patience = 15000;

const QString Bluez = QStringLiteral("org.bluez");
const QString MockInterface = QStringLiteral("org.bluez.Mock");
const QString DBusMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString DeviceInterface = QStringLiteral("org.bluez.Device1");
const QString Gateway = QStringLiteral("0000111f-0000-1000-8000-00805f9b34fb");
const QString Unit = QStringLiteral("0000111e-0000-1000-8000-00805f9b34fb");
const QString Phone = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString OtherPhone = QStringLiteral("AA:BB:CC:DD:EE:02");
const QString Template = QStringLiteral(TARNIVEL_TEST_SUPPORT "/dbusmock_bluez.py");
const QString Rejected = QStringLiteral("org.bluez.Error.Rejected");

// hci0 is the adapter that addAdapter() makes: "AA:BB:CC:DD:EE:01" gives
// "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01". The address is copied first because replace() changes
// its string in place. Letters keep their case, so the address must be written as it was given to
// AddDevice.
QString devicePath(const QString& address)
{
    return QStringLiteral("/org/bluez/hci0/dev_") + QString(address).replace(u':', u'_');
}

// Qt opens the system bus once and hands out the same connection from then on. The first call
// fixes which bus is used, so the address has to be in the environment before it.
QDBusConnection bus()
{
    return QDBusConnection::systemBus();
}

// An error comes back as a message of type ErrorMessage, so callers that need success check the
// type. Our event loop does not run during the wait, and calls made to our profile stay unanswered
// until this returns.
QDBusMessage callBluez(const QString& path, const QString& interface, const QString& method,
                       const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(Bluez, path, interface, method);
    message.setArguments(arguments);
    return bus().call(message, QDBus::Block, Patience);
}

// What BlueZ's log of our profile should say it was registered with: our
// connection as its owner.
QString registration()
{
    return QStringLiteral("register %1 /org/tarnivel/handsfree %2 client - -")
        .arg(bus().baseService(), Unit);
}

// Takes at most 256 bytes a call and appends them, so a caller can poll until enough has come.
// False means that nothing is waiting or that the far end is closed; MSG_DONTWAIT keeps it from
// blocking even on a blocking descriptor.
bool readable(int fd, QByteArray& into)
{
    std::array<char, 256> buffer{};
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got > 0)
        into.append(buffer.data(), got);
    return got > 0;
}

// The far end of fd has closed it (every copy of it).
bool closedAtFarEnd(int fd)
{
    // recv() gives 0 at the end of the stream and -1 while the far end is open but silent. A
    // waiting byte would be consumed and answered with false, so this suits a socket on which no
    // data is expected.
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// The connector's answer to listPhones(), waited for; a failure's few words
// go to brief.
Result<QList<PairedPhone>> listed(PhoneConnector& connector, QString* brief = nullptr)
{
    QSignalSpy phones(&connector, &PhoneConnector::phonesListed);
    QSignalSpy failed(&connector, &PhoneConnector::listFailed);
    connector.listPhones();
    if (!QTest::qWaitFor([&] { return !phones.isEmpty() || !failed.isEmpty(); }, Patience))
        return Failure{QStringLiteral("no answer")};
    if (!failed.isEmpty()) {
        if (brief)
            *brief = failed.at(0).at(1).toString();
        return Failure{failed.at(0).at(0).toString()};
    }
    return phones.at(0).at(0).value<QList<PairedPhone>>();
}

// A call to our profile object from a connection other than BlueZ's.
QDBusMessage fromIntruder(const QString& method, const QVariantList& arguments)
{
    QDBusConnection intruder = QDBusConnection::connectToBus(
        qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("intruder"));
    QDBusMessage message = QDBusMessage::createMethodCall(
        bus().baseService(), QLatin1String(BluezPhoneConnector::ProfilePath),
        QStringLiteral("org.bluez.Profile1"), method);
    message.setArguments(arguments);
    // Waited for in the event loop: the connector answers in this thread.
    const QDBusPendingCall answer = intruder.asyncCall(message, Patience);
    if (!QTest::qWaitFor([&] { return answer.isFinished(); }, Patience))
        return {};
    return answer.reply();
}

} // namespace

class TestBluezPhoneConnector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listsPairedGateways();
    void listTakesOnlyWellFormedValues();
    void listFailures_data();
    void listFailures();
    void listingWaitsForNobody();
    void connectLinksThePhone();
    void eachLinkEndsAtThePhoneAndTheNextIsNew();
    void findsThePhoneAmongThousandsOfDevices();
    void registersAgainWhenBluezRestarts();
    void takesOurOwnProfileThatBluezStillHolds();
    void refusesLinksNotAskedFor_data();
    void refusesLinksNotAskedFor();
    void aFloodOfOffersLeavesBluezLinkTaken();
    void bluezEndsTheLink_data();
    void bluezEndsTheLink();
    void refusesEndsFromOthers_data();
    void refusesEndsFromOthers();
    void aConnectWithoutALinkIsHeldElsewhere();
    void aRoleHeldElsewhereSaysWhatToChange_data();
    void aRoleHeldElsewhereSaysWhatToChange();
    void connectFailures_data();
    void connectFailures();
    void fakeHandsOutOneEndOfAPair();

private:
    void startBluez(const QVariantMap& parameters = {});
    void addAdapter();
    void addPhone(const QString& address, const QString& name);
    void updateProperties(const QString& path, const QString& interface,
                          const QVariantMap& properties);
    void addLinkingPhone(const QVariantMap& parameters = {});
    void callMock(const QString& method, const QVariantList& arguments = {});
    QStringList hfLog();
    // A connect to the phone, waited for until it is linked; the link
    // wrapped as PhoneLine wraps it.
    std::unique_ptr<SocketLink> linkedPhone();

    PrivateBus m_bus;
    QProcess m_bluez;
    QTemporaryDir m_procRoot;
    std::unique_ptr<BluezPhoneConnector> m_connector;
};

void TestBluezPhoneConnector::initTestCase()
{
    if (const QString missing = m_bus.missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QString error;
    const QByteArray address = m_bus.start(error);
    QVERIFY2(!address.isEmpty(), qPrintable(error));
    // Before the first use of the system bus, which Qt keeps for the process.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    QVERIFY(bus().isConnected());
    QVERIFY(m_procRoot.isValid());
}

void TestBluezPhoneConnector::cleanupTestCase()
{
    m_bus.stop();
}

void TestBluezPhoneConnector::init()
{
    // No audio server runs among the processes the connector looks at.
    m_connector = std::make_unique<BluezPhoneConnector>(nullptr, m_procRoot.path());
}

void TestBluezPhoneConnector::cleanup()
{
    m_connector.reset();
    if (m_bluez.state() != QProcess::NotRunning) {
        m_bluez.kill();
        m_bluez.waitForFinished(Patience);
    }
    // The next stand-in must not meet this one's name.
    QTRY_VERIFY_WITH_TIMEOUT(!bus().interface()->isServiceRegistered(Bluez), Patience);
    QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
    QDir(m_procRoot.path()).removeRecursively();
    QDir().mkpath(m_procRoot.path());
}

void TestBluezPhoneConnector::startBluez(const QVariantMap& parameters)
{
    m_bus.startMock(m_bluez, {QStringLiteral("--template"), QStringLiteral("bluez5"),
                              QStringLiteral("--system")});
    QVERIFY(m_bluez.waitForStarted(Patience));
    QTRY_VERIFY_WITH_TIMEOUT(bus().interface()->isServiceRegistered(Bluez) ||
                                 m_bluez.state() == QProcess::NotRunning,
                             Patience);
    QCOMPARE(m_bluez.state(), QProcess::Running);
    const QDBusMessage reply = callBluez(QStringLiteral("/"), DBusMock,
                                         QStringLiteral("AddTemplate"), {Template, parameters});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void TestBluezPhoneConnector::addAdapter()
{
    callMock(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("desk")});
}

// A paired phone offering the audio gateway, as the template pairs one.
void TestBluezPhoneConnector::addPhone(const QString& address, const QString& name)
{
    callMock(QStringLiteral("AddDevice"), {QStringLiteral("hci0"), address, name});
    callMock(QStringLiteral("PairDevice"), {QStringLiteral("hci0"), address, 5898764});
}

// The map travels as a{sv}, so a value keeps the type it has here. That lets
// listTakesOnlyWellFormedValues() set Paired to the text "true" where a boolean belongs.
// Properties not in the map are left as they were.
void TestBluezPhoneConnector::updateProperties(const QString& path, const QString& interface,
                                               const QVariantMap& properties)
{
    const QDBusMessage reply =
        callBluez(path, DBusMock, QStringLiteral("UpdateProperties"), {interface, properties});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void TestBluezPhoneConnector::callMock(const QString& method, const QVariantList& arguments)
{
    const QDBusMessage reply = callBluez(QStringLiteral("/"), MockInterface, method, arguments);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage,
             qPrintable(method + QStringLiteral(": ") + reply.errorMessage()));
}

// A stand-in with the phone Pixel, paired.
void TestBluezPhoneConnector::addLinkingPhone(const QVariantMap& parameters)
{
    startBluez(parameters);
    addAdapter();
    addPhone(Phone, QStringLiteral("Pixel"));
}

QStringList TestBluezPhoneConnector::hfLog()
{
    return callBluez(QStringLiteral("/"), MockInterface, QStringLiteral("HfLog"))
        .arguments()
        .value(0)
        .toStringList();
}

std::unique_ptr<SocketLink> TestBluezPhoneConnector::linkedPhone()
{
    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    QSignalSpy held(m_connector.get(), &PhoneConnector::heldElsewhere);
    m_connector->connectPhone(Phone);
    if (!QTest::qWaitFor([&] { return !linked.isEmpty() || !failed.isEmpty() || !held.isEmpty(); },
                         Patience))
        return nullptr;
    if (linked.isEmpty()) {
        qWarning() << "no link:" << failed.value(0).value(0) << held.value(0).value(0);
        return nullptr;
    }
    return std::make_unique<SocketLink>(linked.at(0).at(0).toInt());
}

void TestBluezPhoneConnector::listsPairedGateways()
{
    startBluez();
    addAdapter();
    addPhone(Phone, QStringLiteral("Zed"));
    addPhone(OtherPhone, QStringLiteral("Pixel"));
    // The name the user gave it goes before the phone's own.
    updateProperties(devicePath(OtherPhone), DeviceInterface,
                     {{QStringLiteral("Alias"), QStringLiteral("alpha")}});
    // Seen but never paired.
    callMock(
        QStringLiteral("AddDevice"),
        {QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:03"), QStringLiteral("Stranger")});
    // Paired, but a headset: no audio gateway.
    callMock(
        QStringLiteral("AddDevice"),
        {QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:04"), QStringLiteral("Headset")});
    updateProperties(devicePath(QStringLiteral("AA:BB:CC:DD:EE:04")), DeviceInterface,
                     {{QStringLiteral("Paired"), true},
                      {QStringLiteral("UUIDs"),
                       QStringList{QStringLiteral("00001108-0000-1000-8000-00805f9b34fb"), Unit}}});

    const auto phones = listed(*m_connector);
    QVERIFY2(phones.ok(), qPrintable(phones.ok() ? QString() : phones.error().message));
    QCOMPARE(phones.value().size(), 2);
    QCOMPARE(phones.value().at(0).name, QStringLiteral("alpha"));
    QCOMPARE(phones.value().at(0).address, OtherPhone);
    QCOMPARE(phones.value().at(1).name, QStringLiteral("Zed"));
    QCOMPARE(phones.value().at(1).address, Phone);
}

// Values of the wrong type count as absent, and names are cut to what a
// Bluetooth name can be, without control characters.
void TestBluezPhoneConnector::listTakesOnlyWellFormedValues()
{
    startBluez();
    addAdapter();
    addPhone(Phone, QStringLiteral("Pixel"));
    addPhone(OtherPhone, QStringLiteral("Other"));
    addPhone(QStringLiteral("AA:BB:CC:DD:EE:03"), QStringLiteral("Third"));
    const QString alias = QStringLiteral("Long\n\x1b[2J") + QString(1000, u'x');
    updateProperties(devicePath(Phone), DeviceInterface, {{QStringLiteral("Alias"), alias}});
    updateProperties(devicePath(OtherPhone), DeviceInterface,
                     {{QStringLiteral("Paired"), QStringLiteral("true")}});
    updateProperties(devicePath(QStringLiteral("AA:BB:CC:DD:EE:03")), DeviceInterface,
                     {{QStringLiteral("Address"), QStringLiteral("not an address")}});

    const auto phones = listed(*m_connector);
    QVERIFY(phones.ok());
    QCOMPARE(phones.value().size(), 1);
    QCOMPARE(phones.value().at(0).address, Phone);
    const QString name = phones.value().at(0).name;
    QVERIFY(name.startsWith(QStringLiteral("Long[2Jxxx")));
    QCOMPARE(name.size(), 248 - 2);
}

void TestBluezPhoneConnector::listFailures_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("adapter");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("brief"); // for a menu item
    QTest::newRow("no bluetooth service")
        << false << false << QStringLiteral("not running") << "No Bluetooth service";
    QTest::newRow("no adapter") << true << false << QStringLiteral("No Bluetooth adapter")
                                << "No Bluetooth adapter";
    QTest::newRow("adapter off") << true << true << QStringLiteral("Bluetooth is off")
                                 << "Bluetooth is off";
}

// Listing and connecting fail alike, and say why.
void TestBluezPhoneConnector::listFailures()
{
    QFETCH(bool, running);
    QFETCH(bool, adapter);
    QFETCH(QString, says);
    if (running)
        startBluez();
    if (adapter) {
        addAdapter();
        addPhone(Phone, QStringLiteral("Pixel"));
        updateProperties(QStringLiteral("/org/bluez/hci0"), QStringLiteral("org.bluez.Adapter1"),
                         {{QStringLiteral("Powered"), false}});
    }
    QString brief;
    const auto phones = listed(*m_connector, &brief);
    QVERIFY(!phones.ok());
    QVERIFY2(phones.error().message.contains(says), qPrintable(phones.error().message));
    QTEST(brief, "brief");

    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    m_connector->connectPhone(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, Patience);
    QVERIFY2(failed.at(0).at(0).toString().contains(says),
             qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(linked.size(), 0);
}

// A BlueZ that never answers (stopped) leaves the caller free: the answer
// comes later, from the event loop, once the list's time is up.
void TestBluezPhoneConnector::listingWaitsForNobody()
{
    startBluez();
    addAdapter();
    addPhone(Phone, QStringLiteral("Pixel"));
    QCOMPARE(::kill(pid_t(m_bluez.processId()), SIGSTOP), 0);

    QSignalSpy phones(m_connector.get(), &PhoneConnector::phonesListed);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::listFailed);
    m_connector->listPhones();
    // Returned without an answer: nobody has given one yet.
    QVERIFY(phones.isEmpty());
    QVERIFY(failed.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, Patience);
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains(QStringLiteral("did not answer while listing the paired phones")),
             qPrintable(message));
    QVERIFY(phones.isEmpty());
    ::kill(pid_t(m_bluez.processId()), SIGCONT);
}

void TestBluezPhoneConnector::connectLinksThePhone()
{
    addLinkingPhone();

    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    m_connector->connectPhone(Phone.toLower());
    QTRY_VERIFY_WITH_TIMEOUT(!linked.isEmpty() || !failed.isEmpty(), Patience);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    QCOMPARE(linked.size(), 1);
    const int fd = linked.at(0).at(0).toInt();
    QVERIFY(fd >= 0);
    QVERIFY(::fcntl(fd, F_GETFL) & O_NONBLOCK);
    QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);

    // The link runs to the phone: what goes out comes back.
    const QByteArray sent("AT+BRSF=4\r");
    QCOMPARE(::send(fd, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL), ssize_t(sent.size()));
    QByteArray echoed;
    QTRY_VERIFY_WITH_TIMEOUT((readable(fd, echoed), echoed.size() >= sent.size()), Patience);
    QCOMPARE(echoed, sent);
    ::close(fd);
    // Our profile went to BlueZ as the Hands-Free unit, from our connection,
    // and BlueZ answered the connect once we had taken the link.
    QCOMPARE(hfLog(), (QStringList{registration(), QStringLiteral("connect ") + Gateway,
                                   QStringLiteral("new-connection"), QStringLiteral("reply:ok")}));
}

// BlueZ keeps a copy of the link it hands over: the link ends at the phone
// only when ours is shut down, and only then does the next connect make a
// new link rather than finding the old one.
void TestBluezPhoneConnector::eachLinkEndsAtThePhoneAndTheNextIsNew()
{
    addLinkingPhone();
    for (int dial = 1; dial <= 2; ++dial) {
        std::unique_ptr<SocketLink> link = linkedPhone();
        QVERIFY2(link, qPrintable(hfLog().join(u' ')));
        link->close();
        QTRY_COMPARE_WITH_TIMEOUT(hfLog().count(QStringLiteral("closed")), dial, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(hfLog().count(QStringLiteral("hup")), dial, Patience);
    }
    QCOMPARE(hfLog().count(QStringLiteral("new-connection")), 2);
    QVERIFY(!hfLog().contains(QStringLiteral("connect-already")));
}

// The phone is asked for by its object, however many devices BlueZ has
// seen nearby: more than a list of them is read.
void TestBluezPhoneConnector::findsThePhoneAmongThousandsOfDevices()
{
    startBluez();
    addAdapter();
    callMock(QStringLiteral("AddDevices"), {QStringLiteral("hci0"), 4100u});
    addPhone(Phone, QStringLiteral("Pixel"));

    std::unique_ptr<SocketLink> link = linkedPhone();
    QVERIFY(link);
    link->close();
}

// A restarted BlueZ has forgotten our profile: it is registered again.
void TestBluezPhoneConnector::registersAgainWhenBluezRestarts()
{
    addLinkingPhone();
    std::unique_ptr<SocketLink> link = linkedPhone();
    QVERIFY(link);
    link->close();

    m_bluez.kill();
    m_bluez.waitForFinished(Patience);
    QTRY_VERIFY_WITH_TIMEOUT(!bus().interface()->isServiceRegistered(Bluez), Patience);
    addLinkingPhone();
    link = linkedPhone();
    QVERIFY(link);
    link->close();
    QCOMPARE(hfLog().value(0), registration());
}

// BlueZ answers AlreadyExists only to the connection that registered the
// same object: ours, registered by an answer the connector never saw.
void TestBluezPhoneConnector::takesOurOwnProfileThatBluezStillHolds()
{
    addLinkingPhone();
    const QDBusMessage reply = callBluez(
        QStringLiteral("/org/bluez"), QStringLiteral("org.bluez.ProfileManager1"),
        QStringLiteral("RegisterProfile"),
        {QVariant::fromValue(QDBusObjectPath(QLatin1String(BluezPhoneConnector::ProfilePath))),
         Unit, QVariantMap{{QStringLiteral("Role"), QStringLiteral("client")}}});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));

    std::unique_ptr<SocketLink> link = linkedPhone();
    QVERIFY2(link, qPrintable(hfLog().join(u' ')));
    QVERIFY(hfLog().contains(QStringLiteral("refused %1: Already Exists").arg(Unit)));
    link->close();
}

// Each row gets one thing wrong: the stranger offers the right phone from the wrong caller, the
// other row offers the wrong phone from the right caller.
void TestBluezPhoneConnector::refusesLinksNotAskedFor_data()
{
    QTest::addColumn<bool>("stranger");
    QTest::newRow("from a caller other than org.bluez's owner") << true;
    QTest::newRow("for another device") << false;
}

void TestBluezPhoneConnector::refusesLinksNotAskedFor()
{
    QFETCH(bool, stranger);
    // The phone is slow to answer: the connect stays under way.
    addLinkingPhone({{QStringLiteral("link_delay_ms"), 600000}});
    addPhone(OtherPhone, QStringLiteral("Other"));

    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    m_connector->connectPhone(Phone);
    QTRY_VERIFY_WITH_TIMEOUT(hfLog().contains(QStringLiteral("connect ") + Gateway), Patience);

    if (stranger) {
        // Another program offers a link for the very phone, from a
        // connection of its own.
        std::array<int, 2> ends{};
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) == 0);
        const QDBusMessage answer =
            fromIntruder(QStringLiteral("NewConnection"),
                         {QVariant::fromValue(QDBusObjectPath(devicePath(Phone))),
                          QVariant::fromValue(QDBusUnixFileDescriptor(ends[1])), QVariantMap()});
        ::close(ends[1]);
        QCOMPARE(answer.errorName(), Rejected);
        // Nothing of the offered end is kept.
        QTRY_VERIFY_WITH_TIMEOUT(closedAtFarEnd(ends[0]), Patience);
        ::close(ends[0]);
    } else {
        // BlueZ hands over a link the other phone made: refused, and once
        // BlueZ has closed its copy, nothing of it stays open.
        callMock(QStringLiteral("OfferLink"),
                 {QVariant::fromValue(QDBusObjectPath(devicePath(OtherPhone)))});
        QTRY_VERIFY_WITH_TIMEOUT(hfLog().contains(QStringLiteral("reply:") + Rejected), Patience);
        QTRY_VERIFY_WITH_TIMEOUT(hfLog().contains(QStringLiteral("closed")), Patience);
    }
    QVERIFY(linked.isEmpty());
    QVERIFY(failed.isEmpty());
    // Still waiting for the phone, and quiet once dropped.
    m_connector->cancel();
    QTest::qWait(100);
    QVERIFY(linked.isEmpty());
    QVERIFY(failed.isEmpty());
}

// Another program floods our profile with links while the connect is under
// way: each is refused as it comes, and BlueZ's own is still taken.
void TestBluezPhoneConnector::aFloodOfOffersLeavesBluezLinkTaken()
{
    constexpr int Offers = 50;
    addLinkingPhone({{QStringLiteral("intruders"), Offers}});
    std::unique_ptr<SocketLink> link = linkedPhone();
    QVERIFY2(link, qPrintable(hfLog().join(u' ')));
    QTRY_COMPARE_WITH_TIMEOUT(hfLog().count(QStringLiteral("intruder:") + Rejected), Offers,
                              Patience);
    QVERIFY(hfLog().contains(QStringLiteral("reply:ok")));
    link->close();
}

void TestBluezPhoneConnector::bluezEndsTheLink_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the user disconnects the phone") << QStringLiteral("DisconnectPhone");
    QTest::newRow("the profile is disconnected") << QStringLiteral("DisconnectProfile");
    QTest::newRow("BlueZ lets our profile go") << QStringLiteral("ReleaseProfiles");
}

// BlueZ asks for the link it handed over to end: the connector passes the
// request on, and the link, shut down, ends at the phone.
void TestBluezPhoneConnector::bluezEndsTheLink()
{
    QFETCH(QString, how);
    addLinkingPhone();
    std::unique_ptr<SocketLink> link = linkedPhone();
    QVERIFY(link);
    QSignalSpy endRequested(m_connector.get(), &PhoneConnector::linkEndRequested);

    if (how == u"DisconnectPhone")
        callMock(how, {Phone});
    else if (how == u"ReleaseProfiles")
        callMock(how);
    else {
        // Answered only once we have answered BlueZ's request: not waited
        // for here, where the connector answers.
        QDBusMessage disconnect =
            QDBusMessage::createMethodCall(Bluez, devicePath(Phone), DeviceInterface, how);
        disconnect << Gateway;
        const QDBusPendingCall answer = bus().asyncCall(disconnect, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(answer.isFinished(), Patience);
        QVERIFY2(!answer.isError(), qPrintable(answer.error().message()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(endRequested.size(), 1, Patience);
    link->close();
    QTRY_VERIFY_WITH_TIMEOUT(hfLog().contains(QStringLiteral("closed")), Patience);
    QTest::qWait(100);
    QCOMPARE(endRequested.size(), 1);
}

void TestBluezPhoneConnector::refusesEndsFromOthers_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::newRow("RequestDisconnection")
        << QStringLiteral("RequestDisconnection")
        << QVariantList{QVariant::fromValue(QDBusObjectPath(devicePath(Phone)))};
    QTest::newRow("Release") << QStringLiteral("Release") << QVariantList{};
}

// Only BlueZ may end a link: another program's request is refused.
void TestBluezPhoneConnector::refusesEndsFromOthers()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    addLinkingPhone();
    std::unique_ptr<SocketLink> link = linkedPhone();
    QVERIFY(link);
    QSignalSpy endRequested(m_connector.get(), &PhoneConnector::linkEndRequested);

    QCOMPARE(fromIntruder(method, arguments).errorName(), Rejected);
    QTest::qWait(100);
    QCOMPARE(endRequested.size(), 0);
    link->close();
}

// A link of ours that was closed but never shut down stays up in BlueZ,
// which answers the next connect at once without handing over anything:
// that ends the connect there, saying what to do, without waiting out the
// connect's time.
void TestBluezPhoneConnector::aConnectWithoutALinkIsHeldElsewhere()
{
    addLinkingPhone();
    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    QSignalSpy held(m_connector.get(), &PhoneConnector::heldElsewhere);
    m_connector->connectPhone(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(linked.size(), 1, Patience);
    ::close(linked.at(0).at(0).toInt());

    m_connector->setConnectTimeout(60s);
    m_connector->connectPhone(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(held.size(), 1, Patience);
    QCOMPARE(hfLog().count(QStringLiteral("connect-already")), 1);
    const QString message = held.at(0).at(0).toString();
    for (const QString& part : QStringList{QStringLiteral("Pixel (") + Phone,
                                           QStringLiteral("bluetoothctl disconnect ") + Phone})
        QVERIFY2(message.contains(part), qPrintable(message));
    QCOMPARE(linked.size(), 1);
    QVERIFY(failed.isEmpty());
}

void TestBluezPhoneConnector::aRoleHeldElsewhereSaysWhatToChange_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<QByteArray>("maps");
    QTest::addColumn<QString>("says");
    QTest::newRow("by a program not running here")
        << QString() << QByteArray()
        << HandsFreeRole::advice({}, QStringLiteral("Pixel (%1)").arg(Phone));
    QTest::newRow("by WirePlumber 0.4")
        << QStringLiteral("wireplumber")
        << QByteArray("7f00-7f01 r-xp 0 08:01 5 /usr/lib/x86_64-linux-gnu/"
                      "libwireplumber-0.4.so.0.4.13\n")
        << HandsFreeRole::advice({HandsFreeRole::Holder::WirePlumber04},
                                 QStringLiteral("Pixel (%1)").arg(Phone));
}

// The audio server holds the Hands-Free role, as on a stock desktop: BlueZ
// refuses our profile, the phone's gateway is connected all the same (for
// the audio server, whose telephony service may then place the call), and
// the user is told what holds the role and what to change.
void TestBluezPhoneConnector::aRoleHeldElsewhereSaysWhatToChange()
{
    QFETCH(QString, process);
    QFETCH(QByteArray, maps);
    QFETCH(QString, says);
    if (!process.isEmpty()) {
        const QString folder = m_procRoot.filePath(QStringLiteral("4242"));
        QVERIFY(QDir().mkpath(folder));
        QFile comm(folder + QStringLiteral("/comm"));
        QVERIFY(comm.open(QIODevice::WriteOnly));
        comm.write(process.toUtf8() + '\n');
        comm.close();
        QFile mapsFile(folder + QStringLiteral("/maps"));
        QVERIFY(mapsFile.open(QIODevice::WriteOnly));
        mapsFile.write(maps);
    }
    addLinkingPhone({{QStringLiteral("held_by_audio_server"), true}});

    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    QSignalSpy held(m_connector.get(), &PhoneConnector::heldElsewhere);
    m_connector->connectPhone(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(held.size(), 1, Patience);
    QCOMPARE(held.at(0).at(0).toString(), says);
    QCOMPARE(hfLog(), (QStringList{QStringLiteral("refused %1: UUID already registered").arg(Unit),
                                   QStringLiteral("connect ") + Gateway,
                                   QStringLiteral("connect-for-audio-server")}));
    QVERIFY(linked.isEmpty());
    QVERIFY(failed.isEmpty());
}

void TestBluezPhoneConnector::connectFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantMap>("bluez");
    QTest::addColumn<QStringList>("says");

    QTest::newRow("phone out of reach")
        << Phone << QVariantMap{{QStringLiteral("out_of_reach"), true}}
        << QStringList{QStringLiteral("cannot be reached"), QStringLiteral("Pixel (") + Phone,
                       QStringLiteral("br-connection-page-timeout")};
    QTest::newRow("phone not paired")
        << QStringLiteral("AA:BB:CC:DD:EE:09") << QVariantMap()
        << QStringList{QStringLiteral("AA:BB:CC:DD:EE:09 is not paired"),
                       QStringLiteral("bluetoothctl")};
    QTest::newRow("not an address") << QStringLiteral("AA:BB:CC:DD:EE") << QVariantMap()
                                    << QStringList{QStringLiteral("not a Bluetooth address")};
    // The connect stays under way: the phone never answers.
    QTest::newRow("phone never answers")
        << Phone << QVariantMap{{QStringLiteral("link_delay_ms"), 600000}}
        << QStringList{QStringLiteral("did not answer in time")};
}

void TestBluezPhoneConnector::connectFailures()
{
    QFETCH(QString, address);
    QFETCH(QVariantMap, bluez);
    QFETCH(QStringList, says);
    addLinkingPhone(bluez);
    m_connector->setConnectTimeout(300ms);

    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    m_connector->connectPhone(address);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, Patience);
    const QString message = failed.at(0).at(0).toString();
    for (const QString& part : says)
        QVERIFY2(message.contains(part), qPrintable(message));
    QTest::qWait(400);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(linked.size(), 0);
}

void TestBluezPhoneConnector::fakeHandsOutOneEndOfAPair()
{
    FakePhoneConnector fake;
    QSignalSpy linked(&fake, &PhoneConnector::linked);
    QSignalSpy failed(&fake, &PhoneConnector::failed);
    // Three calls give one signal: the cancelled connect must not link, though asked keeps both
    // addresses in order.
    fake.connectPhone(Phone);
    fake.cancel();
    fake.connectPhone(OtherPhone);
    QTRY_COMPARE_WITH_TIMEOUT(linked.size(), 1, Patience);
    QCOMPARE(fake.asked, (QStringList{Phone, OtherPhone}));
    const int fd = linked.at(0).at(0).toInt();
    QCOMPARE(::write(fd, "AT\r", 3), ssize_t(3));
    QByteArray got;
    // Bytes written to a socket pair are at the other end when write() returns, so one read
    // without waiting is enough.
    QVERIFY(readable(fake.phoneEnd(), got));
    QCOMPARE(got, QByteArray("AT\r"));
    ::close(fd);

    fake.connectFailure = QStringLiteral("Bluetooth is off.");
    fake.connectPhone(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, Patience);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Bluetooth is off."));
    QCOMPARE(linked.size(), 1);
}

QTEST_GUILESS_MAIN(TestBluezPhoneConnector)
#include "tst_bluezphoneconnector.moc"
