/*
 * Turns a parsed CSV table into contacts in two steps, with a Mapping handed from the first to the
 * second. guessMapping gives the columns their roles from the header names and, where those do not
 * settle it, from how many of a column's fields hold numbers; contacts then goes over the rows and
 * gathers names and numbers by role. A caller may change roles in between, so contacts goes by the
 * mapping alone and does not look at the header again. Both match by position: entry c of the
 * mapping is for field c of a row.
 */
#include "CsvColumns.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace CsvColumns {

namespace {

// Outer spaces go, inner runs of them become one and letters become small, so that "  Home   Phone
// " finds "home phone". The keys of both name tables have to be written in this form, or they
// never match.
QString key(const QString& header)
{
    return header.simplified().toLower();
}

// Whether a field holds telephone numbers: each of its numbers ("+1 555 0100
// ::: +1 555 0101") looks like one, or at least has more digits than letters
// ("(212) 555-0150 ext. 42").
bool holdsNumbers(QStringView field)
{
    // Stays false for an empty field and for one made of separators alone, so neither counts as
    // holding a number.
    bool any = false;
    for (const QStringView part : field.tokenize(u":::")) {
        const QStringView number = part.trimmed();
        if (number.isEmpty())
            continue;
        any = true;
        if (CsvTable::looksLikeNumber(number))
            continue;
        int digits = 0;
        int letters = 0;
        for (const QChar c : number) {
            digits += c.isDigit() ? 1 : 0;
            letters += c.isLetter() ? 1 : 0;
        }
        // One part that fails refuses the whole field. "(212) 555-0150 ext. 42" has 12 digits
        // against 3 letters and passes; "Call 555-0100 before nine" has 7 against 14 and does not.
        if (digits < 5 || letters >= digits)
            return false;
    }
    return any;
}

} // namespace

// The organization counts as a name too, since contacts falls back to it. A new role would count
// as a name here unless it is excluded like the other two.
bool Mapping::hasName() const
{
    for (const Column& c : columns) {
        if (c.role != Role::Unused && c.role != Role::Number)
            return true;
    }
    return false;
}

bool Mapping::hasNumber() const
{
    for (const Column& c : columns) {
        if (c.role == Role::Number)
            return true;
    }
    return false;
}

