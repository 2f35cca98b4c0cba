// BluezPhoneConnector against a stand-in for BlueZ: python3-dbusmock's bluez5
// template on a private system bus that the test starts. The stand-in's
// ConnectProfile is given code that hands our profile object one end of a
// socket pair and echoes what comes through the other.

#include "FakePhoneConnector.h"
#include "platform/BluezPhoneConnector.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <array>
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
const QString Phone = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString OtherPhone = QStringLiteral("AA:BB:CC:DD:EE:02");

QString devicePath(const QString& address)
{
    return QStringLiteral("/org/bluez/hci0/dev_") + QString(address).replace(u':', u'_');
}

QDBusConnection bus()
{
    return QDBusConnection::systemBus();
}

QDBusMessage callBluez(const QString& path, const QString& interface, const QString& method,
                       const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(Bluez, path, interface, method);
    message.setArguments(arguments);
    return bus().call(message, QDBus::Block, Patience);
}

// The stand-in's code for a device's ConnectProfile: a NewConnection to us for
// the device at offered, with one end of a socket pair; the other end echoes.
// What becomes of the link is kept in a log that hfLog() reads.
QString handingOverCode(const QString& offered)
{
    return QStringLiteral(
               "import socket, threading\n"
               "L = objects['/org/bluez'].__dict__.setdefault('hf_log', [])\n"
               "a, b = socket.socketpair()\n"
               "def echo(s, log):\n"
               "    while True:\n"
               "        d = s.recv(4096)\n"
               "        if not d:\n"
               "            break\n"
               "        s.sendall(d)\n"
               "    log.append('closed')\n"
               "threading.Thread(target=echo, args=(b, L), daemon=True).start()\n"
               "self.connection.call_async('%1', '%2', 'org.bluez.Profile1', 'NewConnection',\n"
               "    'oha{sv}', (dbus.ObjectPath('%3'), dbus.types.UnixFd(a),\n"
               "    dbus.Dictionary({}, signature='sv')),\n"
               "    lambda *r, log=L: log.append('reply:ok'),\n"
               "    lambda e, log=L: log.append('reply:' + e.get_dbus_name()))\n"
               "a.close()\n")
        .arg(bus().baseService(), QLatin1String(BluezPhoneConnector::ProfilePath), offered);
}

// Code that only notes, in the log, that the method was called.
QString noting(const QString& entry)
{
    return QStringLiteral("objects['/org/bluez'].__dict__.setdefault('hf_log', []).append(%1)")
        .arg(entry);
}

