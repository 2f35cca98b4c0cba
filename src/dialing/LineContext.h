#pragma once

#include "dialing/DialingRules.h"

#include <QMap>
#include <QString>

// The settings a line dials with, read afresh for each dial and each hang-up:
// the port and the device chosen for it, the modem's pauses, the phones' names.
struct LineSettings
{
    qint16 CommPort = 1;
    qint16 RTSEnabled = -1;
    qint16 Pause1 = 0;
    qint16 Pause2 = 0;
    qint16 Pause3 = 2000;
    qint16 Pause4 = 2000;
    QMap<int, QString> PortDevices;
    QMap<QString, QString> PhoneNames;

    // The device the port stands for: the one chosen for it, else its standard one.
    QString device() const;
    // "COM1 /dev/ttyS0": the port and its device, as a call is logged.
    QString portAndDevice() const;
};

// What a line gets from the program around it, instead of the window: the
// values it needs, where it says what it is doing, and whether the program is
// ending (a line then cuts its waits short). The composition root fills it.
class LineContext
{
public:
    virtual ~LineContext() = default;

    virtual LineSettings lineSettings() const = 0;
    // The dialing rules, as they are now.
    virtual DialingRules dialingRules() const = 0;
    // Replaces the text of the status panel.
    virtual void setStatus(const QString& text) = 0;
    // The program has been told to end.
    virtual bool ended() const = 0;
    // A modal window that came up during the line's present step is open: a
    // step that would go on (the next part of a hang-up) waits until it has
    // closed, as the user reads it first.
    virtual bool held() const { return false; }
};