// After counting the fields it goes over the columns in steps that build on each other: find those
// that name kinds, settle each one by its header, then fill a name or number column still lacking
// from what the fields hold. guessed is set wherever the header was not enough.
Mapping guessMapping(const CsvTable& table)
{
    // The column names of the common exports, in small letters.
    static const QHash<QString, Role> nameColumns = {
        {QStringLiteral("name"), Role::FullName},
        {QStringLiteral("display name"), Role::FullName},
        {QStringLiteral("full name"), Role::FullName},
        {QStringLiteral("first name"), Role::GivenName},
        {QStringLiteral("given name"), Role::GivenName},
        {QStringLiteral("middle name"), Role::MiddleName},
        {QStringLiteral("additional name"), Role::MiddleName},
        {QStringLiteral("last name"), Role::FamilyName},
        {QStringLiteral("family name"), Role::FamilyName},
        {QStringLiteral("company"), Role::Organization},
        {QStringLiteral("organization"), Role::Organization},
        {QStringLiteral("organization name"), Role::Organization},
        {QStringLiteral("organization 1 - name"), Role::Organization},
        // Columns whose names hold a number's words but never a number.
        {QStringLiteral("phonetic first name"), Role::Unused},
        {QStringLiteral("phonetic middle name"), Role::Unused},
        {QStringLiteral("phonetic last name"), Role::Unused},
        {QStringLiteral("telex"), Role::Unused},
    };
    // The value is the kind its numbers get; an empty one leaves them without a kind. A column
    // listed here is taken as numbers whatever its fields look like.
    static const QHash<QString, QString> numberColumns = {
        {QStringLiteral("home phone"), QStringLiteral("home")},
        {QStringLiteral("home phone 2"), QStringLiteral("home")},
        {QStringLiteral("business phone"), QStringLiteral("work")},
        {QStringLiteral("business phone 2"), QStringLiteral("work")},
        {QStringLiteral("company main phone"), QStringLiteral("work")},
        {QStringLiteral("work phone"), QStringLiteral("work")},
        {QStringLiteral("mobile phone"), QStringLiteral("cell")},
        {QStringLiteral("mobile number"), QStringLiteral("cell")},
        {QStringLiteral("primary phone"), QString()},
        {QStringLiteral("other phone"), QString()},
        {QStringLiteral("car phone"), QStringLiteral("car")},
        {QStringLiteral("assistant's phone"), QStringLiteral("assistant")},
        {QStringLiteral("radio phone"), QStringLiteral("radio")},
        {QStringLiteral("callback"), QStringLiteral("callback")},
        {QStringLiteral("isdn"), QStringLiteral("isdn")},
        {QStringLiteral("tty/tdd phone"), QStringLiteral("tty")},
        {QStringLiteral("business fax"), QStringLiteral("fax")},
        {QStringLiteral("home fax"), QStringLiteral("fax")},
        {QStringLiteral("other fax"), QStringLiteral("fax")},
        {QStringLiteral("fax number"), QStringLiteral("fax")},
        {QStringLiteral("pager"), QStringLiteral("pager")},
        {QStringLiteral("pager number"), QStringLiteral("pager")},
    };
    // "Phone 1 - Value" beside "Phone 1 - Type" (or "- Label") that names its kind.
    static const QRegularExpression numbered(QStringLiteral("^phone (\\d+) - (value|type|label)$"));

    // How many fields of each column are filled, and how many of those look
    // like numbers: counted in one pass over the fields the rows hold, so
    // that a short row costs nothing for the columns it lacks.
    QList<int> numbers(table.header.size(), 0);
    QList<int> filled(table.header.size(), 0);
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        // The smaller of the two keeps c inside both the row and the counters, which are sized by
        // the header.
        const qsizetype count = std::min(table.fieldCount(r), table.header.size());
        for (qsizetype c = 0; c < count; ++c) {
            const QStringView field = table.field(r, c).trimmed();
            filled[c] += field.isEmpty() ? 0 : 1;
            numbers[c] += holdsNumbers(field) ? 1 : 0;
        }
    }
    // More than half of the filled fields must pass: 3 of 5 do (6 > 5), 2 of 4 do not (4 > 4 is
    // false). An empty column gives 0 > 0 and so never counts as one of numbers.
    const auto mostlyNumbers = [&](qsizetype c) {
        return numbers[c] * 2 > filled[c];
    };

    Mapping mapping;
    mapping.columns.resize(table.header.size());
    bool guessed = !table.hasHeader;
    QHash<QString, int> kindColumns;
    QSet<int> isKindColumn;
    // Done before roles are given, because "Phone 1 - Type" may stand on either side of "Phone 1 -
    // Value"; the digits tie the two together. Where a Type and a Label share their digits the
    // later one gives the kind, but both are marked, so that neither is taken for a number.
    for (qsizetype c = 0; c < table.header.size(); ++c) {
        const QRegularExpressionMatch m = numbered.match(key(table.header[c]));
        if (m.hasMatch() && m.captured(2) != u"value") {
            kindColumns.insert(m.captured(1), int(c));
            isKindColumn.insert(int(c));
        }
    }
    for (qsizetype c = 0; c < table.header.size(); ++c) {
        Column& column = mapping.columns[c];
        const QString k = key(table.header[c]);
        // Set even without a header, because the fallback below passes over known columns: an
        // empty one must not become the name.
        column.known = filled[c] == 0 || isKindColumn.contains(int(c));
        if (!table.hasHeader)
            continue;
        // The order matters: exact names first, the search for words last. "telex" holds "tel" and
        // would reach the last branch if the table did not stop it here.
        if (const auto name = nameColumns.constFind(k); name != nameColumns.cend()) {
            column.role = *name;
            column.known = true;
        } else if (const auto number = numberColumns.constFind(k); number != numberColumns.cend()) {
            column.role = Role::Number;
            column.kind = *number;
            column.known = true;
        } else if (const QRegularExpressionMatch m = numbered.match(k);
                   m.hasMatch() && m.captured(2) == u"value") {
            column.role = Role::Number;
            // Without a Type or Label column of the same digits this is -1, and contacts uses
            // kind, which is empty here.
            column.kindColumn = kindColumns.value(m.captured(1), -1);
            column.known = true;
        } else if (!isKindColumn.contains(int(c)) && filled[c] > 0 &&
                   (k.contains(u"phone") || k.contains(u"mobile") || k.contains(u"tel") ||
                    k.contains(u"cell"))) {
            // Named like a number, but not known: a number only where its
            // fields mostly are (never a phonetic name or notes on calls); an
            // empty one is left alone. A column known by its name is taken as
            // the export says, and each field that is no number is refused
            // with its reason.
            guessed = true;
            if (mostlyNumbers(c)) {
                column.role = Role::Number;
                // What the name holds besides "phone" is tried as a kind, and kept only if it is a
                // known one, so that other words of a header do not end up as kinds.
                const QString kind =
                    ContactName::kindOf(QString(k).remove(QStringLiteral("phone")));
                column.kind = ContactName::isKnownKind(kind) ? kind : QString();
            }
        }
    }
    // Nothing known by its name: the first column that holds no numbers is
    // the name, every column that mostly holds numbers a number.
    if (!mapping.hasName() || !mapping.hasNumber()) {
        guessed = true;
        // The number is looked for before the name: a leading column of numbers gets its role
        // first and is then no longer free to become the name.
        bool hasNumber = mapping.hasNumber();
        for (qsizetype c = 0; c < table.header.size(); ++c) {
            Column& column = mapping.columns[c];
            if (!hasNumber && !column.known && mostlyNumbers(c) && column.role == Role::Unused) {
                column.role = Role::Number;
                hasNumber = true;
            }
        }
        if (!mapping.hasName()) {
            for (qsizetype c = 0; c < table.header.size(); ++c) {
                Column& column = mapping.columns[c];
                // Known columns are passed over, since one that is empty or names kinds has no
                // names to give.
                if (column.role == Role::Unused && !column.known) {
                    column.role = Role::FullName;
                    break;
                }
            }
        }
    }
    // A single guess is enough to have the user asked: the window shows the mapping of a CSV file
    // while this is false.
    mapping.certain = !guessed && mapping.hasName() && mapping.hasNumber();
    return mapping;
}

