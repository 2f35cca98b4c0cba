#include "SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/Logging.h"
#include "settings/ProfileFile.h"

#include <QFile>
#include <QFileInfo>

// Every read and every write of the settings file goes through the two
// functions below: the store's, and the free functions that tools and tests
// use on a file of their own.
namespace {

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

// Writes one key, keeping the rest of the file. A file that cannot be read is
// left alone, since rewriting it would drop every line it holds.
bool writeKey(const QString& path, const char* section, const QByteArray& key,
              const QByteArray& value)
{
    bool readable = true;
    const QByteArray old = readFile(path, &readable);
    if (!readable)
        return false;
    return AtomicFile::write(path, ProfileFile::withValue(old, section, key, value));
}

bool writeText(const QString& path, const char* section, const QByteArray& key,
               const QByteArray& value)
{
    // A line end in the value would break the file's lines.
    if (value.contains('\r') || value.contains('\n'))
        return false;
    return writeKey(path, section, key, value);
}

QByteArray portKey(int port)
{
    return "COM" + QByteArray::number(port);
}

} // namespace

Settings ReadSettings(const QString& iniPath)
{
    return ParseSettings(readFile(iniPath));
}

void WriteSetting(const QString& iniPath, const char* key, qint32 value)
{
    // A failed write is deliberately not reported: the value stays in effect
    // for this run, and the old file stays whole.
    writeKey(iniPath, SettingsSection, key, FormatSettingValue(value));
}

bool WriteSettingText(const QString& iniPath, const char* key, const QByteArray& value)
{
    return writeText(iniPath, SettingsSection, key, value);
}

bool WritePortDevice(const QString& iniPath, int port, const QString& device)
{
    return writeText(iniPath, PortsSection, portKey(port), QFile::encodeName(device));
}

bool WritePhoneName(const QString& iniPath, const QString& address, const QString& name)
{
    return writeText(iniPath, PhonesSection, address.toUpper().toLatin1(),
                     CleanPhoneName(name).toUtf8());
}

SettingsStore::SettingsStore(QString iniPath, QObject* parent)
    : QObject(parent), m_path(std::move(iniPath))
{}

void SettingsStore::load()
{
    m_values = ReadSettings(m_path);
}

void SettingsStore::writeNumber(const char* key, qint32 value)
{
    // The numbers are options, colours and times: nothing personal.
    qCDebug(lcSettings).noquote() << "writing" << SettingsSection << key << "=" << value;
    WriteSetting(m_path, key, value);
    Q_EMIT changed(key);
}

Result<void> SettingsStore::writeText(const char* section, const QByteArray& key,
                                      const QByteArray& value)
{
    const bool written = ::writeText(m_path, section, key, value);
    // A port's device and a phone's name and address may say whose they are;
    // the rules' keys do not.
    const char* done = written ? "wrote" : "could not write";
    if (qstrcmp(section, SettingsSection) == 0)
        qCDebug(lcSettings).noquote()
            << done << section << key << "=" << Logging::printable(value, 64);
    else
        qCDebug(lcSettings).noquote() << done << "a key of" << section;
    Q_EMIT changed(key);
    if (!written)
        return Failure{QStringLiteral("The settings file %1 could not be written.").arg(m_path)};
    return {};
}

void SettingsStore::setCommPort(int port)
{
    m_values.CommPort = qint16(port);
    writeNumber("CommPort", m_values.CommPort);
}

void SettingsStore::setSpeakerphone(bool on)
{
    m_values.Speakerphone = on ? -1 : 0;
    writeNumber("Speakerphone", m_values.Speakerphone);
}

void SettingsStore::setDialWaitSecs(int seconds)
{
    m_values.DialWaitSecs = qint16(seconds);
    writeNumber("DialWaitSecs", m_values.DialWaitSecs);
}

void SettingsStore::setForecolor(qint32 colour)
{
    m_values.Forecolor = colour;
    writeNumber("Forecolor", colour);
}

void SettingsStore::setBackcolor(qint32 colour)
{
    m_values.Backcolor = colour;
    writeNumber("Backcolor", colour);
}

void SettingsStore::setBoldFont(bool on)
{
    m_values.BoldFont = on ? -1 : 0;
    writeNumber("BoldFont", m_values.BoldFont);
}

void SettingsStore::setMinimizeOnUse(bool on)
{
    m_values.MinimizeOnUse = on;
    writeNumber("MinimizeOnUse", on ? -1 : 0);
}

void SettingsStore::setAlwaysOnTop(bool on)
{
    m_values.AlwaysOnTop = on;
    writeNumber("AlwaysOnTop", on ? -1 : 0);
}

void SettingsStore::setActiveCaption(bool on)
{
    m_values.ActiveCaption = on;
    writeNumber("ActiveCaption", on ? -1 : 0);
}

Result<void> SettingsStore::setPortDevice(int port, const QString& device)
{
    if (device.isEmpty())
        m_values.PortDevices.remove(port);
    else
        m_values.PortDevices.insert(port, device);
    return writeText(PortsSection, portKey(port), QFile::encodeName(device));
}

Result<void> SettingsStore::setPhoneName(const QString& address, const QString& name)
{
    const QString clean = CleanPhoneName(name);
    if (address.isEmpty() || clean.isEmpty())
        return Failure{QStringLiteral("A phone needs an address and a name to be kept.")};
    m_values.PhoneNames.insert(address.toUpper(), clean);
    return writeText(PhonesSection, address.toUpper().toLatin1(), clean.toUtf8());
}

Result<void> SettingsStore::setHomeRegion(const QByteArray& code)
{
    return writeText(SettingsSection, "HomeRegion", code);
}

Result<void> SettingsStore::setOutsideLine(const QByteArray& prefix)
{
    return writeText(SettingsSection, "OutsideLine", prefix);
}

SettingsStore::ReadAtEachUse SettingsStore::readAtEachUse() const
{
    const QByteArray contents = readFile(m_path);
    auto text = [&contents](const char* key) {
        bool found = false;
        return ProfileFile::readValue(contents, SettingsSection, key, &found);
    };
    ReadAtEachUse keys;
    keys.homeRegion = QString::fromLatin1(text("HomeRegion"));
    keys.outsideLine = QString::fromLatin1(text("OutsideLine"));
    keys.callLog = callLogValueOn(text("CallLog"));
    return keys;
}

bool SettingsStore::callLogValueOn(const QByteArray& text)
{
    const QByteArray value = text.trimmed().toLower();
    // The usual words for off, and a number that reads as 0; anything else
    // (a slip of the keyboard among them) keeps the log on.
    if (value == "off" || value == "no" || value == "false" || value == "disabled")
        return false;
    // A view of the value itself: a slice of the QByteArray would be a
    // temporary copy, gone before the view is read.
    const QByteArrayView whole(value);
    const QByteArrayView digits =
        whole.startsWith('+') || whole.startsWith('-') ? whole.sliced(1) : whole;
    const bool number = !digits.isEmpty() && digits.front() >= '0' && digits.front() <= '9';
    return !number || ProfileFile::parseLeadingInt(value) != 0;
}
