#pragma once

#include <QList>
#include <QString>

// A contact as an address book hands it over: its name, in the directory's
// "Last, First Middle" form where the parts are known and as written where
// only a full name is, and its telephone numbers as written.
struct ContactPhone
{
    QString kind;  // "home", "work", "cell", "fax", "pager", another label, or empty
    QString value; // as written: "+1 212-555-0142", "tel:+1-212-555-0150;ext=42"

    bool operator==(const ContactPhone&) const = default;
};

struct Contact
{
    // More numbers than any person has: past them a file is refused, so that
    // a field of "1:::1:::..." cannot make millions of entries.
    static constexpr int MaxPhones = 100;
    // More contacts, and more numbers, than any address book holds (the
    // directory takes 32,767 entries): past them a file is refused, so that
    // memory stays in proportion to a file of real contacts.
    static constexpr int MaxInFile = 100000;

    QString name;
    QList<ContactPhone> phones;

    bool operator==(const Contact&) const = default;
};

namespace ContactName {

// Text from a file as an entry may hold it: every control character (a line
// end, an escape sequence's ESC, BEL, NUL) becomes a blank, and blanks are
// run together. Names and kinds both go through it.
QString cleaned(const QString& text);

// What the messages say past Contact::MaxPhones.
QString tooManyPhones();
// What the messages say past Contact::MaxInFile.
QString tooManyInFile();

// "Last, First Middle" from the parts of a structured name; the parts present.
QString fromParts(const QString& family, const QString& given, const QString& middle);

// The kind of a number from the words an address book uses for it ("Mobile",
// "CELL", "Business Phone 2", "_$!<HomeFAX>!$_"): home, work, cell, fax (any
// label that names a fax) or pager; an address book's own marker as a word
// ("_$!<Main>!$_" is "Main"); any other label as written ("NYC office");
// empty for none, or for a word that is a type rather than a label ("VOICE").
QString kindOf(const QString& label);

// A kind as the program shows it, in an entry's name and in the import
// list: the known kinds capitalised ("Cell", "Home"), as the address books'
// own markers are ("Main"); a person's own label as written.
QString kindText(const QString& kind);

// How much a kind tells of a number, to keep the better of two kinds of one
// number: higher is more telling.
int kindWeight(const QString& kind);

// One of home, work, cell, fax and pager.
bool isKnownKind(const QString& kind);

} // namespace ContactName
