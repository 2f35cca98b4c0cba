#pragma once

#include <QList>
#include <QString>

// The serial devices of this machine that a port number can stand for.
struct SerialPortChoice
{
    QString device;      // the name to keep: the stable by-id link where there is one
    QString description; // "USB Modem (Maker)", or empty
};

namespace SerialPortList {

// The folder of stable device names: /dev/serial/by-id, unless
// TARNIVEL_SERIAL_BY_ID names another (the tests' stand-in).
QString byIdFolder();

// Every serial device the system reports, each under its by-id name when it
// has one, and every device that has a by-id name; those with a by-id name
// first, each group sorted by name.
QList<SerialPortChoice> available(const QString& byIdFolder = SerialPortList::byIdFolder());

// Whether a device is there now (a by-id link whose device is plugged in).
bool present(const QString& device);

} // namespace SerialPortList
