#include "PhoneConnector.h"

#include <QRegularExpression>

namespace PhoneDevice {

QString forAddress(const QString& address)
{
    return QLatin1String(Prefix) + address.toUpper();
}

QString address(const QString& device)
{
    if (!device.startsWith(QLatin1String(Prefix)))
        return {};
    static const QRegularExpression wellFormed(
        QStringLiteral("\\A[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}\\z"));
    const QString rest = device.mid(qsizetype(sizeof Prefix) - 1);
    return wellFormed.match(rest).hasMatch() ? rest.toUpper() : QString();
}

bool isPhone(const QString& device)
{
    return device.startsWith(QLatin1String(Prefix));
}

} // namespace PhoneDevice
