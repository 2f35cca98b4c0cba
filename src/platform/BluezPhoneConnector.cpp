/*
 * Lists the phones paired through BlueZ and brings up a hands-free link to one of them, with calls
 * on the system bus that do not block. connectPhone starts a chain in which each reply handler
 * sends the next call: service owner, adapters, device, its adapter, profile registration,
 * ConnectProfile. The link itself arrives as an incoming NewConnection call, accepted while m_step
 * is Connecting. Raising m_attempt makes replies to an earlier attempt fall away. An attempt that
 * is not cancelled ends with linked, heldElsewhere or failed, while m_owner, m_registered and
 * m_linkedPath live on after it.
 */
#include "BluezPhoneConnector.h"

#include "platform/BusObjects.h"
#include "platform/HandsFreeRole.h"
#include "platform/Logging.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QRegularExpression>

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
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr int ListTimeoutMs = 4000;
constexpr int RegisterTimeoutMs = 5000;
constexpr int ConnectProfileTimeoutMs = 30000;
constexpr int OwnerTimeoutMs = 3000;
// Covers the whole chain, not one call. If the steps before ConnectProfile have used 15 s, that
// call's own 30 s would end at 45 s, so the deadline comes first at 40 s and ends the attempt.
constexpr auto DefaultConnectTimeout = 40s;

// Entries of a device's UUID list that are compared; a gateway UUID further back is not seen.
constexpr int MaxUuids = 256;
// A Bluetooth device name is at most 248 bytes.
constexpr int MaxName = 248;
constexpr int MaxServiceText = 200;
// Adapters looked under for the phone, and the introspection data read.
constexpr int MaxAdapters = 16;
// Counted in characters of the decoded text. Longer data is not searched at all, and the connect
// then ends as if there were no adapter.
constexpr int MaxIntrospection = 64 * 1024;

struct BluezDevice
{
    QString path;
    QString address;
    QString name;
    bool paired = false;
    bool gateway = false;
};

// What one GetManagedObjects answer boils down to. adapters counts those switched off too; powered
// is true as soon as one adapter is on.
struct BluezObjects
{
    int adapters = 0;
    bool powered = false;
    QList<BluezDevice> devices;
};

