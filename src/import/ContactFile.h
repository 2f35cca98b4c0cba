#pragma once

#include "import/Contact.h"
#include "import/CsvColumns.h"
#include "import/CsvTable.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>

// A contacts file read whole into memory: its contacts, and for a CSV file
// its table and how its columns are used. Once read, the file is not looked
// at again: it may be moved or deleted while the user chooses.
struct ContactSource
{
    QString name; // the file's name, as messages and the window show it
    bool isCsv = false;
    QList<Contact> contacts;
    CsvTable table;
    CsvColumns::Mapping mapping;
};

// Why a contacts file cannot be imported: the whole message, and its kind for
// those who pass it on by a word.
struct ContactFailure
{
    enum class Kind
    {
        NotAFile, // missing, a link, a folder, a pipe, a device, unreadable
        NotYours, // another user's file
        Content,  // too large, empty, broken, no contacts, no numbers
    };
    Kind kind = Kind::Content;
    QString message;
};

namespace ContactFile {

// Larger files are refused before they are read.
inline constexpr qint64 MaxBytes = qint64(20) * 1024 * 1024;

enum class Format
{
    Unknown,
    VCard,
    Csv,
};

// What a file's name ends in says: .vcf and .vcard, .csv.
Format formatOfName(const QString& name);
// What a MIME type says: text/vcard, text/x-vcard, text/directory, text/csv.
Format formatOfMimeType(const QString& type);

// Opens path once, without waiting (a pipe has no end to wait for) and
// without following a link at its end, checks what it opened (an ordinary
// file of the user's, not larger than MaxBytes) and reads that.
Result<ContactSource, ContactFailure> readFile(const QString& path);
// Contacts handed over as data (dropped from an address book): name stands
// for the file in messages, format tells CSV from vCard.
Result<ContactSource, ContactFailure> readData(const QByteArray& bytes, const QString& name,
                                               Format format);

} // namespace ContactFile