// There is no default case, so that a compiler can warn when a new role has no words; the empty
// text at the end is for a value outside the enumeration.
QString roleText(Role role)
{
    switch (role) {
    case Role::Unused:
        return QStringLiteral("Not used");
    case Role::FullName:
        return QStringLiteral("Full name");
    case Role::GivenName:
        return QStringLiteral("First name");
    case Role::MiddleName:
        return QStringLiteral("Middle name");
    case Role::FamilyName:
        return QStringLiteral("Last name");
    case Role::Organization:
        return QStringLiteral("Organization");
    case Role::Number:
        return QStringLiteral("Number");
    }
    return {};
}

// Fails as a whole: once a limit is passed, the contacts gathered so far are dropped, not returned
// in part. Several columns may have the same role, as when an export has more than one number
// column.
Result<QList<Contact>> contacts(const CsvTable& table, const Mapping& mapping)
{
    QList<Contact> result;
    // The row count is only an upper bound; the limit keeps a huge file from reserving more than
    // could be returned.
    result.reserve(std::min<qsizetype>(table.rowCount(), Contact::MaxInFile));
    qsizetype numbers = 0;
    const QString separator = QStringLiteral(":::");
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        Contact contact;
        QString full;
        QString organization;
        // Joined once at the end: adding to a growing name for each column
        // would go over it again and again.
        QStringList given;
        QStringList middle;
        QStringList family;
        // Only the fields the row holds: a long header costs a short row nothing.
        const qsizetype count = std::min(table.fieldCount(r), mapping.columns.size());
        for (qsizetype c = 0; c < count; ++c) {
            const Column& column = mapping.columns[c];
            if (column.role == Role::Unused)
                continue;
            // Line breaks inside a quoted field become single spaces here, so a name or number
            // stays on one line.
            const QString field = table.field(r, c).toString().simplified();
            if (field.isEmpty())
                continue;
            switch (column.role) {
            // Already passed over above; it stands here so that the switch names each role.
            case Role::Unused:
                break;
            case Role::FullName:
                // The leftmost filled one wins where a row has more than one, such as "Name" and
                // "Display Name".
                if (full.isEmpty())
                    full = field;
                break;
            case Role::GivenName:
                given.append(field);
                break;
            case Role::MiddleName:
                middle.append(field);
                break;
            case Role::FamilyName:
                family.append(field);
                break;
            case Role::Organization:
                if (organization.isEmpty())
                    organization = field;
                break;
            case Role::Number: {
                // The kind is looked up in the same row, so one column may hold a home number in
                // one row and a work number in the next.
                const QString kind =
                    column.kindColumn >= 0
                        ? ContactName::kindOf(table.field(r, column.kindColumn).toString())
                        : column.kind;
                // One field may hold several numbers: "+1 555 0100 ::: +1 555 0101".
                for (const QStringView part : QStringView(field).tokenize(separator)) {
                    const QStringView number = part.trimmed();
                    if (number.isEmpty())
                        continue;
                    if (contact.phones.size() >= Contact::MaxPhones)
                        return Failure{QStringLiteral("Line %1 ").arg(table.lineOf(r)) +
                                       ContactName::tooManyPhones()};
                    contact.phones.append({kind, number.toString()});
                }
                break;
            }
            }
        }
        // The parts come first, then the full name, then the organization: a person listed with a
        // company keeps the personal name.
        contact.name =
            ContactName::fromParts(family.join(u' '), given.join(u' '), middle.join(u' '));
        if (contact.name.isEmpty())
            contact.name = full;
        if (contact.name.isEmpty())
            contact.name = organization;
        // Only a row with neither is dropped; a name without a number, or a number without a name,
        // goes on to the caller.
        if (contact.name.isEmpty() && contact.phones.isEmpty())
            continue;
        numbers += contact.phones.size();
        // The list is measured before this contact is added and the numbers after, hence >= for
        // one and > for the other: both may reach MaxInFile exactly.
        if (result.size() >= Contact::MaxInFile || numbers > Contact::MaxInFile)
            return Failure{ContactName::tooManyInFile()};
        result.append(contact);
    }
    return result;
}

} // namespace CsvColumns