// Tells whether the device lists the audio gateway service, the phone's side of a hands-free link.
// UUIDs are compared without regard to case, as their hex digits may be written either way.
bool offersGateway(const QVariantMap& properties)
{
    const QVariant value = properties.value(QStringLiteral("UUIDs"));
    // A missing property gives an invalid QVariant, which leaves here as well: no list means no
    // gateway.
    if (value.typeId() != QMetaType::QStringList)
        return false;
    const QStringList uuids = value.toStringList();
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

QString noAdapter()
{
    return QStringLiteral("No Bluetooth adapter was found on this computer. Plug one in, or "
                          "check that it is not switched off (\"rfkill list\").");
}

QString bluetoothOff()
{
    return QStringLiteral("Bluetooth is off. Turn it on (in the desktop's Bluetooth settings, "
                          "or with \"bluetoothctl power on\") and try again.");
}

// The failure of a call to the service, for the user.
Failure callFailure(const QDBusMessage& reply, const QString& doing)
{
    // Sorts the error names by what the user can do: start the service, or try again and restart
    // it. Everything else quotes the service's own text, cut to MaxServiceText.
    const QString name = reply.errorName();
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
    return {QStringLiteral("The bluetooth service failed while %1: %2")
                .arg(doing, BusObjects::shown(reply.errorMessage(), MaxServiceText))};
}

// Why no phone can be listed: the whole message, and the few words a menu
// item has room for.
struct ListFailure
{
    QString message;
    QString brief;
};

// Groups the error names exactly as callFailure does. A name added to one belongs in the other
// too, or the menu's words and the full message would tell different stories.
QString briefFor(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return QStringLiteral("No Bluetooth service");
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return QStringLiteral("Bluetooth is not answering");
    return QStringLiteral("Bluetooth failed");
}

// The adapters and devices in the answer to GetManagedObjects.
Result<BluezObjects, ListFailure> readObjects(const QDBusMessage& reply, const QString& doing)
{
    // An error reply keeps its cause in both texts; a reply that came but cannot be read gets a
    // message of its own just below.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return ListFailure{callFailure(reply, doing).message, briefFor(reply)};
    const std::optional<QList<BusObjects::Object>> listed = BusObjects::read(reply);
    if (!listed)
        return ListFailure{QStringLiteral("The bluetooth service gave an answer that makes no "
                                          "sense while %1.")
                               .arg(doing),
                           QStringLiteral("Bluetooth failed")};
    BluezObjects objects;
    for (const BusObjects::Object& object : *listed) {
        if (const auto adapter = object.interfaces.constFind(AdapterInterface);
            adapter != object.interfaces.cend()) {
            ++objects.adapters;
            // One adapter that is on is enough: with hci0 off and hci1 on, powered ends up true
            // whatever order they are listed in.
            objects.powered =
                objects.powered || BusObjects::isTrue(*adapter, QStringLiteral("Powered"));
        }
        const auto properties = object.interfaces.constFind(DeviceInterface);
        if (properties == object.interfaces.cend())
            continue;
        BluezDevice device;
        device.path = object.path;
        device.address =
            BusObjects::text(*properties, QStringLiteral("Address"), MaxName).toUpper();
        // The alias goes first, as it is the name the user can set in BlueZ. The device's own name
        // and then its address stand in, so a listed phone has something to show.
        device.name = BusObjects::text(*properties, QStringLiteral("Alias"), MaxName);
        if (device.name.isEmpty())
            device.name = BusObjects::text(*properties, QStringLiteral("Name"), MaxName);
        if (device.name.isEmpty())
            device.name = device.address;
        device.paired = BusObjects::isTrue(*properties, QStringLiteral("Paired"));
        device.gateway = offersGateway(*properties);
        // Checked last, so a device without a well-formed address is dropped here, however
        // complete the rest is.
        if (PhoneDevice::isAddress(device.address))
            objects.devices.append(device);
    }
    // Judged after the whole list, since a device may be listed before its adapter. The count
    // comes before the power check because powered is false without an adapter too, and the user
    // would be told to turn on something that is not there.
    if (objects.adapters == 0)
        return ListFailure{noAdapter(), QStringLiteral("No Bluetooth adapter")};
    if (!objects.powered)
        return ListFailure{bluetoothOff(), QStringLiteral("Bluetooth is off")};
    return objects;
}

QDBusMessage managedObjectsCall()
{
    return BusObjects::managedObjectsCall(Service, QStringLiteral("/"));
}

// BlueZ names a device's object after its adapter's and the device's address
// (device_create in BlueZ's src/device.c): /org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF.
QString deviceObject(const QString& adapterPath, const QString& address)
{
    // The address must be in upper case already, as object paths are case-sensitive; connectPhone
    // sees to that. replace changes its string in place, hence the copy.
    return adapterPath + QStringLiteral("/dev_") + QString(address).replace(u':', u'_');
}

// The adapters BlueZ lists under /org/bluez, from its introspection data.
QStringList adapterPaths(const QDBusMessage& reply)
{
    // An error reply, an unexpected number of arguments and oversized data all give an empty list,
    // which adaptersKnown reports as no adapter.
    QStringList paths;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return paths;
    const QString xml = reply.arguments().constFirst().toString();
    if (xml.size() > MaxIntrospection)
        return paths;
    // Accepts only a plain name that can stand as one element of an object path: <node
    // name="hci0"/> gives /org/bluez/hci0. A name holding a slash, such as a node giving its full
    // path, does not match.
    static const QRegularExpression node(QStringLiteral("<node\\s+name=\"([A-Za-z0-9_]{1,64})\""));
    for (auto match = node.globalMatch(xml); match.hasNext() && paths.size() < MaxAdapters;) {
        paths.append(QStringLiteral("/org/bluez/") + match.next().captured(1));
    }
    return paths;
}

} // namespace

