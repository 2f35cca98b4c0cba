// What the phone's D-Bus side leaves behind over many dials.
//
// Each round does what a dial through a phone asks of D-Bus: the desktop's
// telephony services are looked for (DesktopPhoneCalls::find, none runs),
// then the real BluezPhoneConnector finds the phone, connects it and takes the
// link that a stand-in for BlueZ (python3-dbusmock's bluez5 template on a
// private bus) hands over; the link is let go through a SocketLink, as the
// phone line lets it go. The heap in use (mallinfo2) is read after a warm-up
// and again at the end, from inside the application's event loop, as in the
// program: what it grew by, per round, is what a dial leaks.
//
//   bench_phone_bus [ROUNDS]      (1,000 by default, after 100 of warm-up)

#include "platform/BluezPhoneConnector.h"
#include "platform/DesktopPhoneCalls.h"
#include "platform/SocketLink.h"
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <malloc.h>

namespace {

constexpr int Patience = 15000;
constexpr int WarmUp = 100;
const QString Phone = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString PhonePath = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");

QDBusMessage callMock(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::systemBus().call(message, QDBus::Block, Patience);
}

// The stand-in's ConnectProfile: one end of a new socket pair to our
// profile, the other closed at once (the phone's part is not measured here).
QString handingOver()
{
    return QStringLiteral("import socket\n"
                          "a, b = socket.socketpair()\n"
                          "self.connection.call_async('%1', '%2', 'org.bluez.Profile1', "
                          "'NewConnection', 'oha{sv}', (dbus.ObjectPath('%3'), "
                          "dbus.types.UnixFd(a), dbus.Dictionary({}, signature='sv')), "
                          "None, None)\n"
                          "a.close()\n"
                          "b.close()\n")
        .arg(QDBusConnection::systemBus().baseService(),
             QLatin1String(BluezPhoneConnector::ProfilePath), PhonePath);
}

std::size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

class Rounds final : public QObject
{
public:
    Rounds(int rounds, QObject* parent = nullptr) : QObject(parent), m_rounds(rounds)
    {
        connect(&m_calls, &PhoneCallService::notFound, this,
                [this] { m_connector.connectPhone(Phone); });
        connect(&m_calls, &PhoneCallService::found, this, [] {
            std::fprintf(stderr, "a telephony service answered: none should run here\n");
            QCoreApplication::exit(1);
        });
        connect(&m_connector, &PhoneConnector::linked, this, [this](int fd) {
            SocketLink link(fd);
            link.close();
            next();
        });
        connect(&m_connector, &PhoneConnector::failed, this, [](const QString& message) {
            std::fprintf(stderr, "the connect failed: %s\n", qPrintable(message));
            QCoreApplication::exit(1);
        });
        connect(&m_connector, &PhoneConnector::heldElsewhere, this, [](const QString& message) {
            std::fprintf(stderr, "the link was held elsewhere: %s\n", qPrintable(message));
            QCoreApplication::exit(1);
        });
    }

    void start()
    {
        m_clock.start();
        m_calls.find(Phone);
    }

private:
    void next()
    {
        ++m_done;
        if (m_done == WarmUp) {
            m_heapAfterWarmUp = heapInUse();
            m_clock.restart();
        }
        if (m_done == WarmUp + m_rounds) {
            const std::size_t heap = heapInUse();
            const double perRound = (double(heap) - double(m_heapAfterWarmUp)) / double(m_rounds);
            std::printf("%d dials' D-Bus side (after %d of warm-up): heap in use %.1f KB "
                        "before, %.1f KB after: %+.1f bytes a dial; %.2f ms a dial\n",
                        m_rounds, WarmUp, double(m_heapAfterWarmUp) / 1024.0, double(heap) / 1024.0,
                        perRound, double(m_clock.nsecsElapsed()) / 1e6 / m_rounds);
            QCoreApplication::exit(0);
            return;
        }
        // From the event loop, as the next dial would come.
        QTimer::singleShot(0, this, [this] { m_calls.find(Phone); });
    }

    int m_rounds;
    int m_done = 0;
    std::size_t m_heapAfterWarmUp = 0;
    QElapsedTimer m_clock;
    BluezPhoneConnector m_connector;
    DesktopPhoneCalls m_calls;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1000;
    QCoreApplication app(argc, argv);
    PrivateBus bus;
    if (const QString missing = bus.missing(); !missing.isEmpty()) {
        std::printf("bench_phone_bus: skipped, %s\n", qPrintable(missing));
        return 0;
    }
    QString error;
    const QByteArray address = bus.start(error);
    if (address.isEmpty()) {
        std::fprintf(stderr, "no bus: %s\n", qPrintable(error));
        return 1;
    }
    // One bus stands for both: the session's telephony service is looked
    // for there and not found.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QProcess bluez;
    bus.startMock(bluez, {QStringLiteral("--template"), QStringLiteral("bluez5"),
                          QStringLiteral("--system")});
    QElapsedTimer waited;
    waited.start();
    while (callMock(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"),
                    QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("desk")})
               .type() != QDBusMessage::ReplyMessage) {
        if (waited.hasExpired(Patience) || bluez.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "the BlueZ stand-in did not start\n");
            return 1;
        }
        QThread::msleep(50);
    }
    callMock(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"), QStringLiteral("AddDevice"),
             {QStringLiteral("hci0"), Phone, QStringLiteral("Pixel")});
    callMock(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"), QStringLiteral("PairDevice"),
             {QStringLiteral("hci0"), Phone, 5898764});
    callMock(PhonePath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"),
             {QStringLiteral("org.bluez.Device1"), QStringLiteral("ConnectProfile"),
              QStringLiteral("s"), QString(), handingOver()});

    Rounds measured(rounds);
    QTimer::singleShot(0, &measured, &Rounds::start);
    const int result = app.exec();
    bluez.kill();
    bluez.waitForFinished(Patience);
    bus.stop();
    return result;
}
