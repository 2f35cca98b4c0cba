#pragma once

#include "platform/Result.h"

#include <QList>
#include <QObject>
#include <QString>

// A mobile phone paired with this computer that offers the Hands-Free audio
// gateway: the phone end of a call placed from the desktop.
struct PairedPhone
{
    // "AA:BB:CC:DD:EE:FF", in capitals.
    QString address;
    // The name the user knows it by ("Pixel 8").
    QString name;
};

// A port's device that stands for a phone rather than a serial device, as kept
// in [Ports] and taken from TARNIVEL_COMn: "bluetooth:AA:BB:CC:DD:EE:FF".
namespace PhoneDevice {
inline constexpr char Prefix[] = "bluetooth:";
// The device text for a phone's address.
QString forAddress(const QString& address);
// The phone's address, in capitals, when device names a phone with a well
// formed address; empty otherwise (a serial device, or a malformed address).
QString address(const QString& device);
bool isPhone(const QString& device);
// Whether text is a Bluetooth address, "AA:BB:CC:DD:EE:FF" in either case.
bool isAddress(const QString& text);
} // namespace PhoneDevice

// Reaches a paired phone's Hands-Free audio gateway through the system's
// Bluetooth service and hands over the link to it: a connected stream socket
// on which the hands-free AT dialogue runs.
//
// Nothing blocks: every answer comes from the event loop, within the
// service's time limits.
//
// listPhones() ends in phonesListed() or listFailed().
//
// One connection at a time: connectPhone() ends in exactly one of linked(),
// failed() or heldElsewhere(), unless cancel() comes first, after which none
// comes. Failures carry a message for the user that says what is wrong and
// what to do (Bluetooth off or absent, the phone not paired or out of reach).
class PhoneConnector : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Asks for the paired phones that offer the Hands-Free audio gateway.
    virtual void listPhones() = 0;
    virtual void connectPhone(const QString& address) = 0;
    virtual void cancel() = 0;

Q_SIGNALS:
    // The paired phones, by name.
    void phonesListed(const QList<PairedPhone>& phones);
    // Why no phone can be listed: the whole message, and the same in a few
    // words ("Bluetooth is off") for a place with no room for more.
    void listFailed(const QString& message, const QString& brief);
    // The link's socket: a descriptor the receiver now owns and closes.
    void linked(int descriptor);
    void failed(const QString& message);
    // No link will come to us: the phone's hands-free link is held by
    // another program (the desktop's audio server, the Bluetooth service's
    // own hands-free unit), which may offer its own way to place calls. The
    // message says what to do where none does.
    void heldElsewhere(const QString& message);
    // The Bluetooth service asked for the link it handed over to end (the
    // phone or the user disconnected, the service let our profile go). The
    // receiver shuts the link down.
    void linkEndRequested();
};
