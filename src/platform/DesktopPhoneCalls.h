#pragma once

#include "platform/PhoneCallService.h"

#include <QDBusConnection>

#include <functional>
#include <optional>

class QDBusMessage;

// The desktop's telephony services, looked for in this order:
// - the audio server's (PipeWire's org.pipewire.Telephony on the session
//   bus), whose audio gateways name their phone by its Address;
// - the Bluetooth service's (BlueZ's org.bluez.Telephony1 on the system bus,
//   experimental), one under each linked phone's device object.
// Either holds the Hands-Free role when it runs, and places a call with the
// gateway's Dial (answered with the new call's object, or with nothing). The
// audio server ends the phone's calls with its HangupAll; BlueZ, whose
// HangupAll is not supported, with each call's own Hangup.
//
// Only the named services are asked (a service that is not running is never
// started for this), every answer is bounded in time and size, and nothing
// is asked before the user dials.
class DesktopPhoneCalls final : public PhoneCallService
{
    Q_OBJECT

public:
    static constexpr char AudioServerService[] = "org.pipewire.Telephony";
    static constexpr char AudioServerPath[] = "/org/pipewire/Telephony";
    static constexpr char AudioServerGateway[] = "org.pipewire.Telephony.AudioGateway1";
    static constexpr char BluetoothGateway[] = "org.bluez.Telephony1";

    // The user's session bus and the system bus, reached when first needed.
    explicit DesktopPhoneCalls(QObject* parent = nullptr);
    DesktopPhoneCalls(const QDBusConnection& session, const QDBusConnection& system,
                      QObject* parent = nullptr);

    void find(const QString& address) override;
    void dial(const QString& number) override;
    void hangUpAll() override;
    void cancel() override;

private:
    enum class Kind
    {
        None,
        AudioServer,
        Bluetooth,
    };

    QDBusConnection& session();
    QDBusConnection& system();
    QDBusConnection& gatewayBus() { return m_kind == Kind::AudioServer ? session() : system(); }
    void call(QDBusConnection& bus, const QDBusMessage& message, int timeoutMs,
              std::function<void(const QDBusMessage&)> then);
    void askBluetooth();
    void hangUpEach();
    void foundAt(Kind kind, const QString& path);
    QDBusMessage gatewayCall(const QString& method) const;
    QString failure(const QDBusMessage& reply, bool dialing) const;
    void failLater(const QString& message);

    std::optional<QDBusConnection> m_session;
    std::optional<QDBusConnection> m_system;
    // Counts the requests, so that an answer to one given up is dropped.
    quint64 m_request = 0;
    QString m_address;
    Kind m_kind = Kind::None;
    QString m_path;
    // Calls of BlueZ's gateway still to answer their Hangup, and the first
    // failure among them.
    int m_callsLeft = 0;
    QString m_hangUpFailure;
};