QString raising(const QString& errorName, const QString& text)
{
    return QStringLiteral("raise dbus.exceptions.DBusException('%1', name='%2')")
        .arg(text, errorName);
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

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
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// The connector's answer to listPhones(), waited for.
Result<QList<PairedPhone>> listed(PhoneConnector& connector)
{
    QSignalSpy phones(&connector, &PhoneConnector::phonesListed);
    QSignalSpy failed(&connector, &PhoneConnector::listFailed);
    connector.listPhones();
    if (!QTest::qWaitFor([&] { return !phones.isEmpty() || !failed.isEmpty(); }, Patience))
        return Failure{QStringLiteral("no answer")};
    if (!failed.isEmpty())
        return Failure{failed.at(0).at(0).toString()};
    return phones.at(0).at(0).value<QList<PairedPhone>>();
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
    void connectLinksThePhone();
    void registersAgainWhenBluezRestarts();
    void refusesLinksNotAskedFor_data();
    void refusesLinksNotAskedFor();
    void connectFailures_data();
    void connectFailures();
    void fakeHandsOutOneEndOfAPair();

private:
    void startBluez();
    void addAdapter();
    void addPhone(const QString& address, const QString& name);
    void updateProperties(const QString& path, const QString& interface,
                          const QVariantMap& properties);
    void addLinkingPhone();
    void addMethod(const QString& path, const QString& interface, const QString& name,
                   const QString& in, const QString& out, const QString& code);
    QStringList hfLog();

    PrivateBus m_bus;
    QProcess m_bluez;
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
}

void TestBluezPhoneConnector::cleanupTestCase()
{
    m_bus.stop();
}

void TestBluezPhoneConnector::init()
{
    m_connector = std::make_unique<BluezPhoneConnector>();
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
}

void TestBluezPhoneConnector::startBluez()
{
    m_bus.startMock(m_bluez, {QStringLiteral("--template"), QStringLiteral("bluez5"),
                              QStringLiteral("--system")});
    QVERIFY(m_bluez.waitForStarted(Patience));
    QTRY_VERIFY_WITH_TIMEOUT(bus().interface()->isServiceRegistered(Bluez) ||
                                 m_bluez.state() == QProcess::NotRunning,
                             Patience);
    QCOMPARE(m_bluez.state(), QProcess::Running);
    addMethod(QStringLiteral("/org/bluez"), DBusMock, QStringLiteral("HfLog"), {},
              QStringLiteral("as"), QStringLiteral("ret = list(self.__dict__.get('hf_log', []))"));
}

void TestBluezPhoneConnector::addAdapter()
{
    const QDBusMessage reply =
        callBluez(QStringLiteral("/"), MockInterface, QStringLiteral("AddAdapter"),
                  {QStringLiteral("hci0"), QStringLiteral("desk")});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// A paired phone offering the audio gateway, as the template pairs one.
void TestBluezPhoneConnector::addPhone(const QString& address, const QString& name)
{
    QDBusMessage reply = callBluez(QStringLiteral("/"), MockInterface, QStringLiteral("AddDevice"),
                                   {QStringLiteral("hci0"), address, name});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    reply = callBluez(QStringLiteral("/"), MockInterface, QStringLiteral("PairDevice"),
                      {QStringLiteral("hci0"), address, 5898764});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void TestBluezPhoneConnector::updateProperties(const QString& path, const QString& interface,
                                               const QVariantMap& properties)
{
    const QDBusMessage reply =
        callBluez(path, DBusMock, QStringLiteral("UpdateProperties"), {interface, properties});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void TestBluezPhoneConnector::addMethod(const QString& path, const QString& interface,
                                        const QString& name, const QString& in, const QString& out,
                                        const QString& code)
{
    const QDBusMessage reply =
        callBluez(path, DBusMock, QStringLiteral("AddMethod"), {interface, name, in, out, code});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

QStringList TestBluezPhoneConnector::hfLog()
{
    return callBluez(QStringLiteral("/org/bluez"), DBusMock, QStringLiteral("HfLog"))
        .arguments()
        .value(0)
        .toStringList();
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
    callBluez(
        QStringLiteral("/"), MockInterface, QStringLiteral("AddDevice"),
        {QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:03"), QStringLiteral("Stranger")});
    // Paired, but a headset: no audio gateway.
    callBluez(
        QStringLiteral("/"), MockInterface, QStringLiteral("AddDevice"),
        {QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:04"), QStringLiteral("Headset")});
    updateProperties(devicePath(QStringLiteral("AA:BB:CC:DD:EE:04")), DeviceInterface,
                     {{QStringLiteral("Paired"), true},
                      {QStringLiteral("UUIDs"),
                       QStringList{QStringLiteral("00001108-0000-1000-8000-00805f9b34fb"),
                                   QStringLiteral("0000111e-0000-1000-8000-00805f9b34fb")}}});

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
    QTest::newRow("no bluetooth service") << false << false << QStringLiteral("not running");
    QTest::newRow("no adapter") << true << false << QStringLiteral("No Bluetooth adapter");
    QTest::newRow("adapter off") << true << true << QStringLiteral("Bluetooth is off");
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
    const auto phones = listed(*m_connector);
    QVERIFY(!phones.ok());
    QVERIFY2(phones.error().message.contains(says), qPrintable(phones.error().message));

    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    m_connector->connectPhone(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, Patience);
    QVERIFY2(failed.at(0).at(0).toString().contains(says),
             qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(linked.size(), 0);
}

// A stand-in with the phone Pixel whose ConnectProfile hands over a link,
// and whose RegisterProfile notes what it was given.
void TestBluezPhoneConnector::addLinkingPhone()
{
    startBluez();
    addAdapter();
    addPhone(Phone, QStringLiteral("Pixel"));
    addMethod(devicePath(Phone), DeviceInterface, QStringLiteral("ConnectProfile"),
              QStringLiteral("s"), {}, handingOverCode(devicePath(Phone)));
    addMethod(QStringLiteral("/org/bluez"), QStringLiteral("org.bluez.ProfileManager1"),
              QStringLiteral("RegisterProfile"), QStringLiteral("osa{sv}"), {},
              noting(QStringLiteral("'register %s %s %s %d %d' % (args[0], args[1], "
                                    "args[2]['Role'], args[2]['Features'], args[2]['Version'])")));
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

    // Our profile went to BlueZ as the Hands-Free unit, once: a second
    // connect finds it there.
    m_connector->connectPhone(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(linked.size(), 2, Patience);
    ::close(linked.at(1).at(0).toInt());
    // Closing our ends ends the links: nothing else of them stays open here.
    QTRY_COMPARE_WITH_TIMEOUT(sorted(hfLog()),
                              (QStringList{QStringLiteral("closed"), QStringLiteral("closed"),
                                           QStringLiteral("register /org/tarnivel/handsfree "
                                                          "0000111e-0000-1000-8000-00805f9b34fb "
                                                          "client 4 263"),
                                           QStringLiteral("reply:ok"), QStringLiteral("reply:ok")}),
                              Patience);
    QVERIFY(failed.isEmpty());
}

// A restarted BlueZ has forgotten our profile: it is registered again.
void TestBluezPhoneConnector::registersAgainWhenBluezRestarts()
{
    addLinkingPhone();
    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    m_connector->connectPhone(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(linked.size(), 1, Patience);
    ::close(linked.at(0).at(0).toInt());

    m_bluez.kill();
    m_bluez.waitForFinished(Patience);
    QTRY_VERIFY_WITH_TIMEOUT(!bus().interface()->isServiceRegistered(Bluez), Patience);
    addLinkingPhone();
    m_connector->connectPhone(Phone);
    QTRY_COMPARE_WITH_TIMEOUT(linked.size(), 2, Patience);
    ::close(linked.at(1).at(0).toInt());
    QVERIFY(hfLog().contains(QStringLiteral("register /org/tarnivel/handsfree "
                                            "0000111e-0000-1000-8000-00805f9b34fb client 4 263")));
    QVERIFY(failed.isEmpty());
}

void TestBluezPhoneConnector::refusesLinksNotAskedFor_data()
{
    QTest::addColumn<bool>("stranger");
    QTest::newRow("from a caller other than org.bluez's owner") << true;
    QTest::newRow("for another device") << false;
}

void TestBluezPhoneConnector::refusesLinksNotAskedFor()
{
    QFETCH(bool, stranger);
    startBluez();
    addAdapter();
    addPhone(Phone, QStringLiteral("Pixel"));
    addPhone(OtherPhone, QStringLiteral("Other"));
    // In a stranger's row the phone never answers on its own.
    addMethod(devicePath(Phone), DeviceInterface, QStringLiteral("ConnectProfile"),
              QStringLiteral("s"), {},
              stranger ? noting(QStringLiteral("'connect'"))
                       : handingOverCode(devicePath(OtherPhone)));

    QSignalSpy linked(m_connector.get(), &PhoneConnector::linked);
    QSignalSpy failed(m_connector.get(), &PhoneConnector::failed);
    m_connector->connectPhone(Phone);

    if (stranger) {
        // Once the connect is under way, another program offers a link for
        // the very phone, from a connection of its own.
        QTRY_COMPARE_WITH_TIMEOUT(hfLog(), QStringList{QStringLiteral("connect")}, Patience);
        QDBusConnection intruder = QDBusConnection::connectToBus(
            QString::fromLocal8Bit(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")), QStringLiteral("intruder"));
        QVERIFY(intruder.isConnected());
        std::array<int, 2> ends{};
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) == 0);
        QDBusPendingCall answer = [&] {
            QDBusMessage offer = QDBusMessage::createMethodCall(
                bus().baseService(), QLatin1String(BluezPhoneConnector::ProfilePath),
                QStringLiteral("org.bluez.Profile1"), QStringLiteral("NewConnection"));
            offer << QVariant::fromValue(QDBusObjectPath(devicePath(Phone)))
                  << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1])) << QVariantMap();
            return intruder.asyncCall(offer, Patience);
        }();
        ::close(ends[1]);
        QTRY_VERIFY_WITH_TIMEOUT(answer.isFinished(), Patience);
        QCOMPARE(answer.error().name(), QStringLiteral("org.bluez.Error.Rejected"));
        // Nothing of the offered end is kept.
        answer = QDBusPendingCall::fromCompletedCall(QDBusMessage());
        QTRY_VERIFY_WITH_TIMEOUT(closedAtFarEnd(ends[0]), Patience);
        ::close(ends[0]);
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
    } else {
        // Refused, and its descriptor closed.
        QTRY_COMPARE_WITH_TIMEOUT(sorted(hfLog()),
                                  (QStringList{QStringLiteral("closed"),
                                               QStringLiteral("reply:org.bluez.Error.Rejected")}),
                                  Patience);
    }
    QVERIFY(linked.isEmpty());
    QVERIFY(failed.isEmpty());
    // Still waiting for the phone, and quiet once dropped.
    m_connector->cancel();
    QTest::qWait(100);
    QVERIFY(linked.isEmpty());
    QVERIFY(failed.isEmpty());
}

void TestBluezPhoneConnector::connectFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("connectCode");
    QTest::addColumn<QString>("registerCode");
    QTest::addColumn<QStringList>("says");

    QTest::newRow("phone out of reach")
        << Phone
        << raising(QStringLiteral("org.bluez.Error.Failed"), QStringLiteral("Host is down"))
        << QString()
        << QStringList{QStringLiteral("cannot be reached"), QStringLiteral("Pixel (") + Phone,
                       QStringLiteral("Host is down")};
    QTest::newRow("Hands-Free role taken")
        << Phone << QString()
        << raising(QStringLiteral("org.bluez.Error.AlreadyExists"),
                   QStringLiteral("Already Exists"))
        << QStringList{QStringLiteral("has taken the Hands-Free role")};
    QTest::newRow("registering not permitted")
        << Phone << QString()
        << raising(QStringLiteral("org.bluez.Error.NotPermitted"), QStringLiteral("no"))
        << QStringList{QStringLiteral("has taken the Hands-Free role")};
    QTest::newRow("phone not paired")
        << QStringLiteral("AA:BB:CC:DD:EE:09") << QString() << QString()
        << QStringList{QStringLiteral("AA:BB:CC:DD:EE:09 is not paired"),
                       QStringLiteral("bluetoothctl")};
    QTest::newRow("not an address") << QStringLiteral("AA:BB:CC:DD:EE") << QString() << QString()
                                    << QStringList{QStringLiteral("not a Bluetooth address")};
    // ConnectProfile succeeds, but no link ever comes.
    QTest::newRow("phone never answers") << Phone << QStringLiteral("pass") << QString()
                                         << QStringList{QStringLiteral("did not answer in time")};
}

void TestBluezPhoneConnector::connectFailures()
{
    QFETCH(QString, address);
    QFETCH(QString, connectCode);
    QFETCH(QString, registerCode);
    QFETCH(QStringList, says);
    startBluez();
    addAdapter();
    addPhone(Phone, QStringLiteral("Pixel"));
    if (!connectCode.isEmpty()) {
        addMethod(devicePath(Phone), DeviceInterface, QStringLiteral("ConnectProfile"),
                  QStringLiteral("s"), {}, connectCode);
    }
    if (!registerCode.isEmpty()) {
        addMethod(QStringLiteral("/org/bluez"), QStringLiteral("org.bluez.ProfileManager1"),
                  QStringLiteral("RegisterProfile"), QStringLiteral("osa{sv}"), {}, registerCode);
    }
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
    fake.connectPhone(Phone);
    fake.cancel();
    fake.connectPhone(OtherPhone);
    QTRY_COMPARE_WITH_TIMEOUT(linked.size(), 1, Patience);
    QCOMPARE(fake.asked, (QStringList{Phone, OtherPhone}));
    const int fd = linked.at(0).at(0).toInt();
    QCOMPARE(::write(fd, "AT\r", 3), ssize_t(3));
    QByteArray got;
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
