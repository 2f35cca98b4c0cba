/*
 * Picks the device for a serial port number: environment variable, then user's choice, then
 * standard name.
 */
#include "CommControl.h"

QString CommControl::deviceFor(int port, const QString& chosen)
{
    const QByteArray variable = "TARNIVEL_COM" + QByteArray::number(port);
    // A variable set to nothing counts as unset.
    QString named = qEnvironmentVariable(variable.constData());
    if (!named.isEmpty())
        return named;
    return chosen.isEmpty() ? standardDevice(port) : chosen;
}

QString CommControl::standardDevice(int port)
{
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}
