/*
 * Turns a file, or bytes already in memory, into a ContactSource that holds contacts with at least
 * one telephone number, or into a failure whose message can be shown as it stands. readFile opens
 * and checks the file, reads it within MaxBytes and passes the bytes to readData, which is also
 * the way in for data that has no file. Both end in readContents, which picks the vCard or CSV
 * reader. No state is kept between calls.
 */
#include "ContactFile.h"

#include "platform/BoundedRead.h"

#include "import/VCardReader.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContactFile {

namespace {

// Expects text to be a finished sentence, since the addition starts with a blank and a new
// sentence.
QString nothingImported(const QString& text)
{
    return text + QStringLiteral(" Nothing was imported.");
}

QString quotedName(const QString& name)
{
    return u'"' + name + u'"';
}

// Stops at the first contact with a number; an empty list gives false.
bool anyNumber(const QList<Contact>& contacts)
{
    for (const Contact& contact : contacts) {
        if (!contact.phones.isEmpty())
            return true;
    }
    return false;
}

} // namespace

Format formatOfName(const QString& name)
{
    // suffix() takes what follows the last dot, so "friends.old.VCF" gives "vcf" and a name
    // without a dot gives Unknown.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == u"vcf" || suffix == u"vcard")
        return Format::VCard;
    if (suffix == u"csv")
        return Format::Csv;
    return Format::Unknown;
}

Format formatOfMimeType(const QString& type)
{
    // Parameters after the first semicolon are dropped: "Text/VCard; charset=utf-8" is compared as
    // "text/vcard".
    const QString t = type.section(u';', 0, 0).trimmed().toLower();
    if (t == u"text/vcard" || t == u"text/x-vcard" || t == u"text/directory")
        return Format::VCard;
    if (t == u"text/csv" || t == u"text/comma-separated-values")
        return Format::Csv;
    return Format::Unknown;
}

Result<ContactSource, ContactFailure> readFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Both places are filled by one arg() call, so a file name that itself contains "%2" is shown
    // unchanged.
    auto cannotRead = [&name](const QString& why,
                              ContactFailure::Kind kind = ContactFailure::Kind::NotAFile) {
        return ContactFailure{
            kind,
            nothingImported(QStringLiteral("%1 cannot be read: %2").arg(quotedName(name), why))};
    };
    // Checked on what was opened, never again by name: a name may be turned
    // into a pipe or a link between a look and an open. O_NONBLOCK keeps a
    // pipe without a writer from stopping the program in open() and read().
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Kept at once, because later calls may overwrite errno before the message is built.
        const int error = errno;
        if (error == ENOENT)
            return cannotRead(QStringLiteral("it is not there (moved or deleted?)."));
        // O_NOFOLLOW makes open() fail with ELOOP when the last part of the path is a symbolic
        // link.
        if (error == ELOOP)
            return cannotRead(QStringLiteral("it is a link; Tarnivel reads only the file itself."));
        return cannotRead(QString::fromLocal8Bit(std::strerror(error)) + u'.');
    }
    // From here on every return closes the descriptor, the failures included.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return cannotRead(QString::fromLocal8Bit(std::strerror(errno)) + u'.');
    // A folder or a pipe can be opened for reading without an error, so it is turned away here,
    // before any read.
    if (!S_ISREG(st.st_mode))
        return cannotRead(QStringLiteral("it is not an ordinary file."));
    if (st.st_uid != ::getuid())
        return cannotRead(QStringLiteral("it belongs to another user; Tarnivel imports only your "
                                         "own files."),
                          ContactFailure::Kind::NotYours);
    // Refuses by the reported size before anything is read; a file of exactly MaxBytes still
    // passes.
    if (st.st_size > MaxBytes)
        return ContactFailure{
            ContactFailure::Kind::Content,
            nothingImported(QStringLiteral("%1 holds %2 MB, more than a contacts file can: "
                                           "Tarnivel reads files of up to %3 MB.")
                                .arg(quotedName(name))
                                .arg(double(st.st_size) / (1024 * 1024), 0, 'f', 1)
                                .arg(MaxBytes / (qint64(1024) * 1024)))};
    // It may grow while it is read: never more than the limit.
    const BoundedRead::Read read = BoundedRead::all(fd, st.st_size, MaxBytes);
    if (read.error != 0)
        return cannotRead(QString::fromLocal8Bit(std::strerror(read.error)) + u'.');
    // Reached when the size passed the check above but the read found more; what was read so far
    // is dropped.
    if (read.tooLarge)
        return cannotRead(QStringLiteral("it grew past %1 MB while it was read.")
                              .arg(MaxBytes / (qint64(1024) * 1024)),
                          ContactFailure::Kind::Content);
    return readData(read.bytes, name, formatOfName(name));
}