// The Hands-Free unit as BlueZ sees it: org.bluez.Profile1 at ProfilePath.
// Every call names its sender, which the connector checks.
class HandsFreeProfile : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Profile1")

public:
    // The connector is both the QObject parent, which deletes this object, and the target of its
    // calls, so m_connector stays valid as long as the object is in use.
    explicit HandsFreeProfile(BluezPhoneConnector* connector)
        : QObject(connector), m_connector(connector)
    {}

public Q_SLOTS:
    // Qt fills a trailing QDBusMessage parameter with the call itself and leaves it out of the
    // D-Bus signature. That is how the connector learns the sender and can answer by itself.
    void Release(const QDBusMessage& message) { m_connector->released(message); }
    void NewConnection(const QDBusObjectPath& device, const QDBusUnixFileDescriptor& fd,
                       const QVariantMap& /*properties*/, const QDBusMessage& message)
    {
        m_connector->takeConnection(device, fd, message);
    }
    void RequestDisconnection(const QDBusObjectPath& device, const QDBusMessage& message)
    {
        m_connector->disconnectionRequested(device, message);
    }

private:
    BluezPhoneConnector* m_connector;
};

BluezPhoneConnector::BluezPhoneConnector(QObject* parent, const QString& procRoot)
    : PhoneConnector(parent), m_bus(QDBusConnection::systemBus()), m_procRoot(procRoot),
      m_profile(new HandsFreeProfile(this))
{
    qDBusRegisterMetaType<QVariantMap>();
    // Who owns org.bluez is followed from the first connect on, so that a
    // call from anybody else is refused at once, whatever their number.
    auto* restarts =
        new QDBusServiceWatcher(Service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // A restarted service is a new process that knows nothing of our profile, so the next connect
    // has to register again. The exported object is ours and stays. When the service stops, the
    // owner becomes empty and fromBluez turns down every caller.
    connect(restarts, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                qCDebug(lcPhoneBus) << "org.bluez is now owned by" << owner;
                m_owner = owner;
                m_registered = false;
            });
    m_deadline.setSingleShot(true);
    setConnectTimeout(DefaultConnectTimeout);
    // fail goes through finish, so the reply still outstanding is dropped when it comes, and a
    // link handed over after this moment is refused because m_step is Idle.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("The phone %1 did not answer in time. Check that it is switched on, "
                            "in range and with Bluetooth on, and try again.")
                 .arg(phoneText()));
    });
}

BluezPhoneConnector::~BluezPhoneConnector()
{
    // Sent without waiting for the answer, so that a service that hangs cannot hold up the
    // program's end.
    if (m_registered) {
        m_bus.asyncCall(QDBusMessage::createMethodCall(Service, QStringLiteral("/org/bluez"),
                                                       QStringLiteral("org.bluez.ProfileManager1"),
                                                       QStringLiteral("UnregisterProfile"))
                        << QVariant::fromValue(QDBusObjectPath(ProfilePath)));
    }
    // Kept apart from m_registered: the object is exported before BlueZ is asked, and stays so
    // when the registration fails or is lost.
    if (m_exported)
        m_bus.unregisterObject(QString::fromLatin1(ProfilePath));
}

void BluezPhoneConnector::setConnectTimeout(std::chrono::milliseconds timeout)
{
    m_deadline.setInterval(timeout);
}

