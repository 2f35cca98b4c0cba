/*
 * Links a paired phone for hands-free calls through BlueZ, one asynchronous bus call after
 * another: it finds the phone among BlueZ's objects, registers the Hands-Free profile unless that
 * still holds, asks for the connection, then takes the socket BlueZ passes to the exported profile
 * object. Each reply handler starts the next step or ends the attempt with failed(). The socket
 * arrives by a separate call from BlueZ, not in the reply to ConnectProfile, so success is
 * announced from judgeConnection(). The callbacks share an attempt counter and a current step;
 * ending an attempt changes both, and late replies are then dropped.
 */
#include "BluezPhoneConnector.h"

#include "platform/BusObjects.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using BluezNames::DeviceInterface;
using BluezNames::GatewayUuid;
using BluezNames::Service;
using BluezNames::UnitUuid;
const QString AdapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString Rejected = QStringLiteral("org.bluez.Error.Rejected");

// Each limit covers one bus call, the deadline the whole attempt. Finding, registering and
// connecting take at most 4 + 5 + 30 = 39 s, just under the 40 s, so a call that stalls can still
// report its own error first.
constexpr int ListTimeoutMs = 4000;
constexpr int RegisterTimeoutMs = 5000;
constexpr int ConnectProfileTimeoutMs = 30000;
constexpr int OwnerTimeoutMs = 3000;
constexpr auto DefaultConnectTimeout = 40s;

constexpr int MaxUuids = 256;
// A Bluetooth device name is at most 248 bytes.
constexpr int MaxName = 248;
constexpr int MaxServiceText = 200;
// NewConnection calls checked at the same time; more are refused outright.
constexpr int MaxJudging = 4;

// The Hands-Free unit's features: caller id shown.
constexpr quint16 UnitFeatures = 4;
// Hands-Free Profile 1.7.
constexpr quint16 ProfileVersion = 0x0107;

struct BluezDevice
{
    QString path;
    QString address;
    QString name;
    bool paired = false;
    bool gateway = false;
};

// powered turns true as soon as one adapter is on, whichever it is; devices holds only entries
// with a well-formed address.
struct BluezObjects
{
    int adapters = 0;
    bool powered = false;
    QList<BluezDevice> devices;
};

// A missing property gives an invalid QVariant, whose type is not a string list, so it counts as
// no gateway.
bool offersGateway(const QVariantMap& properties)
{
    const QVariant value = properties.value(QStringLiteral("UUIDs"));
    if (value.typeId() != QMetaType::QStringList)
        return false;
    const QStringList uuids = value.toStringList();
    // Bounds the search: of 300 listed UUIDs the first 256 are compared and the rest ignored.
    const auto end = uuids.begin() + std::min<qsizetype>(uuids.size(), MaxUuids);
    return std::any_of(uuids.begin(), end, [](const QString& uuid) {
        return uuid.compare(GatewayUuid, Qt::CaseInsensitive) == 0;
    });
}

QString notRunning()
{
    return QStringLiteral(
        "Bluetooth is not available on this computer: the bluetooth service is not "
        "running. Start it (\"systemctl start bluetooth\"), or install BlueZ (the "
        "\"bluez\" package) if it is missing.");
}

// The failure of a call to the service, for the user.
Failure callFailure(const QDBusMessage& reply, const QString& doing)
{
    const QString name = reply.errorName();
    // These names mean that nobody answers to the service's name or that the bus itself is gone,
    // so the advice is to start the service.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return {notRunning()};
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return {QStringLiteral("The bluetooth service did not answer while %1. Try again; if "
                               "it goes on, restart the service (\"systemctl restart "
                               "bluetooth\").")
                    .arg(doing)};
    // Both texts go in with one arg() call, which fills the places in a single pass; a "%1" inside
    // the service's own words is therefore not replaced.
    return {QStringLiteral("The bluetooth service failed while %1: %2")
                .arg(doing, BusObjects::shown(reply.errorMessage(), MaxServiceText))};
}

