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

struct Table
{
    QStringList header; // the column names; "Column 1", ... when the file has none
    bool hasHeader = true;
    QList<QStringList> rows;
    QString error; // why the file cannot be read
};

// The text of a file's bytes: by its byte order mark, else UTF-8, else the
// Western code page that older exports use. False for bytes that are no text.
bool decode(QByteArrayView bytes, QString& text);

// Splits text into records and fields. A quoted field may hold the
// delimiter, line breaks and doubled quotes.
QList<QStringList> parse(QStringView text, QChar delimiter, QString* error);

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

QList<Contact> contacts(const Table& table, const Mapping& mapping);

} // namespace CsvReader