// Stands outside the connect attempt: it touches neither m_step nor m_attempt, so a list can be
// asked for while a phone is being connected, and cancel does not stop its answer.
void BluezPhoneConnector::listPhones()
{
    if (!m_bus.isConnected()) {
        // Queued, so that the signal comes after this method has returned, as it does when the
        // service has to be asked.
        QMetaObject::invokeMethod(
            this,
            [this] { Q_EMIT listFailed(notRunning(), QStringLiteral("No Bluetooth service")); },
            Qt::QueuedConnection);
        return;
    }
    BusObjects::call(
        m_bus, managedObjectsCall(), ListTimeoutMs, this, [this](const QDBusMessage& reply) {
            const Result<BluezObjects, ListFailure> objects =
                readObjects(reply, QStringLiteral("listing the paired phones"));
            if (!objects) {
                Q_EMIT listFailed(objects.error().message, objects.error().brief);
                return;
            }
            QList<PairedPhone> phones;
            for (const BluezDevice& device : objects.value().devices) {
                // Being paired is not enough: a headset or keyboard is paired too but offers no
                // gateway.
                if (device.paired && device.gateway)
                    phones.append({device.address, device.name});
            }
            // Sorted by name without regard to case, then by address. Two phones both called
            // "Phone" therefore keep the same order from one listing to the next, whatever order
            // the service gives.
            std::sort(phones.begin(), phones.end(), [](const PairedPhone& a, const PairedPhone& b) {
                const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
                return byName != 0 ? byName < 0 : a.address < b.address;
            });
            qCDebug(lcPhoneBus) << "listed" << phones.size() << "paired phones";
            Q_EMIT phonesListed(phones);
        });
}

void BluezPhoneConnector::connectPhone(const QString& address)
{
    // Ends an attempt still under way, without a signal, before its address and paths are
    // overwritten. Its replies would otherwise go on with the new phone's data.
    cancel();
    m_address = address.toUpper();
    m_name.clear();
    m_devicePath.clear();
    m_adapters.clear();
    m_deadline.start();
    // Must leave Idle before the first call goes out, because call drops a reply that finds the
    // step Idle.
    m_step = Step::Finding;
    if (!m_bus.isConnected()) {
        // The failure is reported from the event loop, so the caller does not get failed while
        // still inside connectPhone.
        failLater(notRunning());
        return;
    }
    if (!PhoneDevice::isAddress(m_address)) {
        failLater(QStringLiteral("\"%1\" is not a Bluetooth address: it has the form "
                                 "AA:BB:CC:DD:EE:FF.")
                      .arg(BusObjects::shown(address, 40)));
        return;
    }
    qCDebug(lcPhoneBus) << "connecting the phone" << m_address;
    // The watcher reports changes only, so a service that ran before this object existed has to be
    // asked for. The answer is its unique bus name, of the form ":1.7", which fromBluez compares
    // with the sender of incoming calls.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << Service;
    call(ask, OwnerTimeoutMs, [this](const QDBusMessage& reply) { ownerKnown(reply); });
}

// Gives the attempt up silently: no signal follows. The registration and a link already handed out
// stay as they are, and a link that BlueZ delivers afterwards is refused in takeConnection.
void BluezPhoneConnector::cancel()
{
    ++m_attempt;
    m_step = Step::Idle;
    m_deadline.stop();
}

void BluezPhoneConnector::call(const QDBusMessage& message, int timeoutMs,
                               std::function<void(const QDBusMessage&)> then)
{
    // The attempt's number is stored with the question. If attempt 3 asks and cancel moves the
    // count to 4, the reply finds 3 against 4 and is dropped, so handlers need not check whether
    // they are still wanted.
    BusObjects::call(
        m_bus, message, timeoutMs, this,
        [this, attempt = m_attempt, then = std::move(then)](const QDBusMessage& reply) {
            if (attempt == m_attempt && m_step != Step::Idle)
                then(reply);
        });
}

void BluezPhoneConnector::ownerKnown(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage) {
        fail(notRunning());
        return;
    }
    // An answer without arguments gives an empty name here, and fromBluez then accepts nobody.
    m_owner = reply.arguments().value(0).toString();
    // The phone's own object is asked for by its name under each adapter: a
    // crowded neighbourhood lists more devices than are worth reading.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        Service, QStringLiteral("/org/bluez"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // If the service goes away between two steps, the bus must answer with an error and not start
    // it anew in the middle of the chain.
    ask.setAutoStartService(false);
    call(ask, ListTimeoutMs, [this](const QDBusMessage& answer) { adaptersKnown(answer); });
}

