#include "SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/Logging.h"
#include "settings/BookKeys.h"
#include "settings/ProfileFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

// Every read and every write of the settings file goes through the functions
// below: the store's, and the free functions that tools and tests use on a
// file of their own.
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

// Replaces the file with edit's change of it, for a change of several keys
// at once; a change that changes nothing makes no file where there was none.
bool editFile(const QString& path, const std::function<QByteArray(const QByteArray&)>& edit)
{
    bool readable = true;
    const QByteArray old = readFile(path, &readable);
    if (!readable)
        return false;
    const QByteArray contents = edit(old);
    return contents == old || AtomicFile::write(path, contents);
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

Result<void> SettingsStore::editBooks(
    const std::function<QByteArray(const QByteArray&, QList<QByteArray>& keys)>& edit)
{
    QList<QByteArray> keys;
    const bool written = editFile(m_path, [&](const QByteArray& old) { return edit(old, keys); });
    // Addresses of servers and user names: not logged.
    qCDebug(lcSettings).noquote() << (written ? "wrote" : "could not write") << keys.size()
                                  << "keys of" << BookKeys::Section;
    for (const QByteArray& key : std::as_const(keys))
        Q_EMIT changed(key);
    if (!written)
        return Failure{QStringLiteral("The settings file %1 could not be written.").arg(m_path)};
    return {};
}

Result<void> SettingsStore::addBook(const BookSetting& book)
{
    const BookSetting kept{book.url.trimmed(), BookKeys::cleanName(book.user),
                           BookKeys::cleanName(book.name)};
    if (!BookKeys::isUrl(kept.url))
        return Failure{QStringLiteral("“%1” is not the address of an address book: it needs "
                                      "http:// or https://, a server, and no password in it.")
                           .arg(kept.url.left(BookKeys::UrlLength))};
    QList<BookSetting>& books = m_values.Books;
    const auto same = std::find_if(books.begin(), books.end(), [&kept](const BookSetting& known) {
        return BookKeys::sameUrl(known.url, kept.url);
    });
    if (same != books.end())
        *same = kept;
    else
        books.append(kept);
    return editBooks([&kept](const QByteArray& old, QList<QByteArray>& keys) {
        const QList<BookKeys::FileBook> inFile = BookKeys::read(old);
        const auto there =
            std::find_if(inFile.cbegin(), inFile.cend(), [&kept](const BookKeys::FileBook& known) {
                return BookKeys::sameUrl(known.url, kept.url);
            });
        int number = there != inFile.cend() ? there->number : BookKeys::highestNumber(old) + 1;
        // Past the largest number the file can hold, the lowest free one.
        if (number > BookKeys::MaxNumber) {
            number = 1;
            while (std::any_of(
                inFile.cbegin(), inFile.cend(),
                [number](const BookKeys::FileBook& known) { return known.number == number; }))
                ++number;
        }
        QByteArray contents = old;
        for (const auto& [field, value] : {std::pair{BookKeys::Field::Url, kept.url},
                                           std::pair{BookKeys::Field::User, kept.user},
                                           std::pair{BookKeys::Field::Name, kept.name}}) {
            // In place, under the key a hand edit may have spelled otherwise.
            contents =
                ProfileFile::withValue(contents, BookKeys::Section,
                                       BookKeys::spelledName(old, number, field), value.toUtf8());
            keys.append(BookKeys::name(number, field));
        }
        return contents;
    });
}

Result<void> SettingsStore::removeBook(const QString& url)
{
    m_values.Books.removeIf(
        [&url](const BookSetting& book) { return BookKeys::sameUrl(book.url, url); });
    return editBooks([&url](const QByteArray& old, QList<QByteArray>& keys) {
        // Every number whose URL (on the line of its key that counts) is
        // this one: none of the book's keys stays behind.
        QList<int> seen;
        QList<int> numbers;
        for (const auto& [key, value] : ProfileFile::entries(old, BookKeys::Section)) {
            const std::optional<BookKeys::Key> book = BookKeys::parse(key);
            if (!book || book->field != BookKeys::Field::Url || seen.contains(book->number))
                continue;
            seen.append(book->number);
            const QString known = QString::fromUtf8(value);
            if (BookKeys::isUrl(known) && BookKeys::sameUrl(known, url))
                numbers.append(book->number);
        }
        QList<BookKeys::Key> removed;
        QByteArray contents =
            ProfileFile::withoutKeys(old, BookKeys::Section, [&](QByteArrayView name) {
                const std::optional<BookKeys::Key> book = BookKeys::parse(name);
                if (!book || !numbers.contains(book->number))
                    return false;
                removed.append(*book);
                return true;
            });
        // Signalled by number and field, each once.
        std::sort(removed.begin(), removed.end(), [](const auto& a, const auto& b) {
            return std::pair(a.number, a.field) < std::pair(b.number, b.field);
        });
        for (const BookKeys::Key& book : std::as_const(removed)) {
            const QByteArray key = BookKeys::name(book.number, book.field);
            if (!keys.contains(key))
                keys.append(key);
        }
        return contents;
    });
}

Result<void> SettingsStore::setBookSync(bool atStart, int everyMinutes)
{
    m_values.BookSyncAtStart = atStart;
    m_values.BookSyncEveryMinutes = std::clamp(everyMinutes, 0, BookKeys::SyncMaxMinutes);
    const int minutes = m_values.BookSyncEveryMinutes;
    return editBooks([atStart, minutes](const QByteArray& old, QList<QByteArray>& keys) {
        keys = {BookKeys::SyncAtStartKey, BookKeys::SyncEveryMinutesKey};
        const QByteArray contents = ProfileFile::withValue(
            old, BookKeys::Section, BookKeys::SyncAtStartKey, FormatSettingValue(atStart ? -1 : 0));
        return ProfileFile::withValue(contents, BookKeys::Section, BookKeys::SyncEveryMinutesKey,
                                      FormatSettingValue(minutes));
    });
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