namespace {

// The order of the checks decides which message is shown: size, emptiness, format, the reader's
// own failure, then missing numbers.
Result<ContactSource> readContents(const QByteArray& bytes, const QString& name, Format format)
{
    ContactSource source;
    source.name = name;
    // Needed for data that comes straight to readData, which has not been through the size checks
    // in readFile.
    if (bytes.size() > MaxBytes)
        return Failure{nothingImported(
            QStringLiteral("%1 holds more than a contacts file can: Tarnivel reads up to %2 MB.")
                .arg(quotedName(name))
                .arg(MaxBytes / (qint64(1024) * 1024)))};
    if (bytes.trimmed().isEmpty())
        return Failure{nothingImported(QStringLiteral("%1 is empty.").arg(quotedName(name)))};
    auto notContacts = [&name] {
        return Failure{nothingImported(
            QStringLiteral("%1 is not a contacts file. Tarnivel imports vCard files (.vcf) and "
                           "CSV files (.csv) as address books export them.")
                .arg(quotedName(name)))};
    };
    auto broken = [&name](const QString& why) {
        return Failure{
            nothingImported(QStringLiteral("%1 cannot be read: %2").arg(quotedName(name), why))};
    };
    // The content is asked before the format, so vCard text in a file named .csv is still read as
    // vCard, and so is data of Unknown format. CSV is tried only when the format says so.
    if (VCardReader::looksLikeVCard(bytes)) {
        Result<QList<Contact>> read = VCardReader::read(bytes);
        if (!read)
            return broken(read.error().message);
        source.contacts = std::move(read).value();
    } else if (format == Format::Csv) {
        source.isCsv = true;
        Result<CsvTable, CsvFailure> table = CsvTable::read(bytes);
        if (!table) {
            // NotText gets the general message about supported files; Broken leaves the switch and
            // reports the reader's own reason.
            switch (table.error().kind) {
            case CsvFailure::Kind::NotText:
                return notContacts();
            case CsvFailure::Kind::Broken:
                break;
            }
            return broken(table.error().message);
        }
        source.table = std::move(table).value();
        if (source.table.rowCount() == 0)
            return Failure{
                nothingImported(QStringLiteral("%1 holds no contacts.").arg(quotedName(name)))};
        source.mapping = CsvColumns::guessMapping(source.table);
        // A single column with no number column and no certain mapping is taken for something
        // other than contacts. With two or more columns the table goes on, and if no number comes
        // out of it the last check reports that instead.
        if (!source.mapping.hasNumber() && !source.mapping.certain &&
            source.table.header.size() < 2)
            return notContacts();
        Result<QList<Contact>> contacts = CsvColumns::contacts(source.table, source.mapping);
        if (!contacts)
            return broken(contacts.error().message);
        source.contacts = std::move(contacts).value();
    } else {
        return notContacts();
    }
    // One number anywhere is enough; contacts without numbers stay in the list beside the others.
    if (!anyNumber(source.contacts))
        return Failure{nothingImported(
            QStringLiteral("%1 holds no telephone numbers.").arg(quotedName(name)))};
    return source;
}

} // namespace

Result<ContactSource, ContactFailure> readData(const QByteArray& bytes, const QString& name,
                                               Format format)
{
    Result<ContactSource> source = readContents(bytes, name, format);
    // Whatever readContents refuses is a matter of content, so its plain message gets that kind
    // here; the other kinds come only from readFile.
    if (!source)
        return ContactFailure{ContactFailure::Kind::Content, source.error().message};
    return std::move(source).value();
}

} // namespace ContactFile
