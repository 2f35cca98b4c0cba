/*
 * Resolves the port's device and log label.
 */
#include "LineContext.h"

#include "platform/CommControl.h"

QString LineSettings::device() const
{
    // An unlisted port passes an empty string.
    return CommControl::deviceFor(CommPort, PortDevices.value(CommPort));
}

QString LineSettings::portAndDevice() const
{
    return QStringLiteral("COM%1 %2").arg(CommPort).arg(device());
}
