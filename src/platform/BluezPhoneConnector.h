#pragma once

#include "platform/PhoneConnector.h"

#include <QDBusConnection>
#include <QTimer>

#include <chrono>
#include <functional>

class QDBusMessage;
class QDBusObjectPath;
class QDBusUnixFileDescriptor;
class HandsFreeProfile;

// The phone's link through BlueZ on the system bus: the program registers
// itself as the Hands-Free unit, asks BlueZ to connect the phone's audio
// gateway, and takes the socket BlueZ hands to its profile object.
//
// Only BlueZ may hand over a link or ask for it to end: the current owner of
// org.bluez, followed by a watcher, and nobody else is answered but with a
// refusal. A link is taken only for the phone asked for, while a connect is
// under way. Everything BlueZ sends is bounded in time and size, and nothing
// blocks.
//
// Where another program holds the Hands-Free role (the audio server does on
// stock desktops), the phone's audio gateway is still connected for it, so
// that its own telephony service can place the call; heldElsewhere() then
// says what holds the role and what to change where it offers no such
// service. The same where BlueZ answers a connect without a link: the phone's
// hands-free link is held already.
class BluezPhoneConnector : public PhoneConnector
{
    Q_OBJECT

public:
    // The object BlueZ calls with the link.
    static constexpr char ProfilePath[] = "/org/tarnivel/handsfree";

    // procRoot: where the processes are listed, to tell which audio server
    // holds the Hands-Free role.
    explicit BluezPhoneConnector(QObject* parent = nullptr,
                                 const QString& procRoot = QStringLiteral("/proc"));
    ~BluezPhoneConnector() override;

    void listPhones() override;
    void connectPhone(const QString& address) override;
    void cancel() override;

    // How long a connect may take as a whole, from the request to the link.
    void setConnectTimeout(std::chrono::milliseconds timeout);

private:
    friend class HandsFreeProfile;

    // What BlueZ calls on the profile object.
    void takeConnection(const QDBusObjectPath& device, const QDBusUnixFileDescriptor& fd,
                        const QDBusMessage& message);
    void disconnectionRequested(const QDBusObjectPath& device, const QDBusMessage& message);
    void released(const QDBusMessage& message);
    bool fromBluez(const QDBusMessage& message) const;

    enum class Step
    {
        Idle,
        Finding,
        Registering,
        Connecting,
        // The role is another program's: the phone is connected for it.
        ConnectingForHolder,
    };

    void call(const QDBusMessage& message, int timeoutMs,
              std::function<void(const QDBusMessage&)> then);
    void ownerKnown(const QDBusMessage& reply);
    void adaptersKnown(const QDBusMessage& reply);
    void askDevice(int adapter);
    void deviceKnown(int adapter, const QDBusMessage& reply);
    void adapterKnown(const QVariantMap& device, const QDBusMessage& reply);
    void registerProfile();
    void registered(const QDBusMessage& reply);
    void connectProfile();
    void connected(const QDBusMessage& reply);
    void connectedForHolder(const QDBusMessage& reply);
    void roleHolderKnown(bool ofono);
    void fail(const QString& message);
    // A failure found before anything was asked, told once connectPhone() has
    // returned.
    void failLater(const QString& message);
    void finish();
    QString phoneText() const;

    QDBusConnection m_bus;
    QString m_procRoot;
    HandsFreeProfile* m_profile = nullptr;
    bool m_exported = false;
    // BlueZ holds our profile; it forgets it when the service restarts.
    bool m_registered = false;
    // The unique name of org.bluez's owner, empty while none is known.
    QString m_owner;
    Step m_step = Step::Idle;
    // Counts the attempts, so that an answer to an abandoned one is dropped.
    quint64 m_attempt = 0;
    QString m_address;
    QString m_name;
    QString m_devicePath;
    QStringList m_adapters;
    // The device whose link was last handed over, for BlueZ's request to end it.
    QString m_linkedPath;
    QTimer m_deadline;
};
