/*
 * Sends D-Bus calls without blocking and turns the replies into plain Qt containers, with limits
 * on how much is taken. A message goes out through call(), whose callback receives the reply or
 * the error; read() then decodes an object listing and properties() a single property map, both
 * through readProperties(). The getters pick typed values out of such maps and treat a value of
 * another type as absent.
 */
#include "BusObjects.h"

#include "platform/Logging.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace BusObjects {

namespace {

QVariantMap readProperties(const QDBusArgument& arg)
{
    QVariantMap properties;
    arg.beginMap();
    // Closing a container steps over what is left of it unread.
    for (int n = 0; !arg.atEnd() && n < MaxProperties; ++n) {
        QString key;
        QDBusVariant value;
        arg.beginMapEntry();
        arg >> key >> value;
        arg.endMapEntry();
        // A repeated key replaces the earlier value but still counts towards MaxProperties.
        properties.insert(key, value.variant());
    }
    arg.endMap();
    return properties;
}

} // namespace

std::optional<QList<Object>> read(const QDBusMessage& reply)
{
    // An error or another signature gives nullopt, while a valid reply without objects gives an
    // empty list.
    if (reply.type() != QDBusMessage::ReplyMessage ||
        reply.signature() != QLatin1String("a{oa{sa{sv}}}") || reply.arguments().size() != 1)
        return std::nullopt;
    QList<Object> objects;
    // Must be const: on a non-const QDBusArgument, beginMap() picks the overload that writes.
    const auto arg = reply.arguments().constFirst().value<QDBusArgument>();
    arg.beginMap();
    for (int n = 0; !arg.atEnd() && n < MaxObjects; ++n) {
        Object object;
        QDBusObjectPath path;
        arg.beginMapEntry();
        arg >> path;
        object.path = path.path();
        arg.beginMap();
        for (int i = 0; !arg.atEnd() && i < MaxInterfaces; ++i) {
            QString interface;
            arg.beginMapEntry();
            arg >> interface;
            // readProperties() advances this same reader and closes the map it opened, so the
            // entry can be ended next.
            object.interfaces.insert(interface, readProperties(arg));
            arg.endMapEntry();
        }
        arg.endMap();
        arg.endMapEntry();
        objects.append(std::move(object));
    }
    // Every container opened is closed, the outermost too: an argument left
    // inside one keeps the reader it opened, and the whole message with it.
    arg.endMap();
    return objects;
}

std::optional<QVariantMap> properties(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}") ||
        reply.arguments().size() != 1)
        return std::nullopt;
    return readProperties(reply.arguments().constFirst().value<QDBusArgument>());
}

// The watcher belongs to context, so destroying context drops the pending answer and then() is not
// run. A timeout arrives as an error message, so then() must check the type.
void call(QDBusConnection& bus, const QDBusMessage& message, int timeoutMs, QObject* context,
          std::function<void(const QDBusMessage&)> then)
{
    const QString what = message.interface() + u'.' + message.member();
    if (message.member() == u"Dial")
        qCDebug(lcPhoneBus).noquote()
            << "call" << what << message.path() << message.arguments().value(0).toString();
    else
        qCDebug(lcPhoneBus).noquote() << "call" << what << message.path();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, then = std::move(then), what] {
                         // Deferred, because the watcher is still emitting finished here.
                         watcher->deleteLater();
                         const QDBusMessage reply = watcher->reply();
                         if (reply.type() == QDBusMessage::ReplyMessage)
                             qCDebug(lcPhoneBus).noquote() << "answer to" << what;
                         else
                             qCDebug(lcPhoneBus).noquote()
                                 << "error to" << what << reply.errorName()
                                 << shown(reply.errorMessage(), 200);
                         then(reply);
                     });
}

QString shown(const QString& text, int limit)
{
    QString out;
    // The cut comes before the filter: with limit 3, "a\nbc" gives "ab". Surrogate halves are not
    // printable, so characters beyond 16 bits vanish.
    for (const QChar c : text.left(limit)) {
        if (c.isPrint())
            out += c;
    }
    return out.trimmed();
}

QString text(const QVariantMap& properties, const QString& key, int limit)
{
    const QVariant value = properties.value(key);
    // Missing, mistyped and blank values all come back empty.
    return value.typeId() == QMetaType::QString ? shown(value.toString(), limit) : QString();
}

bool isTrue(const QVariantMap& properties, const QString& key)
{
    const QVariant value = properties.value(key);
    // Without the type check, toBool() would also accept a nonzero number or the string "true".
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QDBusMessage managedObjectsCall(const QString& service, const QString& path)
{
    return QDBusMessage::createMethodCall(service, path,
                                          QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                          QStringLiteral("GetManagedObjects"));
}

} // namespace BusObjects