void BluezPhoneConnector::adaptersKnown(const QDBusMessage& reply)
{
    const QString doing = QStringLiteral("looking for the phone %1").arg(m_address);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        fail(callFailure(reply, doing).message);
        return;
    }
    m_adapters = adapterPaths(reply);
    if (m_adapters.isEmpty()) {
        fail(noAdapter());
        return;
    }
    askDevice(0);
}

// Takes an index into m_adapters, which must be in range. deviceKnown calls it again with the next
// index, so the adapters are asked one after the other.
void BluezPhoneConnector::askDevice(int adapter)
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(Service, deviceObject(m_adapters.at(adapter), m_address),
                                       PropertiesInterface, QStringLiteral("GetAll"));
    ask << DeviceInterface;
    ask.setAutoStartService(false);
    call(ask, ListTimeoutMs,
         [this, adapter](const QDBusMessage& answer) { deviceKnown(adapter, answer); });
}

void BluezPhoneConnector::deviceKnown(int adapter, const QDBusMessage& reply)
{
    // Empty both for an error and for a reply that cannot be read; the two are told apart below.
    std::optional<QVariantMap> device = BusObjects::properties(reply);
    if (!device) {
        // No such object, or not a device: BlueZ never saw the phone there.
        const QString error = reply.errorName();
        // These errors, and a reply that holds no properties, mean only that this adapter does not
        // know the phone, so the search goes on. A timeout or a vanished service would meet the
        // next adapter too and ends the attempt.
        const bool unknown =
            error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
            error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
            error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
            error == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs") ||
            reply.type() == QDBusMessage::ReplyMessage;
        if (!unknown) {
            fail(callFailure(reply, QStringLiteral("looking for the phone %1").arg(m_address))
                     .message);
            return;
        }
        if (adapter + 1 < m_adapters.size()) {
            askDevice(adapter + 1);
            return;
        }
        // No adapter knows the phone. The first one is still asked for its state, so that the user
        // hears that Bluetooth is off, where it is, before being told to pair. With the empty map,
        // adapterKnown stops at the pairing check at the latest, and connectProfile is not reached
        // with an empty m_devicePath.
        device = QVariantMap();
        adapter = 0;
    } else {
        m_devicePath = deviceObject(m_adapters.at(adapter), m_address);
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        Service, m_adapters.at(adapter), PropertiesInterface, QStringLiteral("GetAll"));
    ask << AdapterInterface;
    ask.setAutoStartService(false);
    call(ask, ListTimeoutMs,
         [this, device = *device](const QDBusMessage& answer) { adapterKnown(device, answer); });
}

void BluezPhoneConnector::adapterKnown(const QVariantMap& device, const QDBusMessage& reply)
{
    const std::optional<QVariantMap> adapter = BusObjects::properties(reply);
    if (!adapter) {
        fail(reply.type() == QDBusMessage::ReplyMessage
                 ? noAdapter()
                 : callFailure(reply, QStringLiteral("looking for the phone %1").arg(m_address))
                       .message);
        return;
    }
    // Power comes before pairing and pairing before the gateway check, so the message names the
    // first thing the user has to put right.
    if (!BusObjects::isTrue(*adapter, QStringLiteral("Powered"))) {
        fail(bluetoothOff());
        return;
    }
    // The object was found by a path built from the address; here its own Address property has to
    // confirm it. The empty map from deviceKnown fails this comparison.
    const bool same =
        BusObjects::text(device, QStringLiteral("Address"), MaxName).toUpper() == m_address;
    if (!same || !BusObjects::isTrue(device, QStringLiteral("Paired"))) {
        fail(QStringLiteral("The phone %1 is not paired with this computer. Pair it with "
                            "bluetoothctl (\"pair %1\", then \"trust %1\") or the desktop's "
                            "Bluetooth settings, and try again.")
                 .arg(m_address));
        return;
    }
    // Set before the gateway check, so that its message and the later ones can call the phone by
    // name.
    m_name = BusObjects::text(device, QStringLiteral("Alias"), MaxName);
    if (m_name.isEmpty())
        m_name = BusObjects::text(device, QStringLiteral("Name"), MaxName);
    if (!offersGateway(device)) {
        fail(QStringLiteral("The device %1 does not offer hands-free calls: it is not a phone, "
                            "or its Bluetooth calls are switched off.")
                 .arg(phoneText()));
        return;
    }
    // A registration outlasts the attempt that made it: a second dial goes straight to
    // ConnectProfile unless BlueZ was restarted or released the profile in between.
    if (m_registered)
        connectProfile();
    else
        registerProfile();
}

