/*
 * Reads the bytes of a CSV file into a Table and makes contacts of its rows. The calls build on
 * each other: read decodes, picks the delimiter, parses and splits off the header; guessMapping
 * gives the columns their roles; contacts gathers names and numbers by those roles. A Table keeps
 * its fields in one text, without the delimiters between them: fieldEnds marks where each field
 * ends and rowEnds how many fields there are up to the end of each row, so that a field is found
 * by subtraction. Failures are told in words, through the table's error or the error pointer of
 * contacts.
 */
#include "CsvReader.h"

#include "directory/AnsiText.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace CsvReader {

// Goes from the surest sign to the weakest: a byte order mark, then valid UTF-8, then the 8-bit
// characters of AnsiText. When it returns false, what text holds is not to be used.
bool decode(QByteArrayView bytes, QString& text)
{
    // Has to come before the search for NUL bytes below, because UTF-16 writes each plain letter
    // with one: "A" is 41 00 in little endian. Here a zero character after decoding is the sign of
    // a file that is no text.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        text = utf16.decode(bytes.sliced(2));
        return !utf16.hasError() && !text.contains(QChar(0));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // A NUL is in no text file: a picture or a program named .csv.
    if (bytes.contains('\0'))
        return false;
    // Stateless makes a sequence cut off at the end of the file an error, where it would otherwise
    // be held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
    // Accented letters in an 8-bit code page are seldom valid UTF-8: the single byte E9 before a
    // comma is an error, and the same bytes are then read again the other way.
    if (utf8.hasError())
        text = AnsiText::decode(bytes);
    return true;
}

// rowEnds holds running totals: with firstField 3 and rowEnds 5 and 9, the rows have 2 and 4
// fields. A row outside the table has none, which field relies on for its own check.
qsizetype Table::fieldCount(qsizetype row) const
{
    if (row < 0 || row >= rowEnds.size())
        return 0;
    return rowEnds[row] - (row == 0 ? firstField : rowEnds[row - 1]);
}

// A column past the end of a short row gives an empty view, so callers may ask any row for any
// column. The view points into the table's text and is good only while that text lives unchanged.
QStringView Table::field(qsizetype row, qsizetype column) const
{
    if (column < 0 || column >= fieldCount(row))
        return {};
    // The place among all fields of the file: with firstField 3, column 1 of row 0 is field 4,
    // which runs from fieldEnds[3] to fieldEnds[4].
    const qsizetype at = (row == 0 ? firstField : rowEnds[row - 1]) + column;
    const qsizetype begin = at == 0 ? 0 : fieldEnds[at - 1];
    return QStringView(text).sliced(begin, fieldEnds[at] - begin);
}