// The adapters and devices in the answer to GetManagedObjects.
Result<BluezObjects> readObjects(const QDBusMessage& reply, const QString& doing)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return callFailure(reply, doing);
    const std::optional<QList<BusObjects::Object>> listed = BusObjects::read(reply);
    if (!listed)
        return Failure{QStringLiteral("The bluetooth service gave an answer that makes no sense "
                                      "while %1.")
                           .arg(doing)};
    BluezObjects objects;
    for (const BusObjects::Object& object : *listed) {
        if (const auto adapter = object.interfaces.constFind(AdapterInterface);
            adapter != object.interfaces.cend()) {
            ++objects.adapters;
            // One powered adapter is enough: off, on, off still gives true.
            objects.powered =
                objects.powered || BusObjects::isTrue(*adapter, QStringLiteral("Powered"));
        }
        const auto properties = object.interfaces.constFind(DeviceInterface);
        if (properties == object.interfaces.cend())
            continue;
        BluezDevice device;
        device.path = object.path;
        // Upper case here matches the upper case connectPhone() gives m_address, so found() can
        // compare the two with a plain ==.
        device.address =
            BusObjects::text(*properties, QStringLiteral("Address"), MaxName).toUpper();
        device.name = BusObjects::text(*properties, QStringLiteral("Alias"), MaxName);
        // The name falls back from Alias to Name to the address, so it is empty only when the
        // address is too, and such an entry is dropped below.
        if (device.name.isEmpty())
            device.name = BusObjects::text(*properties, QStringLiteral("Name"), MaxName);
        if (device.name.isEmpty())
            device.name = device.address;
        device.paired = BusObjects::isTrue(*properties, QStringLiteral("Paired"));
        device.gateway = offersGateway(*properties);
        if (PhoneDevice::isAddress(device.address))
            objects.devices.append(device);
    }
    // Must be tested before powered, which is also false when there is no adapter; the other way
    // round, a computer without Bluetooth hardware would be told to turn it on.
    if (objects.adapters == 0)
        return Failure{QStringLiteral(
            "No Bluetooth adapter was found on this computer. Plug one in, or check that "
            "it is not switched off (\"rfkill list\").")};
    if (!objects.powered)
        return Failure{QStringLiteral(
            "Bluetooth is off. Turn it on (in the desktop's Bluetooth settings, or with "
            "\"bluetoothctl power on\") and try again.")};
    return objects;
}

QDBusMessage managedObjectsCall()
{
    return BusObjects::managedObjectsCall(Service, QStringLiteral("/"));
}

} // namespace

// The Hands-Free unit as BlueZ sees it: org.bluez.Profile1 at ProfilePath.
class HandsFreeProfile : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Profile1")

public:
    explicit HandsFreeProfile(BluezPhoneConnector* connector)
        : QObject(connector), m_connector(connector)
    {}

public Q_SLOTS:
    void Release() {}
    // Qt fills the trailing QDBusMessage with the call itself; it is no D-Bus argument.
    // takeConnection() needs it to see the sender and to answer later.
    void NewConnection(const QDBusObjectPath& device, const QDBusUnixFileDescriptor& fd,
                       const QVariantMap& /*properties*/, const QDBusMessage& message)
    {
        m_connector->takeConnection(device, fd, message);
    }
    void RequestDisconnection(const QDBusObjectPath& /*device*/) {}

private:
    BluezPhoneConnector* m_connector;
};

