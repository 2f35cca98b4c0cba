#pragma once

#include "dialing/DialingRulesEngine.h"
#include "import/Contact.h"

#include <QList>
#include <QString>
#include <QStringList>

// One number of a contact made into the entry that Save New Entry would
// write for that name and number, and whether an import takes it by itself.
struct ImportRow
{
    QString name;   // as the entry will hold it, trimmed
    QString kind;   // home, work, cell, ...
    QString number; // dialable; as written when refused
    QString entry;  // the whole line
    QString note;   // why it is refused or unchecked, or what was changed
    bool checked = false;
    bool refused = false; // cannot be imported at all
    int contact = -1;     // the contact's place in the list the rows were made from
};

// The rows of an import, shared by the import window and the address books'
// sync so that a number comes in the same way from a file and from a book.
namespace ImportRows {

// One row for each number of each contact, each number made dialable by
// engine with rules, and judged against the lines already in the directory
// (existingLines): a row whose number cannot be dialed is refused; one
// already in the directory (as that line, or the same name with the same
// number however written), given twice by the contacts (note twiceNote),
// doubted by the rules, or a fax, starts unchecked; every other is checked.
QList<ImportRow> build(const QList<Contact>& contacts, const QStringList& existingLines,
                       const DialingRulesEngine& engine, const DialingRules& rules,
                       const QString& twiceNote);

// The name an entry gets: 35 characters at most, as the editor's box takes,
// in the directory's 8-bit characters.
QString entryName(const QString& name, const QString& kind, bool withKind);

} // namespace ImportRows