// i reads and w writes in the same buffer, and w never passes i, so nothing is overwritten before
// it is read. "a,b" becomes "ab" with the ends 1 and 2. On failure the text is not handed to the
// table, so its rows are not to be read.
bool parse(QString text, QChar delimiter, Table& table)
{
    // A field is never longer than what it was written as, so the fields are
    // copied down into the text they are read from: the text is all the
    // memory they need. One pass, each character looked at once.
    table.fieldEnds.clear();
    table.rowEnds.clear();
    table.rowLines.clear();
    table.firstField = 0;
    // data() gives the text a buffer of its own, which both pointers then use. The text must not
    // be changed by other calls until the loop is done, or they could be left pointing at old
    // memory.
    QChar* const out = text.data();
    const QChar* const in = out;
    const qsizetype size = text.size();
    qsizetype i = 0;
    qsizetype w = 0;          // where the next letter of a field goes
    qsizetype fieldStart = 0; // where the current field begins
    qsizetype recordStart = 0;
    qsizetype kept = 0;    // fields of the record kept so far
    qsizetype dropped = 0; // empty fields past MaxColumns
    // line moves on with each line break, while recordLine stays where the record began: a contact
    // or message points to its first line even if a quoted field runs over several.
    int line = 1;
    int recordLine = 1;
    auto tooWide = [&table, &recordLine] {
        table.error = QStringLiteral("Line %1 holds more than %2 columns; Tarnivel reads up to %2.")
                          .arg(recordLine)
                          .arg(MaxColumns);
        return false;
    };
    // Ends a field; false when it is a field too many.
    auto endField = [&]() {
        // Only a filled field past the limit is refused. Empty ones are counted and left out, so a
        // row that merely ends in many delimiters still passes.
        if (kept >= MaxColumns) {
            if (w != fieldStart)
                return false;
            ++dropped;
            return true;
        }
        // The end is exclusive and is also where the next field begins, so one number for each
        // field is enough.
        table.fieldEnds.append(qint32(w));
        ++kept;
        fieldStart = w;
        return true;
    };
    auto endRecord = [&]() {
        if (!endField())
            return false;
        // Blank lines hold no contact.
        if (kept + dropped == 1 && w == recordStart) {
            table.fieldEnds.removeLast();
        } else {
            table.rowEnds.append(qint32(table.fieldEnds.size()));
            table.rowLines.append(recordLine);
        }
        kept = 0;
        dropped = 0;
        recordStart = w;
        fieldStart = w;
        return true;
    };
    while (i < size) {
        const QChar c = in[i];
        // A quote opens a quoted field only as its first character; in 5" pipe it is copied like a
        // letter.
        if (c == u'"' && w == fieldStart) {
            const int opened = line;
            ++i;
            bool closed = false;
            while (i < size) {
                if (in[i] == u'"') {
                    // Two quotes in a row stand for one and do not close the field, so both are
                    // read and one is written.
                    if (i + 1 < size && in[i + 1] == u'"') {
                        out[w++] = u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // Delimiters and line breaks within quotes are part of the field, but the line has
                // to be counted. Counting the line feed alone makes CR LF one line.
                if (in[i] == u'\n')
                    ++line;
                out[w++] = in[i++];
            }
            if (!closed) {
                table.error = QStringLiteral("The quoted field that begins in line %1 never ends.")
                                  .arg(opened);
                return false;
            }
            // Text after the closing quote belongs to the field too.
            while (i < size && in[i] != delimiter && in[i] != u'\r' && in[i] != u'\n')
                out[w++] = in[i++];
            // The field is not ended here: what stands at i now is a delimiter, a line break or
            // the end of the text, which the next turn or the code after the loop handles.
            continue;
        }
        if (c == delimiter) {
            if (!endField())
                return tooWide();
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            if (!endRecord())
                return tooWide();
            // CR LF is one line end. Without this the LF would be counted as a line of its own,
            // and the line numbers in messages would be too high.
            if (c == u'\r' && i + 1 < size && in[i + 1] == u'\n')
                ++i;
            ++i;
            ++line;
            recordLine = line;
        } else {
            out[w++] = c;
            ++i;
        }
    }
    // The last record may lack a line break. A final "a," still gives two fields, because kept is
    // 1, while a text that ends in a line break adds no row.
    if (w != fieldStart || kept + dropped > 0) {
        if (!endRecord())
            return tooWide();
    }
    // Behind w lies only leftover input. squeeze gives that memory back, since the table goes on
    // holding the text.
    text.truncate(w);
    text.squeeze();
    table.text = std::move(text);
    return true;
}

namespace {

// Looks at the first line only and takes comma, semicolon or tab in that order of preference, not
// by how often each occurs: "Name;Phone" gives a semicolon. A line with none of them is taken as a
// single column.
QChar guessDelimiter(QStringView text)
{
    const qsizetype end = text.indexOf(u'\n');
    const QStringView first = end < 0 ? text : text.first(end);
    if (first.contains(u','))
        return u',';
    if (first.contains(u';'))
        return u';';
    if (first.contains(u'\t'))
        return u'\t';
    return u',';
}

// A field that holds a telephone number and little else.
bool looksLikeNumber(QStringView field)
{
    // "555-0100" has 7 digits and passes; "12/24" has 4 and does not. Any letter refuses the field
    // at once, so "555-0100 ext. 4" does not pass either.
    int digits = 0;
    for (const QChar c : field) {
        if (c.isDigit())
            ++digits;
        else if (!QStringLiteral(" +-().,/*#").contains(c))
            return false;
    }
    return digits >= 5;
}

// " Mobile  Phone" becomes "mobile phone", the form in which the keys of the name tables are
// written.
QString key(const QString& header)
{
    return header.simplified().toLower();
}

} // namespace

// Failure is told by the table's error. A file that is empty or holds only blank lines is no
// failure here: it comes back with no rows and no column names.
Table read(QByteArrayView bytes)
{
    Table table;
    QString text;
    if (!decode(bytes, text)) {
        table.error = QStringLiteral("It is no text.");
        return table;
    }
    const QChar delimiter = guessDelimiter(text);
    if (!parse(std::move(text), delimiter, table) || table.rowCount() == 0)
        return table;
    // Without column names the first row is a contact already.
    table.hasHeader = true;
    // A single field that looks like a number is enough: "Ann,555-0100" is a contact, "Name,Phone"
    // a header.
    for (qsizetype c = 0; c < table.fieldCount(0); ++c) {
        if (looksLikeNumber(table.field(0, c)))
            table.hasHeader = false;
    }
    // Measured while the header is still row 0, and over all rows, because a row may hold more
    // fields than the header has names.
    qsizetype width = 0;
    for (qsizetype r = 0; r < table.rowCount(); ++r)
        width = std::max(width, table.fieldCount(r));
    if (table.hasHeader) {
        for (qsizetype c = 0; c < table.fieldCount(0); ++c)
            table.header.append(table.field(0, c).toString());
        // The header's fields stay in text and fieldEnds, so no offset has to change; firstField
        // just moves the start of row 0 past them. With rowEnds 3 and 5 it becomes 3 and rowEnds
        // keeps 5. It has to be read before the first entry is removed.
        table.firstField = table.rowEnds.first();
        table.rowEnds.removeFirst();
        table.rowLines.removeFirst();
    }
    // Two names and a widest row of four fields add "Column 3" and "Column 4"; without a header
    // all names are made this way. The mapping is sized by this list, so it has an entry for each
    // field of the widest row.
    for (qsizetype c = table.header.size(); c < width; ++c)
        table.header.append(QStringLiteral("Column %1").arg(c + 1));
    return table;
}

// True for a full name and for any part of one.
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

// Header names are tried first; the fields are counted only if those leave the table without a
// name or a number column.
Mapping guessMapping(const Table& table)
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
    };
    // The value is the kind given to the column's numbers, empty where the name tells none.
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

    Mapping mapping;
    mapping.columns.resize(table.header.size());
    // Made-up names such as "Column 1" tell nothing, so a table without a header is a guess from
    // the start.
    bool guessed = !table.hasHeader;
    QHash<QString, int> kindColumns;
    QSet<int> isKindColumn;
    // Kind columns are gathered first, since one may stand before or after the value column with
    // the same digits. They are also kept out of the search for words below, as "Phone 1 - Type"
    // holds "phone".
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
        if (!table.hasHeader)
            break;
        // Exact names go before the search for words, so that "mobile phone" gets its listed kind
        // and does not count as a guess.
        if (const auto name = nameColumns.constFind(k); name != nameColumns.cend()) {
            column.role = *name;
        } else if (const auto number = numberColumns.constFind(k); number != numberColumns.cend()) {
            column.role = Role::Number;
            column.kind = *number;
        } else if (const QRegularExpressionMatch m = numbered.match(k);
                   m.hasMatch() && m.captured(2) == u"value") {
            column.role = Role::Number;
            // -1 means that no column names the kind, and contacts then uses the column's own
            // kind, left empty here.
            column.kindColumn = kindColumns.value(m.captured(1), -1);
        } else if (!isKindColumn.contains(int(c)) &&
                   (k.contains(u"phone") || k.contains(u"mobile") || k.contains(u"tel") ||
                    k.contains(u"cell"))) {
            column.role = Role::Number;
            // The rest of the name without "phone" is tried as a kind; one that is not known is
            // dropped and the numbers go without.
            const QString kind = ContactName::kindOf(QString(k).remove(QStringLiteral("phone")));
            column.kind = ContactName::isKnownKind(kind) ? kind : QString();
            guessed = true;
        }
    }
    // Nothing known by its name: the first column that holds no numbers is
    // the name, every column that mostly holds numbers a number.
    if (!mapping.hasName() || !mapping.hasNumber()) {
        guessed = true;
        // Counted in one pass over the fields the rows hold: a short row
        // costs nothing for the columns it lacks.
        QList<int> numbers(table.header.size(), 0);
        QList<int> filled(table.header.size(), 0);
        for (qsizetype r = 0; r < table.rowCount(); ++r) {
            // Keeps c inside the row and inside the counters, whichever is shorter.
            const qsizetype count = std::min(table.fieldCount(r), table.header.size());
            for (qsizetype c = 0; c < count; ++c) {
                const QStringView field = table.field(r, c).trimmed();
                filled[c] += field.isEmpty() ? 0 : 1;
                numbers[c] += looksLikeNumber(field) ? 1 : 0;
            }
        }
        bool hasNumber = mapping.hasNumber();
        for (qsizetype c = 0; c < table.header.size(); ++c) {
            Column& column = mapping.columns[c];
            // More than half of the filled fields have to be numbers: 3 of 5 are enough, 2 of 4
            // are not. A column that has a role from its header keeps it.
            if (!hasNumber && filled[c] > 0 && numbers[c] * 2 > filled[c] &&
                column.role == Role::Unused) {
                column.role = Role::Number;
                hasNumber = true;
            }
        }
        // Comes after the search for numbers, so that a leading column of numbers already has its
        // role and is not taken for the name.
        if (!mapping.hasName()) {
            for (qsizetype c = 0; c < table.header.size(); ++c) {
                Column& column = mapping.columns[c];
                if (column.role == Role::Unused) {
                    column.role = Role::FullName;
                    break;
                }
            }
        }
    }
    // Anything guessed above makes the mapping uncertain, even where both a name and a number were
    // found.
    mapping.certain = !guessed && mapping.hasName() && mapping.hasNumber();
    return mapping;
}