BluezPhoneConnector::BluezPhoneConnector(QObject* parent)
    : PhoneConnector(parent), m_bus(QDBusConnection::systemBus()),
      m_profile(new HandsFreeProfile(this))
{
    qDBusRegisterMetaType<QVariantMap>();
    auto* restarts =
        new QDBusServiceWatcher(Service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // A new owner of the name knows nothing of our registration, so the next connect registers
    // again. m_exported stays as it is: the object is exported on our own bus connection, which a
    // restart of BlueZ does not touch.
    connect(restarts, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this] { m_registered = false; });
    m_deadline.setSingleShot(true);
    setConnectTimeout(DefaultConnectTimeout);
    // Runs from connectPhone() until the attempt ends, so it also catches a link that never
    // arrives after ConnectProfile has succeeded.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("The phone %1 did not answer in time. Check that it is switched on, "
                            "in range and with Bluetooth on, and try again.")
                 .arg(phoneText()));
    });
}

BluezPhoneConnector::~BluezPhoneConnector()
{
    if (m_registered) {
        // Sent without waiting for the answer, so destruction does not hang on a slow service.
        m_bus.asyncCall(QDBusMessage::createMethodCall(Service, QStringLiteral("/org/bluez"),
                                                       QStringLiteral("org.bluez.ProfileManager1"),
                                                       QStringLiteral("UnregisterProfile"))
                        << QVariant::fromValue(QDBusObjectPath(ProfilePath)));
    }
    // The profile object is a child and is deleted only later, by QObject's destructor; off the
    // bus, it can no longer pass a call to a connector that is half destroyed.
    if (m_exported)
        m_bus.unregisterObject(QString::fromLatin1(ProfilePath));
}

// Also affects an attempt under way: a new interval on an active QTimer restarts its countdown.
void BluezPhoneConnector::setConnectTimeout(std::chrono::milliseconds timeout)
{
    m_deadline.setInterval(timeout);
}

// Blocks the calling thread for up to 4 s, unlike connectPhone(). It leaves the attempt's state
// alone, so a connect under way goes on afterwards.
Result<QList<PairedPhone>> BluezPhoneConnector::pairedPhones()
{
    if (!m_bus.isConnected())
        return Failure{notRunning()};
    const QString doing = QStringLiteral("listing the paired phones");
    const Result<BluezObjects> objects =
        readObjects(m_bus.call(managedObjectsCall(), QDBus::Block, ListTimeoutMs), doing);
    if (!objects)
        return objects.error();
    QList<PairedPhone> phones;
    for (const BluezDevice& device : objects.value().devices) {
        if (device.paired && device.gateway)
            phones.append({device.address, device.name});
    }
    // Names that differ only in case compare equal, as "anna" and "Anna" do; the address then
    // decides, which keeps the order the same from one listing to the next.
    std::sort(phones.begin(), phones.end(), [](const PairedPhone& a, const PairedPhone& b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.address < b.address;
    });
    return phones;
}

// The outcome is told by signal after this returns, even for a failure known at once, which is why
// the early exits use failLater(). A second call abandons the first attempt without a signal for
// it.
void BluezPhoneConnector::connectPhone(const QString& address)
{
    cancel();
    m_address = address.toUpper();
    m_name.clear();
    m_devicePath.clear();
    m_deadline.start();
    // Has to follow cancel(), which sets Idle, and precede the first call(), whose reply would be
    // dropped while the step is Idle.
    m_step = Step::Finding;
    if (!m_bus.isConnected()) {
        failLater(notRunning());
        return;
    }
    if (!PhoneDevice::isAddress(m_address)) {
        failLater(QStringLiteral("\"%1\" is not a Bluetooth address: it has the form "
                                 "AA:BB:CC:DD:EE:FF.")
                      .arg(BusObjects::shown(address, 40)));
        return;
    }
    call(managedObjectsCall(), ListTimeoutMs, [this](const QDBusMessage& reply) { found(reply); });
}

// Ends the attempt silently: no signal follows. The new count makes pending replies, queued
// failures and links still being judged stale, while the profile stays registered for the next
// connect.
void BluezPhoneConnector::cancel()
{
    ++m_attempt;
    m_step = Step::Idle;
    m_deadline.stop();
}

