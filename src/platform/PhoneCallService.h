#pragma once

#include <QObject>
#include <QString>

// A service of the desktop that already holds the hands-free link to the
// user's phone and places calls on it for other programs: the audio server's
// telephony service, or the Bluetooth service's own. Where one holds the
// phone, the program dials through it instead of taking the Hands-Free role
// itself (which the service then holds).
//
// Each request ends in exactly one of its signals, within the service's own
// time limits, unless cancel() comes first, after which none comes.
class PhoneCallService : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Looks for a service that holds a link to the phone at address
    // ("AA:BB:CC:DD:EE:FF"): found() or notFound(). A service that is not
    // there, or does not answer in time, is not found.
    virtual void find(const QString& address) = 0;
    // Places a call to number on the phone last found: dialed() once the
    // phone took it, or failed().
    virtual void dial(const QString& number) = 0;
    // Ends the calls on the phone last found: hungUp() or failed().
    virtual void hangUpAll() = 0;
    virtual void cancel() = 0;

Q_SIGNALS:
    // by: the service, as the user knows it ("the audio server").
    void found(const QString& by);
    void notFound();
    void dialed();
    void hungUp();
    void failed(const QString& message);
};
