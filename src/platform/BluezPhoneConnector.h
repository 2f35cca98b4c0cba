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
// Only BlueZ may hand over a link: a NewConnection is taken only from the
// current owner of org.bluez, for the phone asked for, while a connect is
// under way. Everything BlueZ sends is bounded in time and size.
class BluezPhoneConnector : public PhoneConnector
{
    Q_OBJECT

public:
    // The object BlueZ calls with the link.
    static constexpr char ProfilePath[] = "/org/tarnivel/handsfree";

    explicit BluezPhoneConnector(QObject* parent = nullptr);
    ~BluezPhoneConnector() override;

    Result<QList<PairedPhone>> pairedPhones() override;
    void connectPhone(const QString& address) override;
    void cancel() override;

    // How long a connect may take as a whole, from the request to the link.
    void setConnectTimeout(std::chrono::milliseconds timeout);

private:
    friend class HandsFreeProfile;

    // A link offered to the profile object.
    void takeConnection(const QDBusObjectPath& device, const QDBusUnixFileDescriptor& fd,
                        const QDBusMessage& message);

    enum class Step
    {
        Idle,
        Finding,
        Registering,
        Connecting
    };

    void call(const QDBusMessage& message, int timeoutMs,
              std::function<void(const QDBusMessage&)> then);
    void found(const QDBusMessage& reply);
    void registerProfile();
    void registered(const QDBusMessage& reply);
    void connectProfile();
    void connected(const QDBusMessage& reply);
    void judgeConnection(const QDBusMessage& message, const QDBusUnixFileDescriptor& fd,
                         const QString& owner, quint64 attempt);
    void fail(const QString& message);
    // A failure found before anything was asked, told once connectPhone() has
    // returned.
    void failLater(const QString& message);
    void finish();
    QString phoneText() const;

    QDBusConnection m_bus;
    HandsFreeProfile* m_profile = nullptr;
    bool m_exported = false;
    // BlueZ holds our profile; it forgets it when the service restarts.
    bool m_registered = false;
    Step m_step = Step::Idle;
    // Counts the attempts, so that an answer to an abandoned one is dropped.
    quint64 m_attempt = 0;
    QString m_address;
    QString m_name;
    QString m_devicePath;
    QTimer m_deadline;
    // NewConnection calls still waiting for the bus to name org.bluez's owner.
    int m_judging = 0;
};
