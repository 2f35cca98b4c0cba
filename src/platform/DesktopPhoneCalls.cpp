/*
 * Finds the telephony service that holds a phone, then places and ends calls through it over
 * D-Bus, reporting each result by a signal. find asks the audio server first and the Bluetooth
 * service second, and foundAt keeps the winner in m_kind and m_path, which dial and hangUpAll then
 * use; without a gateway found, both of them fail. The requests share one counter: each begins
 * with cancel, which raises it, and call, askBluetooth and failLater compare it before they go on,
 * so a newer request silences the older.
 */
#include "DesktopPhoneCalls.h"

#include "platform/BusObjects.h"
#include "platform/PhoneConnector.h"

#include <QDBusMessage>

#include <algorithm>

namespace {

using BluezNames::DeviceInterface;
using BluezNames::GatewayUuid;
using BluezNames::UnitUuid;

// Bounds each listing of objects, not a whole request: a find that gets no answer from either
// service takes 3000 + 3000 ms before notFound, and ending calls over BlueZ can take 3000 + 10000
// ms.
constexpr int FindTimeoutMs = 3000;
// The phone's OK to the dial comes once its network took the number.
constexpr int DialTimeoutMs = 30000;
constexpr int HangUpTimeoutMs = 10000;
constexpr int MaxText = 200;
// Calls ended one by one on a phone, at most.
constexpr int MaxCalls = 16;
// How long the audio server waits for the phone's answer to a command
// (hfp_hf_wait_for_reply in PipeWire's spa/plugins/bluez5/backend-native.c).
constexpr int AudioServerReplySeconds = 2;
const QString CallInterface = QStringLiteral("org.bluez.Call1");

QString serviceName(bool audioServer)
{
    return audioServer ? QStringLiteral("the audio server")
                       : QStringLiteral("the Bluetooth service");
}

// The audio server's gateway for the phone at address.
QString audioServerGateway(const QList<BusObjects::Object>& objects, const QString& address)
{
    // address must be in upper case already, as find leaves it, because just the service's side is
    // converted here. The slash added below keeps out the root object and its neighbours:
    // /org/pipewire/Telephony/x passes, /org/pipewire/Telephony2/x does not. The first match wins.
    const QString gateway = QLatin1String(DesktopPhoneCalls::AudioServerGateway);
    const QString under = QLatin1String(DesktopPhoneCalls::AudioServerPath) + u'/';
    for (const BusObjects::Object& object : objects) {
        const auto properties = object.interfaces.constFind(gateway);
        if (properties != object.interfaces.cend() && object.path.startsWith(under) &&
            BusObjects::text(*properties, QStringLiteral("Address"), MaxText).toUpper() == address)
            return object.path;
    }
    return {};
}

// BlueZ's gateway for the phone at address: under the phone's device object,
// linked, for hands-free calls.
QString bluetoothGateway(const QList<BusObjects::Object>& objects, const QString& address)
{
    const auto device = std::find_if(objects.begin(), objects.end(), [&](const auto& object) {
        const auto properties = object.interfaces.constFind(DeviceInterface);
        return properties != object.interfaces.cend() &&
               BusObjects::text(*properties, QStringLiteral("Address"), MaxText).toUpper() ==
                   address;
    });
    if (device == objects.end())
        return {};
    const QString gateway = QLatin1String(DesktopPhoneCalls::BluetoothGateway);
    const QString under = device->path + u'/';
    for (const BusObjects::Object& object : objects) {
        const auto properties = object.interfaces.constFind(gateway);
        if (properties == object.interfaces.cend() || !object.path.startsWith(under))
            continue;
        // text gives an empty string for a missing property, so a gateway without a UUID still
        // counts as hands-free, while one without a State is passed over.
        const QString uuid = BusObjects::text(*properties, QStringLiteral("UUID"), MaxText);
        const QString state = BusObjects::text(*properties, QStringLiteral("State"), MaxText);
        // A BlueZ gateway for another profile is not the phone's calls.
        const bool handsFree = uuid.isEmpty() ||
                               uuid.compare(GatewayUuid, Qt::CaseInsensitive) == 0 ||
                               uuid.compare(UnitUuid, Qt::CaseInsensitive) == 0;
        if (handsFree && state == u"connected")
            return object.path;
    }
    return {};
}

} // namespace

DesktopPhoneCalls::DesktopPhoneCalls(QObject* parent) : PhoneCallService(parent) {}

DesktopPhoneCalls::DesktopPhoneCalls(const QDBusConnection& session, const QDBusConnection& system,
                                     QObject* parent)
    : PhoneCallService(parent), m_session(session), m_system(system)
{}

QDBusConnection& DesktopPhoneCalls::session()
{
    if (!m_session)
        m_session = QDBusConnection::sessionBus();
    return *m_session;
}

QDBusConnection& DesktopPhoneCalls::system()
{
    if (!m_system)
        m_system = QDBusConnection::systemBus();
    return *m_system;
}

