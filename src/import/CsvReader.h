#pragma once

#include "import/Contact.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Reads contacts from a CSV file as address books export them: fields
// separated by commas (or by semicolons or tabs, as some spreadsheets write
// them), quoted as RFC 4180 says, the first row naming the columns. The
// column names of the common exports tell which columns hold the name and
// which the numbers; where they do not, a guess is made for the user to
// check.
namespace CsvReader {

// Wider lines are refused where a field past this many holds anything;
// empty fields past it, as some exports pad their lines with, are dropped.
inline constexpr int MaxColumns = 512;

// The fields of a file, kept in one text with where each ends: a field costs
// a few bytes beside its letters, however many empty ones a line holds.
struct Table
{
    QStringList header; // the column names; "Column 1", ... when the file has none
    bool hasHeader = true;
    QString error; // why the file cannot be read

    // The rows after the header; a field past a row's own is empty.
    qsizetype rowCount() const { return rowEnds.size(); }
    qsizetype fieldCount(qsizetype row) const;
    QStringView field(qsizetype row, qsizetype column) const;
    // The file's line on which a row begins.
    int lineOf(qsizetype row) const { return rowLines.value(row); }

    QString text;            // every field, one after another
    QList<qint32> fieldEnds; // where each field ends in text
    QList<qint32> rowEnds;   // where each row's fields end in fieldEnds
    QList<qint32> rowLines;
    qsizetype firstField = 0; // the header's fields come before it
};

// The text of a file's bytes: by its byte order mark, else UTF-8, else the
// Western code page that older exports use. False for bytes that are no text.
bool decode(QByteArrayView bytes, QString& text);

// Splits text into records and fields, into table, reusing text's memory
// for the fields. A quoted field may hold the delimiter, line breaks and
// doubled quotes. False, with the reason in table.error, for a quoted field
// that never ends and a line of more than MaxColumns fields.
bool parse(QString text, QChar delimiter, Table& table);

Table read(QByteArrayView bytes);

enum class Role
{
    Unused,
    FullName,
    GivenName,
    MiddleName,
    FamilyName,
    Number,
};

struct Column
{
    Role role = Role::Unused;
    QString kind;        // of a number column: "home", "work", "cell", ...
    int kindColumn = -1; // a column that names each row's kind instead

    bool operator==(const Column&) const = default;
};

struct Mapping
{
    QList<Column> columns;
    // Every name and number column was known by its name: nothing to check.
    bool certain = false;
    bool hasName() const;
    bool hasNumber() const;
};

Mapping guessMapping(const Table& table);

// The role's words, as the window offers them.
QString roleText(Role role);

// The rows' contacts; empty, with the reason in *error, when a row holds
// more than Contact::MaxPhones numbers.
QList<Contact> contacts(const Table& table, const Mapping& mapping, QString* error = nullptr);

} // namespace CsvReader