void BluezPhoneConnector::registerProfile()
{
    if (!m_exported) {
        // The object has to be there before BlueZ hears of its path, as BlueZ calls into it. It is
        // exported once and kept for later attempts.
        m_exported = m_bus.registerObject(QString::fromLatin1(ProfilePath), m_profile,
                                          QDBusConnection::ExportAllSlots);
        if (!m_exported) {
            fail(QStringLiteral("Another part of this program already takes Bluetooth "
                                "hands-free links; only one can."));
            return;
        }
    }
    m_step = Step::Registering;
    // A client only: BlueZ publishes no Hands-Free service record for us and
    // listens for nothing (ext_adapter_probe starts servers only for a
    // server role, in BlueZ's src/profile.c), so a phone never connects on its
    // own, nor sends us a call's sound; only the user's dial connects.
    // Android takes a connection from a paired computer without the record
    // (bta_ag_rfc_acp_open goes on without its discovery). The record's
    // Features and Version would go unused, and are not given.
    const QVariantMap options{
        {QStringLiteral("Name"), QStringLiteral("Tarnivel Hands-Free")},
        {QStringLiteral("Role"), QStringLiteral("client")},
        // Only the user's connect brings the link, never the phone's arrival.
        {QStringLiteral("AutoConnect"), false},
    };
    QDBusMessage message = QDBusMessage::createMethodCall(
        Service, QStringLiteral("/org/bluez"), QStringLiteral("org.bluez.ProfileManager1"),
        QStringLiteral("RegisterProfile"));
    // The path is wrapped so that it travels as a D-Bus object path; a bare string would not match
    // the method's signature.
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
    if (name == QLatin1String("org.bluez.Error.AlreadyExists")) {
        // Only the same connection registering the same object is told so
        // (find_ext_profile in BlueZ's src/profile.c): BlueZ holds our
        // profile still, from an answer we did not wait for.
        m_registered = true;
        connectProfile();
        return;
    }
    if (name != QLatin1String("org.bluez.Error.NotPermitted")) {
        fail(callFailure(reply, QStringLiteral("taking the Hands-Free role")).message);
        return;
    }
    // Another program is the Hands-Free unit (the audio server, on a stock
    // desktop). The phone's audio gateway is connected all the same: BlueZ
    // hands that link to the program holding the role, whose telephony
    // service, where it has one, then holds the phone and places the call.
    m_step = Step::ConnectingForHolder;
    // With m_step at ConnectingForHolder, takeConnection would refuse a link offered to us during
    // this call: it is meant for the other program.
    QDBusMessage message = QDBusMessage::createMethodCall(Service, m_devicePath, DeviceInterface,
                                                          QStringLiteral("ConnectProfile"));
    message << GatewayUuid;
    call(message, ConnectProfileTimeoutMs,
         [this](const QDBusMessage& answer) { connectedForHolder(answer); });
}

// Already connected or in progress is as good as success here, since the role holder has the phone
// or is getting it. Other errors go to connected for their message; its branch for a successful
// reply is not entered this way.
void BluezPhoneConnector::connectedForHolder(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    const bool linked = reply.type() == QDBusMessage::ReplyMessage ||
                        name == QLatin1String("org.bluez.Error.AlreadyConnected") ||
                        name == QLatin1String("org.bluez.Error.InProgress");
    if (!linked) {
        connected(reply);
        return;
    }
    // Say which program holds the role, where the bus shows it.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QStringLiteral("org.ofono");
    // An error or an answer of another type counts as no oFono. That changes the advice alone, so
    // it is no reason to fail.
    call(ask, OwnerTimeoutMs, [this](const QDBusMessage& answer) {
        roleHolderKnown(answer.type() == QDBusMessage::ReplyMessage &&
                        answer.arguments().value(0).typeId() == QMetaType::Bool &&
                        answer.arguments().value(0).toBool());
    });
}

