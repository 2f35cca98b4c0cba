/*
 * Turns phone addresses into prefixed device texts and back, in capitals either way.
 */
#include "PhoneConnector.h"

#include <QRegularExpression>

namespace PhoneDevice {

QString forAddress(const QString& address)
{
    return QLatin1String(Prefix) + address.toUpper();
}

bool isAddress(const QString& text)
{
    static const QRegularExpression wellFormed(
        QStringLiteral("\\A[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}\\z"));
    return wellFormed.match(text).hasMatch();
}

QString address(const QString& device)
{
    if (!device.startsWith(QLatin1String(Prefix)))
        return {};
    // sizeof counts the closing NUL, so 11 - 1 skips the prefix's 10 characters.
    const QString rest = device.mid(qsizetype(sizeof Prefix) - 1);
    return isAddress(rest) ? rest.toUpper() : QString();
}

// Tests the prefix alone: "bluetooth:xyz" passes, although address() returns empty for it.
bool isPhone(const QString& device)
{
    return device.startsWith(QLatin1String(Prefix));
}

} // namespace PhoneDevice
