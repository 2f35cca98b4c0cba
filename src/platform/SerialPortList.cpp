#include "SerialPortList.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

#include <algorithm>

namespace SerialPortList {

QString byIdFolder()
{
    const QString named = qEnvironmentVariable("TARNIVEL_SERIAL_BY_ID");
    return named.isEmpty() ? QStringLiteral("/dev/serial/by-id") : named;
}

QList<SerialPortChoice> available(const QString& byIdFolder)
{
    // A USB modem gets another /dev/ttyACMn when it is plugged in elsewhere;
    // its by-id name stays.
    QHash<QString, QString> byIdOf;
    const QDir links(byIdFolder);
    for (const QFileInfo& link :
         links.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.isSymLink())
            byIdOf.insert(link.canonicalFilePath(), link.absoluteFilePath());
    }

    QList<SerialPortChoice> choices;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        const QString location = QFileInfo(port.systemLocation()).canonicalFilePath();
        SerialPortChoice choice;
        choice.device = byIdOf.take(location);
        if (choice.device.isEmpty())
            choice.device = port.systemLocation();
        choice.description = port.description();
        if (!port.manufacturer().isEmpty())
            choice.description += QStringLiteral(" (%1)").arg(port.manufacturer());
        choices.append(choice);
    }
    for (const QString& link : std::as_const(byIdOf))
        choices.append({link, {}});
    // Devices with a stable name first: they are the modems plugged in (a
    // machine may list a dozen /dev/ttyS ports with nothing behind them).
    const QString prefix = QDir(byIdFolder).absolutePath() + QLatin1Char('/');
    auto key = [&prefix](const SerialPortChoice& choice) {
        return std::pair(!choice.device.startsWith(prefix), choice.device);
    };
    std::sort(
        choices.begin(), choices.end(),
        [&key](const SerialPortChoice& a, const SerialPortChoice& b) { return key(a) < key(b); });
    return choices;
}

bool present(const QString& device)
{
    return QFileInfo::exists(device);
}

} // namespace SerialPortList