void BluezPhoneConnector::roleHolderKnown(bool ofono)
{
    const QString advice =
        HandsFreeRole::advice(HandsFreeRole::holders(m_procRoot, ofono), phoneText());
    finish();
    Q_EMIT heldElsewhere(advice);
}

void BluezPhoneConnector::connectProfile()
{
    // Set before the call is sent, because NewConnection arrives while ConnectProfile is still
    // unanswered and is refused in any other step.
    m_step = Step::Connecting;
    QDBusMessage message = QDBusMessage::createMethodCall(Service, m_devicePath, DeviceInterface,
                                                          QStringLiteral("ConnectProfile"));
    message << GatewayUuid;
    call(message, ConnectProfileTimeoutMs, [this](const QDBusMessage& reply) { connected(reply); });
}

// Reached only when no link was taken: takeConnection ends the attempt, which makes call drop the
// ConnectProfile answer that follows. That is why even a successful reply means here that the
// phone is held elsewhere.
void BluezPhoneConnector::connected(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    const QString said = BusObjects::shown(reply.errorMessage(), MaxServiceText);
    const QString held = QStringLiteral(
        "The phone %1 is already linked for hands-free calls: by this computer's Bluetooth "
        "service or another program, not by Tarnivel, so Tarnivel cannot place the call. "
        "Where that program has a way to place calls, use it; or disconnect the phone (in the "
        "desktop's Bluetooth settings, or \"bluetoothctl disconnect %2\"), connect it again and "
        "dial once more.");
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // BlueZ answers a connect only once the link it made has been handed
        // over (new_conn_reply in BlueZ's src/profile.c comes before the
        // connect's answer), and answers at once, handing nothing over,
        // where the profile is connected already (the -EALREADY path of
        // connect_profiles in src/device.c). Here no link came: another
        // program's, or a link of ours BlueZ still holds, stands in its way.
        finish();
        Q_EMIT heldElsewhere(held.arg(phoneText(), m_address));
        return;
    }
    // The service can stop while the phone is being connected; the phone is not to blame then.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        fail(notRunning());
    } else if (name == QLatin1String("org.bluez.Error.AlreadyConnected") ||
               name == QLatin1String("org.bluez.Error.InProgress")) {
        finish();
        Q_EMIT heldElsewhere(held.arg(phoneText(), m_address));
    } else {
        fail(QStringLiteral("The phone %1 cannot be reached: is it switched on, in range and "
                            "with Bluetooth on? (Bluetooth said: %2)")
                 .arg(phoneText(), said.isEmpty() ? name : said));
    }
}

bool BluezPhoneConnector::fromBluez(const QDBusMessage& message) const
{
    // The bus itself fills in the sender's unique name, so a caller cannot choose it. The test for
    // an empty owner refuses everybody until the owner is known and while the service is down.
    return !m_owner.isEmpty() && message.service() == m_owner;
}

