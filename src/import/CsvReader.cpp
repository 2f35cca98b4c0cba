#include "CsvReader.h"

#include "directory/AnsiText.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace CsvReader {

bool decode(QByteArrayView bytes, QString& text)
{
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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
    if (utf8.hasError())
        text = AnsiText::decode(bytes);
    return true;
}

QList<QStringList> parse(QStringView text, QChar delimiter, QString* error)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    int line = 1;
    qsizetype i = 0;
    const qsizetype size = text.size();
    auto endRecord = [&] {
        record.append(field);
        field.clear();
        // Blank lines hold no contact.
        if (record.size() > 1 || !record.first().isEmpty())
            records.append(record);
        record.clear();
    };
    while (i < size) {
        const QChar c = text[i];
        if (c == u'"' && field.isEmpty()) {
            const int opened = line;
            ++i;
            bool closed = false;
            while (i < size) {
                if (text[i] == u'"') {
                    if (i + 1 < size && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (text[i] == u'\n')
                    ++line;
                field += text[i++];
            }
            if (!closed) {
                if (error)
                    *error = QStringLiteral("The quoted field that begins in line %1 never ends.")
                                 .arg(opened);
                return {};
            }
            // Text after the closing quote belongs to the field too.
            while (i < size && text[i] != delimiter && text[i] != u'\r' && text[i] != u'\n')
                field += text[i++];
            continue;
        }
        if (c == delimiter) {
            record.append(field);
            field.clear();
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            endRecord();
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
            ++i;
            ++line;
        } else {
            field += c;
            ++i;
        }
    }
    if (!field.isEmpty() || !record.isEmpty())
        endRecord();
    return records;
}

namespace {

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
bool looksLikeNumber(const QString& field)
{
    int digits = 0;
    for (const QChar c : field) {
        if (c.isDigit())
            ++digits;
        else if (!QStringLiteral(" +-().,/*#").contains(c))
            return false;
    }
    return digits >= 5;
}

QString key(const QString& header)
{
    return header.simplified().toLower();
}

} // namespace

Table read(QByteArrayView bytes)
{
    Table table;
    QString text;
    if (!decode(bytes, text)) {
        table.error = QStringLiteral("It is no text.");
        return table;
    }
    QList<QStringList> records = parse(text, guessDelimiter(text), &table.error);
    if (!table.error.isEmpty() || records.isEmpty())
        return table;
    // Without column names the first row is a contact already.
    table.hasHeader = true;
    for (const QString& field : records.first()) {
        if (looksLikeNumber(field))
            table.hasHeader = false;
    }
    qsizetype width = 0;
    for (const QStringList& record : records)
        width = std::max(width, record.size());
    if (table.hasHeader)
        table.header = records.takeFirst();
    for (qsizetype c = table.header.size(); c < width; ++c)
        table.header.append(QStringLiteral("Column %1").arg(c + 1));
    table.rows = records;
    return table;
}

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
    bool guessed = !table.hasHeader;
    QHash<QString, int> kindColumns;
    for (qsizetype c = 0; c < table.header.size(); ++c) {
        const QRegularExpressionMatch m = numbered.match(key(table.header[c]));
        if (m.hasMatch() && m.captured(2) != u"value")
            kindColumns.insert(m.captured(1), int(c));
    }
    for (qsizetype c = 0; c < table.header.size(); ++c) {
        Column& column = mapping.columns[c];
        const QString k = key(table.header[c]);
        if (!table.hasHeader)
            break;
        if (const auto name = nameColumns.constFind(k); name != nameColumns.cend()) {
            column.role = *name;
        } else if (const auto number = numberColumns.constFind(k); number != numberColumns.cend()) {
            column.role = Role::Number;
            column.kind = *number;
        } else if (const QRegularExpressionMatch m = numbered.match(k);
                   m.hasMatch() && m.captured(2) == u"value") {
            column.role = Role::Number;
            column.kindColumn = kindColumns.value(m.captured(1), -1);
        } else if (!kindColumns.values().contains(int(c)) &&
                   (k.contains(u"phone") || k.contains(u"mobile") || k.contains(u"tel") ||
                    k.contains(u"cell"))) {
            column.role = Role::Number;
            const QString kind = ContactName::kindOf(QString(k).remove(QStringLiteral("phone")));
            column.kind = ContactName::isKnownKind(kind) ? kind : QString();
            guessed = true;
        }
    }
    // Nothing known by its name: the first column that holds no numbers is
    // the name, every column that mostly holds numbers a number.
    if (!mapping.hasName() || !mapping.hasNumber()) {
        guessed = true;
        for (qsizetype c = 0; c < table.header.size(); ++c) {
            int numbers = 0;
            int filled = 0;
            for (const QStringList& row : table.rows) {
                const QString field = row.value(c).trimmed();
                filled += field.isEmpty() ? 0 : 1;
                numbers += looksLikeNumber(field) ? 1 : 0;
            }
            Column& column = mapping.columns[c];
            if (!mapping.hasNumber() && filled > 0 && numbers * 2 > filled &&
                column.role == Role::Unused)
                column.role = Role::Number;
        }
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
    mapping.certain = !guessed && mapping.hasName() && mapping.hasNumber();
    return mapping;
}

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

QList<Contact> contacts(const Table& table, const Mapping& mapping)
{
    QList<Contact> result;
    result.reserve(table.rows.size());
    for (const QStringList& row : table.rows) {
        Contact contact;
        QString full;
        QString given;
        QString middle;
        QString family;
        for (qsizetype c = 0; c < mapping.columns.size(); ++c) {
            const Column& column = mapping.columns[c];
            const QString field = row.value(c).simplified();
            if (field.isEmpty())
                continue;
            switch (column.role) {
            case Role::Unused:
                break;
            case Role::FullName:
                if (full.isEmpty())
                    full = field;
                break;
            case Role::GivenName:
                given = QString(given + u' ' + field).simplified();
                break;
            case Role::MiddleName:
                middle = QString(middle + u' ' + field).simplified();
                break;
            case Role::FamilyName:
                family = QString(family + u' ' + field).simplified();
                break;
            case Role::Number: {
                const QString kind = column.kindColumn >= 0
                                         ? ContactName::kindOf(row.value(column.kindColumn))
                                         : column.kind;
                // One field may hold several numbers: "+1 555 0100 ::: +1 555 0101".
                for (const QString& number : field.split(QStringLiteral(":::"))) {
                    if (!number.trimmed().isEmpty())
                        contact.phones.append({kind, number.trimmed()});
                }
                break;
            }
            }
        }
        contact.name = ContactName::fromParts(family, given, middle);
        if (contact.name.isEmpty())
            contact.name = full;
        if (!contact.name.isEmpty() || !contact.phones.isEmpty())
            result.append(contact);
    }
    return result;
}

} // namespace CsvReader
