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
// One connection at a time: connectPhone() ends in exactly one of linked() or
// failed(), unless cancel() comes first, after which neither comes. Failures
// carry a message for the user that says what is wrong and what to do
// (Bluetooth off or absent, the phone not paired or out of reach, the
// Hands-Free role held by another program).
class PhoneConnector : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The paired phones that offer the Hands-Free audio gateway, by name; a
    // failure says why none can be listed.
    virtual Result<QList<PairedPhone>> pairedPhones() = 0;
    virtual void connectPhone(const QString& address) = 0;
    virtual void cancel() = 0;

Q_SIGNALS:
    // The link's socket: a descriptor the receiver now owns and closes.
    void linked(int descriptor);
    void failed(const QString& message);
};