void DesktopPhoneCalls::find(const QString& address)
{
    // Without this, a late answer to an earlier find could fill in a gateway after the reset
    // below.
    cancel();
    m_address = address.toUpper();
    m_kind = Kind::None;
    m_path.clear();
    // A bad address also goes to askBluetooth, which repeats the check and reports notFound, while
    // a missing session bus skips just the audio server.
    if (!PhoneDevice::isAddress(m_address) || !session().isConnected()) {
        askBluetooth();
        return;
    }
    QDBusMessage ask = BusObjects::managedObjectsCall(QLatin1String(AudioServerService),
                                                      QLatin1String(AudioServerPath));
    // An audio server that is not running is not started to be asked.
    ask.setAutoStartService(false);
    call(session(), ask, FindTimeoutMs, [this](const QDBusMessage& reply) {
        // An error, a timeout and a list without the phone all end in an empty path, and the
        // search moves on under the same request number, since askBluetooth does not call cancel.
        const std::optional<QList<BusObjects::Object>> objects = BusObjects::read(reply);
        const QString path = objects ? audioServerGateway(*objects, m_address) : QString();
        if (path.isEmpty())
            askBluetooth();
        else
            foundAt(Kind::AudioServer, path);
    });
}

void DesktopPhoneCalls::askBluetooth()
{
    if (!PhoneDevice::isAddress(m_address) || !system().isConnected()) {
        // Queued so that notFound does not arrive while the caller is still inside find. The
        // number is captured now and compared later: with request 5 queued, a cancel makes
        // m_request 6 and nothing is emitted.
        QMetaObject::invokeMethod(
            this,
            [this, request = m_request] {
                if (request == m_request)
                    Q_EMIT notFound();
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage ask = BusObjects::managedObjectsCall(BluezNames::Service, QStringLiteral("/"));
    ask.setAutoStartService(false);
    call(system(), ask, FindTimeoutMs, [this](const QDBusMessage& reply) {
        const std::optional<QList<BusObjects::Object>> objects = BusObjects::read(reply);
        const QString path = objects ? bluetoothGateway(*objects, m_address) : QString();
        if (path.isEmpty())
            Q_EMIT notFound();
        else
            foundAt(Kind::Bluetooth, path);
    });
}

// Sets both members before the signal, so that a slot connected to found may call dial at once.
void DesktopPhoneCalls::foundAt(Kind kind, const QString& path)
{
    m_kind = kind;
    m_path = path;
    Q_EMIT found(serviceName(kind == Kind::AudioServer));
}

// Needs a gateway already found: any kind but AudioServer is addressed as BlueZ, None included, so
// dial and hangUpAll check for None first.
QDBusMessage DesktopPhoneCalls::gatewayCall(const QString& method) const
{
    const bool audioServer = m_kind == Kind::AudioServer;
    QDBusMessage message = QDBusMessage::createMethodCall(
        audioServer ? QLatin1String(AudioServerService) : BluezNames::Service, m_path,
        QLatin1String(audioServer ? AudioServerGateway : BluetoothGateway), method);
    message.setAutoStartService(false);
    return message;
}

void DesktopPhoneCalls::dial(const QString& number)
{
    // Drops the answer to a find or dial still under way. A dial during a find therefore ends the
    // search and fails below, since find has set m_kind to None.
    cancel();
    if (m_kind == Kind::None) {
        failLater(QStringLiteral("No telephony service holds the phone %1.").arg(m_address));
        return;
    }
    QDBusMessage message = gatewayCall(QStringLiteral("Dial"));
    // BlueZ takes a URI; the audio server the number itself.
    message << (m_kind == Kind::Bluetooth ? QStringLiteral("tel:") + number : number);
    // Any successful reply counts as dialed; its contents are not read, as it may hold the new
    // call's object or nothing.
    call(gatewayBus(), message, DialTimeoutMs, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage)
            Q_EMIT dialed();
        else
            Q_EMIT failed(failure(reply, true));
    });
}

void DesktopPhoneCalls::hangUpAll()
{
    cancel();
    if (m_kind == Kind::None) {
        failLater(QStringLiteral("No telephony service holds the phone %1.").arg(m_address));
        return;
    }
    if (m_kind == Kind::Bluetooth) {
        hangUpEach();
        return;
    }
    call(gatewayBus(), gatewayCall(QStringLiteral("HangupAll")), HangUpTimeoutMs,
         [this](const QDBusMessage& reply) {
             // A phone without a call has nothing left to end.
             if (reply.type() == QDBusMessage::ReplyMessage ||
                 reply.errorName().endsWith(QLatin1String(".InvalidState")))
                 Q_EMIT hungUp();
             else
                 Q_EMIT failed(failure(reply, false));
         });
}

// BlueZ's gateway ends calls one by one: its HangupAll answers NotSupported
// (profiles/audio/telephony.c), each call under it has Hangup (org.bluez.Call1).
void DesktopPhoneCalls::hangUpEach()
{
    // No calls are tracked between requests, so the list is fetched afresh; hangUpAll has already
    // raised the counter for this request.
    QDBusMessage ask = BusObjects::managedObjectsCall(BluezNames::Service, QStringLiteral("/"));
    ask.setAutoStartService(false);
    call(system(), ask, FindTimeoutMs, [this](const QDBusMessage& reply) {
        const std::optional<QList<BusObjects::Object>> objects = BusObjects::read(reply);
        if (!objects) {
            Q_EMIT failed(failure(reply, false));
            return;
        }
        QStringList calls;
        const QString under = m_path + u'/';
        for (const BusObjects::Object& object : *objects) {
            if (object.interfaces.contains(CallInterface) && object.path.startsWith(under) &&
                calls.size() < MaxCalls)
                calls.append(object.path);
        }
        // Set to the full count before the first Hangup is sent, since each answer takes one off:
        // with three calls it goes 2, 1, 0, and the third answer reports for all of them. Answers
        // to an earlier request do not reach the count, because call drops them.
        m_callsLeft = int(calls.size());
        m_hangUpFailure.clear();
        // Without calls no answer would come to bring the count to zero, so the result is reported
        // here.
        if (calls.isEmpty()) {
            Q_EMIT hungUp();
            return;
        }
        for (const QString& path : calls) {
            QDBusMessage hangUp = QDBusMessage::createMethodCall(
                BluezNames::Service, path, CallInterface, QStringLiteral("Hangup"));
            hangUp.setAutoStartService(false);
            call(system(), hangUp, HangUpTimeoutMs, [this](const QDBusMessage& answer) {
                // A call that ended meanwhile is no failure.
                const QString error = answer.errorName();
                // Keeps the first failure to arrive and goes on counting, so the one signal still
                // waits for the remaining answers.
                if (answer.type() != QDBusMessage::ReplyMessage &&
                    error != QLatin1String("org.freedesktop.DBus.Error.UnknownObject") &&
                    error != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") &&
                    !error.endsWith(QLatin1String(".InvalidState")) && m_hangUpFailure.isEmpty())
                    m_hangUpFailure = failure(answer, false);
                if (--m_callsLeft > 0)
                    return;
                if (m_hangUpFailure.isEmpty())
                    Q_EMIT hungUp();
                else
                    Q_EMIT failed(m_hangUpFailure);
            });
        }
    });
}

// Silences the pending request without withdrawing a message already sent: a phone told to dial
// may still do so. m_kind and m_path are kept, so a gateway found earlier can be used again
// without another find.
void DesktopPhoneCalls::cancel()
{
    ++m_request;
}

// Ties the answer to the request that is current at sending; one that arrives after the counter
// has moved on is dropped without a signal.
void DesktopPhoneCalls::call(QDBusConnection& bus, const QDBusMessage& message, int timeoutMs,
                             std::function<void(const QDBusMessage&)> then)
{
    BusObjects::call(
        bus, message, timeoutMs, this,
        [this, request = m_request, then = std::move(then)](const QDBusMessage& reply) {
            if (request == m_request)
                then(reply);
        });
}

// Lets dial and hangUpAll return before failed is emitted. Both call cancel first, so the number
// captured here is the current one, and a later request drops the message.
void DesktopPhoneCalls::failLater(const QString& message)
{
    QMetaObject::invokeMethod(
        this,
        [this, message, request = m_request] {
            if (request == m_request)
                Q_EMIT failed(message);
        },
        Qt::QueuedConnection);
}

// What went wrong, for the user: the service's own words where it gave any.
QString DesktopPhoneCalls::failure(const QDBusMessage& reply, bool dialing) const
{
    // m_kind still names the service that sent the reply, because just a new find changes it, and
    // that drops the older answers.
    const QString by = serviceName(m_kind == Kind::AudioServer);
    const QString name = reply.errorName();
    const QString said = BusObjects::shown(reply.errorMessage(), MaxText);
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return QStringLiteral("The phone %1 did not answer in time (through %2).")
            .arg(m_address, by);
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return QStringLiteral("The phone %1 is no longer linked to %2. Check that it is in "
                              "range and connected, and try again.")
            .arg(m_address, by);
    // The error's name stands in when the service sent no words. In the texts below this is filled
    // in last or together with the address, so a %1 inside it is not taken for a place to fill.
    const QString because = said.isEmpty() ? BusObjects::shown(name, MaxText) : said;
    // The audio server answers Failed where the phone said ERROR, and where
    // the phone took more than its two seconds to answer: a phone holds its
    // OK back until its network is dialing, and goes on dialing.
    if (dialing && m_kind == Kind::AudioServer &&
        name == QLatin1String("org.pipewire.Telephony.Error.Failed"))
        return QStringLiteral("The phone %1 refused the call, or took longer than the %2 seconds "
                              "the audio server waits for its answer (%3). A slow phone may be "
                              "dialing all the same: look at the phone before you dial again.")
            .arg(m_address)
            .arg(AudioServerReplySeconds)
            .arg(because);
    // Hanging up takes InvalidState from a call as success, so this text is needed for dialing
    // alone.
    if (dialing && name.endsWith(QLatin1String(".InvalidState")))
        return QStringLiteral("The phone %1 cannot place a call now (%2).").arg(m_address, because);
    return dialing
               ? QStringLiteral("The phone %1 refused the call (%2).").arg(m_address, because)
               : QStringLiteral("The phone %1 did not end its call (%2).").arg(m_address, because);
}
