/*
 * Turns the bytes of a settings file into a Settings value, and shapes numbers and phone names for
 * writing back. ParseSettings opens no file: it hands the same bytes to ProfileFile for plain
 * values, ports and phones, and to BookKeys for the address books. CleanPhoneName serves reading
 * and writing alike, so a name comes out the same either way.
 */
#include "Settings.h"

#include "settings/BookKeys.h"
#include "settings/KeptText.h"
#include "settings/ProfileFile.h"

#include <QFile>

#include <algorithm>

namespace {

qint16 clamp16(qint32 value)
{
    // Clamped before narrowing: a bare cast would wrap 70000 to 4464.
    return qint16(std::clamp<qint32>(value, -32768, 32767));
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
    // Any number but 0 means on and is held as -1, so BoldFont=1 reads as -1.
    s.BoldFont = read("BoldFont", defaults.BoldFont) != 0 ? -1 : 0;
    s.RTSEnabled = clamp16(read("RTSEnabled", defaults.RTSEnabled));
    s.Pause1 = clamp16(read("Pause1", defaults.Pause1));
    s.Pause2 = clamp16(read("Pause2", defaults.Pause2));
    s.Pause3 = clamp16(read("Pause3", defaults.Pause3));
    s.Pause4 = clamp16(read("Pause4", defaults.Pause4));
    // As for every key, the first line of a port counts.
    for (const auto& [key, device] : ProfileFile::entries(contents, PortsSection)) {
        // The size check comes first because first(3) and sliced(3) need that many bytes. A line
        // without a device claims no port: after COM1= a later COM1=/dev/ttyS1 still counts.
        if (key.size() < 4 || !key.first(3).toUpper().startsWith("COM") || device.isEmpty())
            continue;
        bool number = false;
        const int port = key.sliced(3).toInt(&number);
        if (number && port >= 1 && port <= 255 && !s.PortDevices.contains(port))
            s.PortDevices.insert(port, QFile::decodeName(device));
    }
    for (const auto& [address, name] : ProfileFile::entries(contents, PhonesSection)) {
        // Capitals make two spellings of one address a single key.
        const QString key = QString::fromLatin1(address).toUpper();
        if (!key.isEmpty() && !name.isEmpty() && !s.PhoneNames.contains(key))
            s.PhoneNames.insert(key, CleanPhoneName(QString::fromUtf8(name)));
    }
    for (const BookKeys::FileBook& book : BookKeys::read(contents))
        s.Books.append({book.url, book.user, book.name});
    s.BookSyncAtStart = BookKeys::syncAtStart(contents);
    s.BookSyncEveryMinutes = BookKeys::syncEveryMinutes(contents);
    return s;
}

QByteArray FormatSettingValue(qint32 value)
{
    const QByteArray digits = QByteArray::number(value);
    return value >= 0 ? ' ' + digits : digits;
}

QString CleanPhoneName(const QString& name)
{
    // The cut comes before the trim, so leading blanks use up part of the 80.
    return KeptText::oneLine(name, 80);
}
