#pragma once

#include "import/Contact.h"
#include "import/CsvTable.h"
#include "platform/Result.h"

#include <QList>
#include <QString>

// Which columns of a CSV table hold the name and which the numbers. The column
// names of the common exports tell; where they do not, a guess is made for the
// user to check.
namespace CsvColumns {

enum class Role
{
    Unused,
    FullName,
    GivenName,
    MiddleName,
    FamilyName,
    // A business's name: the contact's name where it has no personal one.
    Organization,
    Number,
};

struct Column
{
    Role role = Role::Unused;
    QString kind;        // of a number column: "home", "work", "cell", ...
    int kindColumn = -1; // a column that names each row's kind instead
    // Its use is certain: its name is one the common exports write, it names
    // another column's kinds, or it is empty. The window asks only about the rest.
    bool known = false;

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

Mapping guessMapping(const CsvTable& table);

// The role's words, as the window offers them.
QString roleText(Role role);

// The rows' contacts. Fails when a row holds more than Contact::MaxPhones
// numbers, or the file more than Contact::MaxInFile contacts or numbers.
Result<QList<Contact>> contacts(const CsvTable& table, const Mapping& mapping);

} // namespace CsvColumns