void BluezPhoneConnector::takeConnection(const QDBusObjectPath& device,
                                         const QDBusUnixFileDescriptor& fd,
                                         const QDBusMessage& message)
{
    // Every answer is sent here, not by the adaptor. Anything not wanted is
    // refused at once; the descriptor goes with the message.
    message.setDelayedReply(true);
    const auto reject = [&](const QString& why) {
        qCDebug(lcPhoneBus).noquote() << "refused a link from" << message.service() << ":" << why;
        m_bus.send(message.createErrorReply(Rejected, why));
    };
    if (!fromBluez(message)) {
        reject(QStringLiteral("Only the bluetooth service hands over links."));
        return;
    }
    // Refuses a link for another device as well as one that comes after cancel or the deadline,
    // when the step is Idle again.
    if (m_step != Step::Connecting || device.path() != m_devicePath || !fd.isValid()) {
        reject(QStringLiteral("No link was asked for."));
        return;
    }
    struct stat status = {};
    if (::fstat(fd.fileDescriptor(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        reject(QStringLiteral("The link is not a socket."));
        return;
    }
    // The received descriptor is closed together with its message, so a duplicate is needed to
    // keep the link. The duplicate is not inherited by programs started later.
    const int ours = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    // A failed duplicate is carried on as -1, so one test below covers all three calls; ours is
    // then closed only if it was opened.
    const int flags = ours < 0 ? -1 : ::fcntl(ours, F_GETFL);
    if (flags < 0 || ::fcntl(ours, F_SETFL, flags | O_NONBLOCK) != 0) {
        if (ours >= 0)
            ::close(ours);
        reject(QStringLiteral("The link could not be taken."));
        // reject answers BlueZ, fail tells the user. As fail ends the attempt, the error with
        // which ConnectProfile then comes back does not cause a second message.
        fail(QStringLiteral("The link to the phone %1 could not be taken: this program has too "
                            "many files open.")
                 .arg(phoneText()));
        return;
    }
    qCDebug(lcPhoneBus).noquote() << "took the link to" << device.path();
    m_bus.send(message.createReply());
    // Kept beyond the attempt, since BlueZ names the device by this path when it later asks for
    // the link to end.
    m_linkedPath = device.path();
    finish();
    // The descriptor now belongs to the receiver of the signal, which has to close it; this class
    // keeps no copy.
    Q_EMIT linked(ours);
}

void BluezPhoneConnector::disconnectionRequested(const QDBusObjectPath& device,
                                                 const QDBusMessage& message)
{
    message.setDelayedReply(true);
    if (!fromBluez(message)) {
        m_bus.send(
            message.createErrorReply(Rejected, QStringLiteral("Not the bluetooth service.")));
        return;
    }
    qCDebug(lcPhoneBus).noquote() << "BlueZ asks to end the link to" << device.path();
    m_bus.send(message.createReply());
    // The path is cleared before the signal, so a Release that follows does not ask for the end of
    // the same link again. A request about another device is answered and otherwise ignored.
    if (!m_linkedPath.isEmpty() && device.path() == m_linkedPath) {
        m_linkedPath.clear();
        Q_EMIT linkEndRequested();
    }
}

void BluezPhoneConnector::released(const QDBusMessage& message)
{
    message.setDelayedReply(true);
    if (!fromBluez(message)) {
        m_bus.send(
            message.createErrorReply(Rejected, QStringLiteral("Not the bluetooth service.")));
        return;
    }
    qCDebug(lcPhoneBus) << "BlueZ let our profile go";
    m_bus.send(message.createReply());
    // BlueZ has dropped the profile, so the next connect registers it again; the exported object
    // is still in place for that.
    m_registered = false;
    if (!m_linkedPath.isEmpty()) {
        m_linkedPath.clear();
        Q_EMIT linkEndRequested();
    }
}

// Ends the attempt before the signal goes out, so a slot may call connectPhone at once; finishing
// afterwards would wipe out that new attempt.
void BluezPhoneConnector::fail(const QString& message)
{
    finish();
    Q_EMIT failed(message);
}

// Holds the attempt's number until the event loop runs. If cancel or another connectPhone comes
// first, the old failure is not reported.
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

// Closes an attempt whose outcome is about to be signalled. Raising m_attempt makes outstanding
// replies void, and Idle makes takeConnection refuse further links; m_linkedPath and m_registered
// are left alone.
void BluezPhoneConnector::finish()
{
    ++m_attempt;
    m_step = Step::Idle;
    m_deadline.stop();
}

// Gives "Anna (AA:BB:CC:DD:EE:FF)" once the name is known, and the bare address before that or
// where the name is the address itself, which would otherwise appear twice.
QString BluezPhoneConnector::phoneText() const
{
    return m_name.isEmpty() || m_name == m_address
               ? m_address
               : QStringLiteral("%1 (%2)").arg(m_name, m_address);
}

#include "BluezPhoneConnector.moc"
