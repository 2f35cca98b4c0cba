#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QDBusConnection;
class QDBusMessage;
class QObject;

// What a service's object manager lists (the answer to GetManagedObjects),
// read with bounds: a service that lists more objects, interfaces or
// properties than these has the rest left out.
namespace BusObjects {

inline constexpr int MaxObjects = 4096;
inline constexpr int MaxInterfaces = 32;
inline constexpr int MaxProperties = 64;

struct Object
{
    QString path;
    // Each interface's properties, by the interface's name.
    QHash<QString, QVariantMap> interfaces;
};

// The objects in reply, a successful answer of the signature a{oa{sa{sv}}};
// nothing when reply is another answer.
std::optional<QList<Object>> read(const QDBusMessage& reply);

// The properties in reply, a successful answer of the signature a{sv} (as
// to Properties.GetAll), at most MaxProperties of them; nothing when reply is
// another answer.
std::optional<QVariantMap> properties(const QDBusMessage& reply);

// Text from a service, for the user to read: printable, at most limit
// characters, trimmed.
QString shown(const QString& text, int limit);
// A property that is text, shown; empty when it is missing or not text.
QString text(const QVariantMap& properties, const QString& key, int limit);
bool isTrue(const QVariantMap& properties, const QString& key);

// A call to a service's GetManagedObjects.
QDBusMessage managedObjectsCall(const QString& service, const QString& path);

// Sends message without blocking; its answer (or the error that stands for
// it once timeoutMs have passed) goes to then, from the event loop, unless
// context is gone by then. The call and its answer are logged under
// tarnivel.phone.bus, with no argument but a Dial's number.
void call(QDBusConnection& bus, const QDBusMessage& message, int timeoutMs, QObject* context,
          std::function<void(const QDBusMessage&)> then);

} // namespace BusObjects

// The names BlueZ, the Bluetooth service, goes by on the system bus.
namespace BluezNames {
inline const QString Service = QStringLiteral("org.bluez");
inline const QString DeviceInterface = QStringLiteral("org.bluez.Device1");
// The two ends of a hands-free call: the phone's (the audio gateway) and ours
// (the unit).
inline const QString GatewayUuid = QStringLiteral("0000111f-0000-1000-8000-00805f9b34fb");
inline const QString UnitUuid = QStringLiteral("0000111e-0000-1000-8000-00805f9b34fb");
} // namespace BluezNames