// Sends a message and runs then with the reply, be it an answer, an error or a timeout, but only
// if the attempt that sent it is still current. A reply asked for in attempt 5 is dropped once
// m_attempt is 6, so handlers can use m_address and m_devicePath without checking whose they are.
void BluezPhoneConnector::call(const QDBusMessage& message, int timeoutMs,
                               std::function<void(const QDBusMessage&)> then)
{
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, attempt = m_attempt, then = std::move(then)] {
                // Deleted later, not at once, because this code runs inside the watcher's own
                // signal.
                watcher->deleteLater();
                if (attempt == m_attempt && m_step != Step::Idle)
                    then(watcher->reply());
            });
}

void BluezPhoneConnector::found(const QDBusMessage& reply)
{
    const Result<BluezObjects> objects =
        readObjects(reply, QStringLiteral("looking for the phone %1").arg(m_address));
    if (!objects) {
        fail(objects.error().message);
        return;
    }
    const QList<BluezDevice>& devices = objects.value().devices;
    // With two adapters the same address can be listed twice; testing paired here passes over the
    // entry of the adapter the phone is not paired with.
    const auto device = std::find_if(devices.begin(), devices.end(), [this](const auto& d) {
        return d.address == m_address && d.paired;
    });
    if (device == devices.end()) {
        fail(QStringLiteral("The phone %1 is not paired with this computer. Pair it with "
                            "bluetoothctl (\"pair %1\", then \"trust %1\") or the desktop's "
                            "Bluetooth settings, and try again.")
                 .arg(m_address));
        return;
    }
    // Stored before the gateway test so that its message can name the device. The path is used
    // again to address ConnectProfile and to recognise the link in takeConnection().
    m_name = device->name;
    m_devicePath = device->path;
    if (!device->gateway) {
        fail(QStringLiteral("The device %1 does not offer hands-free calls: it is not a phone, "
                            "or its Bluetooth calls are switched off.")
                 .arg(phoneText()));
        return;
    }
    // A registration outlasts the attempt that made it, so later connects skip that step until
    // BlueZ changes owner.
    if (m_registered)
        connectProfile();
    else
        registerProfile();
}

void BluezPhoneConnector::registerProfile()
{
    // Exported before registering, so that the object is there when BlueZ calls it, and only once:
    // registerObject() fails on a path already in use, even by our own object.
    if (!m_exported) {
        m_exported = m_bus.registerObject(QString::fromLatin1(ProfilePath), m_profile,
                                          QDBusConnection::ExportAllSlots);
        if (!m_exported) {
            fail(QStringLiteral("Another part of this program already takes Bluetooth "
                                "hands-free links; only one can."));
            return;
        }
    }
    m_step = Step::Registering;
    // The two numbers are held as quint16 so that they travel as D-Bus uint16; a plain int would
    // go out as int32.
    const QVariantMap options{
        {QStringLiteral("Name"), QStringLiteral("Tarnivel Hands-Free")},
        {QStringLiteral("Role"), QStringLiteral("client")},
        {QStringLiteral("Features"), QVariant::fromValue(UnitFeatures)},
        {QStringLiteral("Version"), QVariant::fromValue(ProfileVersion)},
        // Only the user's connect brings the link, never the phone's arrival.
        {QStringLiteral("AutoConnect"), false},
    };
    QDBusMessage message = QDBusMessage::createMethodCall(
        Service, QStringLiteral("/org/bluez"), QStringLiteral("org.bluez.ProfileManager1"),
        QStringLiteral("RegisterProfile"));
    message << QVariant::fromValue(QDBusObjectPath(ProfilePath)) << UnitUuid
            << QVariant::fromValue(options);
    call(message, RegisterTimeoutMs, [this](const QDBusMessage& reply) { registered(reply); });
}