// With no default case a compiler can warn of a role that has no words; the empty text is for
// values outside the enumeration.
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
    case Role::Number:
        return QStringLiteral("Number");
    }
    return {};
}

// Returns an empty list on failure, which is also what a table without contacts gives; only error
// tells the two apart. It may be null, and it is not cleared on success, so the caller should pass
// it empty.
QList<Contact> contacts(const Table& table, const Mapping& mapping, QString* error)
{
    QList<Contact> result;
    // Bounded by the limit, so that a file with far too many rows does not reserve memory for all
    // of them.
    result.reserve(std::min<qsizetype>(table.rowCount(), Contact::MaxInFile));
    qsizetype numbers = 0;
    const QString separator = QStringLiteral(":::");
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        Contact contact;
        QString full;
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
            // Brings a field that was quoted over several lines onto one, and makes a field of
            // spaces alone count as empty.
            const QString field = table.field(r, c).toString().simplified();
            if (field.isEmpty())
                continue;
            switch (column.role) {
            case Role::Unused:
                break;
            case Role::FullName:
                // The leftmost filled column wins; later full names in the row are ignored.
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
            case Role::Number: {
                // The kind column is read by its index in the same row, so it may stand before or
                // after the number. In a row too short to reach it, kindOf gets an empty text.
                const QString kind =
                    column.kindColumn >= 0
                        ? ContactName::kindOf(table.field(r, column.kindColumn).toString())
                        : column.kind;
                // One field may hold several numbers: "+1 555 0100 ::: +1 555 0101".
                for (const QStringView part : QStringView(field).tokenize(separator)) {
                    const QStringView number = part.trimmed();
                    if (number.isEmpty())
                        continue;
                    // Tested before the number is added, so a contact may hold exactly MaxPhones;
                    // one more fails the whole file and names the line where the row began.
                    if (contact.phones.size() >= Contact::MaxPhones) {
                        if (error)
                            *error = QStringLiteral("Line %1 ").arg(table.lineOf(r)) +
                                     ContactName::tooManyPhones();
                        return {};
                    }
                    contact.phones.append({kind, number.toString()});
                }
                break;
            }
            }
        }
        // Name parts win over a full name, which is used only where the row has no parts.
        contact.name =
            ContactName::fromParts(family.join(u' '), given.join(u' '), middle.join(u' '));
        if (contact.name.isEmpty())
            contact.name = full;
        // A row of other data alone makes no contact; one with just a name or just a number is
        // kept.
        if (contact.name.isEmpty() && contact.phones.isEmpty())
            continue;
        numbers += contact.phones.size();
        // The contact is not in the list yet but its numbers are already in the sum, so the two
        // tests differ: exactly MaxInFile of either is allowed.
        if (result.size() >= Contact::MaxInFile || numbers > Contact::MaxInFile) {
            if (error)
                *error = ContactName::tooManyInFile();
            return {};
        }
        result.append(contact);
    }
    return result;
}

} // namespace CsvReader
