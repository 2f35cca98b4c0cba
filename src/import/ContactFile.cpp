#include "ContactFile.h"

#include "import/VCardReader.h"

#include <QFile>
#include <QFileInfo>

namespace ContactFile {

namespace {

QString nothingImported(const QString& text)
{
    return text + QStringLiteral(" Nothing was imported.");
}

QString quotedName(const QString& name)
{
    return u'"' + name + u'"';
}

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
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == u"vcf" || suffix == u"vcard")
        return Format::VCard;
    if (suffix == u"csv")
        return Format::Csv;
    return Format::Unknown;
}

Format formatOfMimeType(const QString& type)
{
    const QString t = type.section(u';', 0, 0).trimmed().toLower();
    if (t == u"text/vcard" || t == u"text/x-vcard" || t == u"text/directory")
        return Format::VCard;
    if (t == u"text/csv" || t == u"text/comma-separated-values")
        return Format::Csv;
    return Format::Unknown;
}

ContactSource readFile(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    ContactSource source;
    source.name = name;
    auto cannotRead = [&source, &name](const QString& why) {
        source.error =
            nothingImported(QStringLiteral("%1 cannot be read: %2").arg(quotedName(name), why));
        return source;
    };
    // Only an ordinary file is read: a pipe or a device would never end.
    if (!info.exists())
        return cannotRead(QStringLiteral("it is not there (moved or deleted?)."));
    if (!info.isFile())
        return cannotRead(QStringLiteral("it is not an ordinary file."));
    if (info.size() > MaxBytes) {
        source.error = nothingImported(
            QStringLiteral("%1 holds %2 MB, more than a contacts file can: Tarnivel reads "
                           "files of up to %3 MB.")
                .arg(quotedName(name))
                .arg(double(info.size()) / (1024 * 1024), 0, 'f', 1)
                .arg(MaxBytes / (qint64(1024) * 1024)));
        return source;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotRead(file.errorString() + u'.');
    // It may have grown since it was measured: never more than the limit.
    const QByteArray bytes = file.read(MaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return cannotRead(file.errorString() + u'.');
    if (bytes.size() > MaxBytes)
        return cannotRead(QStringLiteral("it grew past %1 MB while it was read.")
                              .arg(MaxBytes / (qint64(1024) * 1024)));
    return readData(bytes, name, formatOfName(name));
}

ContactSource readData(const QByteArray& bytes, const QString& name, Format format)
{
    ContactSource source;
    source.name = name;
    if (bytes.size() > MaxBytes) {
        source.error = nothingImported(
            QStringLiteral("%1 holds more than a contacts file can: Tarnivel reads up to %2 MB.")
                .arg(quotedName(name))
                .arg(MaxBytes / (qint64(1024) * 1024)));
        return source;
    }
    if (bytes.trimmed().isEmpty()) {
        source.error = nothingImported(QStringLiteral("%1 is empty.").arg(quotedName(name)));
        return source;
    }
    auto notContacts = [&source, &name] {
        source.error = nothingImported(
            QStringLiteral("%1 is not a contacts file. Tarnivel imports vCard files (.vcf) and "
                           "CSV files (.csv) as address books export them.")
                .arg(quotedName(name)));
        return source;
    };
    auto broken = [&source, &name](const QString& why) {
        source.error =
            nothingImported(QStringLiteral("%1 cannot be read: %2").arg(quotedName(name), why));
        return source;
    };
    if (VCardReader::looksLikeVCard(bytes)) {
        const VCardReader::Result read = VCardReader::read(bytes);
        if (!read.error.isEmpty())
            return broken(read.error);
        source.contacts = read.contacts;
    } else if (format == Format::Csv) {
        source.isCsv = true;
        source.table = CsvReader::read(bytes);
        if (source.table.error == u"It is no text.")
            return notContacts();
        if (!source.table.error.isEmpty())
            return broken(source.table.error);
        if (source.table.rows.isEmpty()) {
            source.error =
                nothingImported(QStringLiteral("%1 holds no contacts.").arg(quotedName(name)));
            return source;
        }
        source.mapping = CsvReader::guessMapping(source.table);
        if (!source.mapping.hasNumber() && !source.mapping.certain &&
            source.table.header.size() < 2)
            return notContacts();
        source.contacts = CsvReader::contacts(source.table, source.mapping);
    } else {
        return notContacts();
    }
    if (!anyNumber(source.contacts)) {
        source.error =
            nothingImported(QStringLiteral("%1 holds no telephone numbers.").arg(quotedName(name)));
        return source;
    }
    return source;
}

} // namespace ContactFile
