#include "Settings.h"

#include "platform/AtomicFile.h"
#include "settings/ProfileFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

qint16 clamp16(qint32 value)
{
    return qint16(std::clamp<qint32>(value, -32768, 32767));
}

// The file's bytes; empty when it is missing. *readable turns false when the
// file is there but cannot be read, so that no write replaces what it holds.
QByteArray readFile(const QString& path, bool* readable = nullptr)
{
    QFile file(path);
    if (readable)
        *readable = true;
    if (!file.exists())
        return {};
    // Only an ordinary file is read: opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        if (readable)
            *readable = false;
        return {};
    }
    return file.readAll();
}

} // namespace

Settings ParseSettings(const QByteArray& contents)
{
    const Settings defaults;
    Settings s;
    auto read = [&contents](const char* key, qint32 fallback) {
        return ProfileFile::readInt(contents, SettingsSection, key, fallback);
    };
    s.CommPort = clamp16(read("CommPort", defaults.CommPort));
    s.Speakerphone = clamp16(read("Speakerphone", defaults.Speakerphone));
    s.DialWaitSecs = clamp16(read("DialWaitSecs", defaults.DialWaitSecs));
    s.MinimizeOnUse = read("MinimizeOnUse", 0) != 0;
    s.AlwaysOnTop = read("AlwaysOnTop", 0) != 0;
    s.ActiveCaption = read("ActiveCaption", 0) != 0;
    s.Forecolor = read("Forecolor", defaults.Forecolor);
    s.Backcolor = read("Backcolor", defaults.Backcolor);
    s.BoldFont = read("BoldFont", defaults.BoldFont) != 0 ? -1 : 0;
    s.RTSEnabled = clamp16(read("RTSEnabled", defaults.RTSEnabled));
    s.Pause1 = clamp16(read("Pause1", defaults.Pause1));
    s.Pause2 = clamp16(read("Pause2", defaults.Pause2));
    s.Pause3 = clamp16(read("Pause3", defaults.Pause3));
    s.Pause4 = clamp16(read("Pause4", defaults.Pause4));
    // As for every key, the first line of a port counts.
    for (const auto& [key, device] : ProfileFile::entries(contents, PortsSection)) {
        if (key.size() < 4 || !key.first(3).toUpper().startsWith("COM") || device.isEmpty())
            continue;
        bool number = false;
        const int port = key.sliced(3).toInt(&number);
        if (number && port >= 1 && port <= 255 && !s.PortDevices.contains(port))
            s.PortDevices.insert(port, QFile::decodeName(device));
    }
    for (const auto& [address, name] : ProfileFile::entries(contents, PhonesSection)) {
        const QString key = QString::fromLatin1(address).toUpper();
        if (!key.isEmpty() && !name.isEmpty() && !s.PhoneNames.contains(key))
            s.PhoneNames.insert(key, CleanPhoneName(QString::fromUtf8(name)));
    }
    return s;
}

Settings ReadSettings(const QString& iniPath)
{
    return ParseSettings(readFile(iniPath));
}

QByteArray FormatSettingValue(qint32 value)
{
    const QByteArray digits = QByteArray::number(value);
    return value >= 0 ? ' ' + digits : digits;
}

void WriteSetting(const QString& iniPath, const char* key, qint32 value)
{
    bool readable = true;
    const QByteArray old = readFile(iniPath, &readable);
    // A failed write is deliberately not reported: the value stays in effect
    // for this run, and the old file stays whole. A file that cannot be read is
    // left alone, since rewriting it would drop every line it holds.
    if (!readable)
        return;
    AtomicFile::write(iniPath,
                      ProfileFile::withValue(old, SettingsSection, key, FormatSettingValue(value)));
}

namespace {

bool writeText(const QString& iniPath, const char* section, const QByteArray& key,
               const QByteArray& value)
{
    // A line end in the value would break the file's lines.
    if (value.contains('\r') || value.contains('\n'))
        return false;
    bool readable = true;
    const QByteArray old = readFile(iniPath, &readable);
    if (!readable)
        return false;
    return AtomicFile::write(iniPath, ProfileFile::withValue(old, section, key, value));
}

} // namespace

bool WriteSettingText(const QString& iniPath, const char* key, const QByteArray& value)
{
    return writeText(iniPath, SettingsSection, key, value);
}

bool WritePortDevice(const QString& iniPath, int port, const QString& device)
{
    return writeText(iniPath, PortsSection, QByteArray("COM" + QByteArray::number(port)),
                     QFile::encodeName(device));
}

QString CleanPhoneName(const QString& name)
{
    QString clean = name.left(80);
    for (QChar& c : clean) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return clean.trimmed();
}

bool WritePhoneName(const QString& iniPath, const QString& address, const QString& name)
{
    return writeText(iniPath, PhonesSection, address.toUpper().toLatin1(),
                     CleanPhoneName(name).toUtf8());
}