void BluezPhoneConnector::registered(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage) {
        m_registered = true;
        connectProfile();
        return;
    }
    const QString name = reply.errorName();
    // These two errors are taken to mean that someone else holds the role. Others, timeouts
    // included, go to callFailure().
    if (name != QLatin1String("org.bluez.Error.AlreadyExists") &&
        name != QLatin1String("org.bluez.Error.NotPermitted")) {
        fail(callFailure(reply, QStringLiteral("taking the Hands-Free role")).message);
        return;
    }
    // Say which program it is when the bus shows it.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QStringLiteral("org.ofono");
    // The attempt fails whatever the answer is; the question only picks the wording. An error, a
    // timeout or an answer that is not a bool gives the general text. Sent through call(), it is
    // dropped if the user cancels meanwhile.
    call(ask, OwnerTimeoutMs, [this](const QDBusMessage& answer) {
        const bool ofono = answer.type() == QDBusMessage::ReplyMessage &&
                           answer.arguments().value(0).typeId() == QMetaType::Bool &&
                           answer.arguments().value(0).toBool();
        const QString holder =
            ofono ? QStringLiteral("ofono, the telephony service,")
                  : QStringLiteral("another program (such as the audio server or ofono)");
        fail(QStringLiteral("Bluetooth calls cannot be placed from here: %1 has taken the "
                            "Hands-Free role. Stop it or switch off its hands-free support, "
                            "and try again.")
                 .arg(holder));
    });
}

void BluezPhoneConnector::connectProfile()
{
    // Set before the call goes out, because BlueZ can deliver NewConnection before it answers
    // ConnectProfile, and takeConnection() refuses links in other steps.
    m_step = Step::Connecting;
    QDBusMessage message = QDBusMessage::createMethodCall(Service, m_devicePath, DeviceInterface,
                                                          QStringLiteral("ConnectProfile"));
    // The UUID names the phone's end of the link, not the unit's role registered above.
    message << GatewayUuid;
    call(message, ConnectProfileTimeoutMs, [this](const QDBusMessage& reply) { connected(reply); });
}

// Only failures end the attempt here. If the link was already accepted, finish() has changed the
// count and call() does not pass this reply on; otherwise the step stays Connecting and the
// deadline keeps running.
void BluezPhoneConnector::connected(const QDBusMessage& reply)
{
    // On success the link comes, or has come, to NewConnection.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    const QString name = reply.errorName();
    const QString said = BusObjects::shown(reply.errorMessage(), MaxServiceText);
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        fail(notRunning());
    } else if (name == QLatin1String("org.bluez.Error.AlreadyConnected") ||
               name == QLatin1String("org.bluez.Error.InProgress")) {
        fail(QStringLiteral("The phone %1 is already linked for hands-free calls, perhaps to "
                            "another program. Disconnect it and try again. (Bluetooth said: "
                            "%2)")
                 .arg(phoneText(), said));
    } else {
        // Other errors, a timeout among them, are told as an unreachable phone, with the error's
        // name standing in when the service sent no text.
        fail(QStringLiteral("The phone %1 cannot be reached: is it switched on, in range and "
                            "with Bluetooth on? (Bluetooth said: %2)")
                 .arg(phoneText(), said.isEmpty() ? name : said));
    }
}

void BluezPhoneConnector::takeConnection(const QDBusObjectPath& device,
                                         const QDBusUnixFileDescriptor& fd,
                                         const QDBusMessage& message)
{
    // Every answer is sent here, not by the adaptor. Anything not wanted is
    // refused at once; the descriptor goes with the message.
    message.setDelayedReply(true);
    // Tested before the bus is asked anything, so a link nobody wants costs one refusal and takes
    // up none of the judging places.
    const bool wanted = m_step == Step::Connecting && device.path() == m_devicePath && fd.isValid();
    if (!wanted || m_judging >= MaxJudging) {
        m_bus.send(message.createErrorReply(Rejected, QStringLiteral("No link was asked for.")));
        return;
    }
    // Who owns org.bluez now, asked of the bus without blocking.
    ++m_judging;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << Service;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, OwnerTimeoutMs), this);
    // The lambda's copy of fd keeps the descriptor open until the owner is known. The attempt is
    // noted on arrival, so a link that came during one attempt cannot serve the next.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, message, fd, attempt = m_attempt] {
                watcher->deleteLater();
                // Comes first and without a test of the attempt: a check that ends in an error or
                // belongs to an abandoned attempt must free its place too, or four of them would
                // block later links.
                --m_judging;
                const QDBusMessage answer = watcher->reply();
                // No usable answer leaves the owner empty, which judgeConnection() refuses.
                const QString owner = answer.type() == QDBusMessage::ReplyMessage
                                          ? answer.arguments().value(0).toString()
                                          : QString();
                judgeConnection(message, fd, owner, attempt);
            });
}

// Decides on an offered link and answers the call exactly once on each path. The first three
// refusals leave the attempt running, so a stray offer cannot end it and the real link may still
// come; failing to copy the descriptor ends it.
void BluezPhoneConnector::judgeConnection(const QDBusMessage& message,
                                          const QDBusUnixFileDescriptor& fd, const QString& owner,
                                          quint64 attempt)
{
    const auto reject = [&](const QString& why) {
        m_bus.send(message.createErrorReply(Rejected, why));
    };
    // Both sides are unique bus names such as ":1.7": the bus stamps the sender on the message and
    // GetNameOwner returns the same form.
    if (owner.isEmpty() || message.service() != owner) {
        reject(QStringLiteral("Only the bluetooth service hands over links."));
        return;
    }
    // Tested again because the user may have cancelled, or the deadline passed, while the bus was
    // answering. It also refuses a second link once the first has been accepted.
    if (attempt != m_attempt || m_step != Step::Connecting) {
        reject(QStringLiteral("No link was asked for."));
        return;
    }
    struct stat status = {};
    if (::fstat(fd.fileDescriptor(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        reject(QStringLiteral("The link is not a socket."));
        return;
    }
    // A copy of our own is needed, as the QDBusUnixFileDescriptor closes its descriptor when its
    // last copy goes. CLOEXEC keeps the copy out of programs started later.
    const int ours = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    // A failed copy becomes flags -1, so the next test covers failures of the copy, of reading the
    // flags and of setting them.
    const int flags = ours < 0 ? -1 : ::fcntl(ours, F_GETFL);
    if (flags < 0 || ::fcntl(ours, F_SETFL, flags | O_NONBLOCK) != 0) {
        if (ours >= 0)
            ::close(ours);
        reject(QStringLiteral("The link could not be taken."));
        fail(QStringLiteral("The link to the phone %1 could not be taken: this program has too "
                            "many files open.")
                 .arg(phoneText()));
        return;
    }
    m_bus.send(message.createReply());
    finish();
    // The descriptor is not closed here; whoever receives the signal takes it over.
    Q_EMIT linked(ours);
}

// Finishes before it emits: a slot may call connectPhone() straight from the signal, and finishing
// afterwards would wipe out that new attempt.
void BluezPhoneConnector::fail(const QString& message)
{
    finish();
    Q_EMIT failed(message);
}

// The count is compared when the queued call runs, so a cancel() or another connectPhone() in
// between suppresses the message.
void BluezPhoneConnector::failLater(const QString& message)
{
    QMetaObject::invokeMethod(
        this,
        [this, message, attempt = m_attempt] {
            if (attempt == m_attempt)
                fail(message);
        },
        Qt::QueuedConnection);
}

void BluezPhoneConnector::finish()
{
    ++m_attempt;
    m_step = Step::Idle;
    m_deadline.stop();
}

// Gives "Anna (AA:BB:CC:DD:EE:FF)", or the address alone while the name is unknown or when
// readObjects() had to use the address as the name.
QString BluezPhoneConnector::phoneText() const
{
    return m_name.isEmpty() || m_name == m_address
               ? m_address
               : QStringLiteral("%1 (%2)").arg(m_name, m_address);
}

#include "BluezPhoneConnector.moc"
