#include "VCardReader.h"

#include "directory/AnsiText.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

namespace {

struct Parameter
{
    QByteArray name;  // upper case; empty for a 2.1 bare word
    QByteArray value; // as written, quotes removed
};

struct Property
{
    QByteArray group; // upper case, without its dot
    QByteArray name;  // upper case
    QList<Parameter> parameters;
    QByteArray value; // raw: still escaped and encoded
    int line = 0;     // where it starts, counted from 1
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The first place of c in text that is not inside double quotes; -1 for none.
qsizetype indexOutsideQuotes(QByteArrayView text, char c, qsizetype from = 0)
{
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == c && !quoted)
            return i;
    }
    return -1;
}

QByteArray unquoted(QByteArray text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        return text.mid(1, text.size() - 2);
    return text;
}

// Splits "group.NAME;PARAM=a,b;WORD:value". False when the line has no colon.
bool parseProperty(QByteArrayView line, Property& property)
{
    const qsizetype colon = indexOutsideQuotes(line, ':');
    if (colon < 0)
        return false;
    const QByteArrayView head = line.first(colon);
    property.value = line.sliced(colon + 1).toByteArray();
    qsizetype end = indexOutsideQuotes(head, ';');
    const QByteArrayView name = end < 0 ? head : head.first(end);
    const qsizetype dot = name.lastIndexOf('.');
    property.group = dot < 0 ? QByteArray() : name.first(dot).toByteArray().trimmed().toUpper();
    property.name = name.sliced(dot + 1).toByteArray().trimmed().toUpper();
    // No address book writes more than a handful of parameters; past
    // MaxParameters the rest of a property's head is passed over, so that a
    // head running to the end of the file is not kept a parameter at a time.
    constexpr qsizetype MaxParameters = 64;
    while (end >= 0 && property.parameters.size() < MaxParameters) {
        const qsizetype from = end + 1;
        end = indexOutsideQuotes(head, ';', from);
        const QByteArrayView text = end < 0 ? head.sliced(from) : head.sliced(from, end - from);
        const qsizetype equals = text.indexOf('=');
        Parameter parameter;
        if (equals < 0) {
            parameter.value = unquoted(text.toByteArray());
        } else {
            parameter.name = text.first(equals).toByteArray().trimmed().toUpper();
            parameter.value = unquoted(text.sliced(equals + 1).toByteArray());
        }
        property.parameters.append(parameter);
    }
    return true;
}

QByteArray parameter(const Property& property, QByteArrayView name)
{
    for (const Parameter& p : property.parameters) {
        if (p.name == name)
            return p.value;
    }
    return {};
}

bool isQuotedPrintable(const Property& property)
{
    for (const Parameter& p : property.parameters) {
        if ((p.name == "ENCODING" || p.name.isEmpty()) && p.value.toUpper() == "QUOTED-PRINTABLE")
            return true;
    }
    return false;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Quoted-printable: "=XX" is a byte; a soft break has gone while unfolding.
bool decodeQuotedPrintable(QByteArrayView text, QByteArray& out)
{
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        if (i + 1 == text.size())
            break; // a soft break at the very end of the file
        if (i + 2 >= text.size())
            return false;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += char(high * 16 + low);
        i += 2;
    }
    return true;
}

// A label Android writes as a type of its own:
// "X-CUSTOM(CHARSET=UTF-8,ENCODING=QUOTED-PRINTABLE,=4E=59=43)"; its last
// field is the label.
QString customLabel(const QByteArray& raw)
{
    QByteArray inside = raw.mid(int(sizeof("X-CUSTOM(")) - 1);
    if (inside.endsWith(')'))
        inside.chop(1);
    const QList<QByteArray> fields = inside.split(',');
    QByteArray label = fields.constLast();
    for (const QByteArray& field : fields) {
        if (field.trimmed().toUpper() == "ENCODING=QUOTED-PRINTABLE") {
            QByteArray decoded;
            if (!decodeQuotedPrintable(label, decoded))
                return {};
            label = decoded;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(label);
    return utf8.hasError() ? AnsiText::decode(label) : text;
}

// The kind of a TEL property. A fax wherever a fax type or label stands
// ("HOME;FAX", "TYPE=WORK,FAX", "_$!<HomeFAX>!$_"); else the first type that
// names a known kind ("TYPE=WORK,VOICE", "CELL;PREF"); else the person's own
// label: a type of Android's ("X-Assistant", "X-CUSTOM(...)") or the label
// of the property's group (X-ABLABEL).
QString telKind(const Property& property, const QString& groupLabel)
{
    QString known;
    QString custom;
    for (const Parameter& parameter : property.parameters) {
        const bool type = parameter.name.isEmpty() || parameter.name == "TYPE";
        const QByteArray raw = type ? parameter.value : parameter.name + '=' + parameter.value;
        if (raw.toUpper().startsWith("X-CUSTOM(")) {
            if (custom.isEmpty())
                custom = ContactName::kindOf(customLabel(raw));
            continue;
        }
        if (!type)
            continue;
        for (const QByteArray& word : parameter.value.split(',')) {
            const QString written = QString::fromUtf8(word).trimmed();
            const bool own = written.startsWith(u"X-", Qt::CaseInsensitive);
            QString kind = ContactName::kindOf(own ? written.mid(2) : written);
            if (kind == u"fax")
                return kind;
            if (ContactName::isKnownKind(kind)) {
                if (known.isEmpty())
                    known = kind;
            } else if (own && custom.isEmpty()) {
                custom = kind;
            }
        }
    }
    QString labelled = ContactName::kindOf(groupLabel);
    if (labelled == u"fax")
        return labelled;
    if (!known.isEmpty())
        return known;
    return custom.isEmpty() ? labelled : custom;
}

class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    Result<QList<Contact>> run();

private:
    // The next physical line, its end removed; false at the end of the file.
    bool nextLine(QByteArrayView& line);
    bool peekLine(QByteArrayView& line);
    // The next property: folded lines and quoted-printable soft breaks joined.
    bool nextProperty(Property& property);
    Result<QString> text(const Property& property, QByteArrayView raw) const;
    Result<QStringList> components(const Property& property) const;
    // Adds the card's contact to m_contacts.
    Result<void> take(const QList<Property>& card);

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    int m_line = 0;
    QByteArray m_version;
    qsizetype m_numbers = 0; // of the cards taken
    QList<Contact> m_contacts;
};

bool Reader::nextLine(QByteArrayView& line)
{
    if (m_at >= m_bytes.size())
        return false;
    qsizetype end = m_at;
    while (end < m_bytes.size() && m_bytes[end] != '\r' && m_bytes[end] != '\n')
        ++end;
    line = m_bytes.sliced(m_at, end - m_at);
    m_at = end;
    if (m_at < m_bytes.size() && m_bytes[m_at] == '\r')
        ++m_at;
    if (m_at < m_bytes.size() && m_bytes[m_at] == '\n')
        ++m_at;
    ++m_line;
    return true;
}

bool Reader::peekLine(QByteArrayView& line)
{
    const qsizetype at = m_at;
    const int number = m_line;
    const bool found = nextLine(line);
    m_at = at;
    m_line = number;
    return found;
}

bool Reader::nextProperty(Property& property)
{
    QByteArrayView first;
    do {
        if (!nextLine(first))
            return false;
    } while (first.trimmed().isEmpty());
    property = Property();
    property.line = m_line;
    QByteArray line = first.toByteArray();
    QByteArrayView next;
    // A line that begins with a blank continues the one before it.
    while (peekLine(next) && !next.isEmpty() && isBlank(next[0])) {
        nextLine(next);
        line += next.sliced(1);
    }
    if (!parseProperty(line, property))
        return true; // no colon: a stray line, stepped over by the caller
    // A quoted-printable value that ends in "=" goes on in the next line,
    // whatever that line begins with.
    if (isQuotedPrintable(property)) {
        while (property.value.endsWith('=') && nextLine(next)) {
            property.value.chop(1);
            property.value += next;
        }
    }
    return true;
}

Result<QString> Reader::text(const Property& property, QByteArrayView raw) const
{
    QByteArray bytes;
    if (isQuotedPrintable(property)) {
        if (!decodeQuotedPrintable(raw, bytes))
            return Failure{QStringLiteral("Line %1 holds a broken quoted-printable value.")
                               .arg(property.line)};
    } else {
        bytes = raw.toByteArray();
    }
    const QByteArray charset = parameter(property, "CHARSET").toUpper();
    if (charset == "WINDOWS-1252" || charset == "CP1252")
        return AnsiText::decode(bytes);
    if (!charset.isEmpty() && charset != "UTF-8" && charset != "UTF8") {
        QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
        if (!decoder.isValid())
            return Failure{QStringLiteral("Line %1 names a character set that Tarnivel does "
                                          "not know: %2.")
                               .arg(property.line)
                               .arg(QString::fromLatin1(charset.left(40)))};
        QString out = decoder.decode(bytes);
        if (decoder.hasError())
            return Failure{QStringLiteral("Line %1 is not in the character set it names (%2).")
                               .arg(property.line)
                               .arg(QString::fromLatin1(charset.left(40)))};
        return out;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = utf8.decode(bytes);
    if (!utf8.hasError())
        return out;
    // Version 2.1 has no character set of its own: without a CHARSET, a
    // phone wrote its own, most often the Western one.
    if (charset.isEmpty() && m_version == "2.1")
        return AnsiText::decode(bytes);
    return Failure{QStringLiteral("Line %1 is not UTF-8 text, as a vCard file of version %2 "
                                  "must be.")
                       .arg(property.line)
                       .arg(QString::fromLatin1(m_version.isEmpty() ? "3.0" : m_version))};
}

// The value's parts between unescaped semicolons, each unescaped: "\," is a
// comma, "\;" a semicolon, "\\" a backslash, "\n" a line break (a blank here).
// Lists inside a part (commas) are joined by blanks.
Result<QStringList> Reader::components(const Property& property) const
{
    const Result<QString> decoded = text(property, property.value);
    if (!decoded)
        return decoded.error();
    const QString& value = decoded.value();
    QStringList out;
    QString part;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar e = value[++i];
            if (e == u'n' || e == u'N')
                part += u' ';
            else
                part += e;
        } else if (c == u';') {
            out.append(part.simplified());
            part.clear();
        } else if (c == u',' && m_version != "2.1") {
            part += u' ';
        } else {
            part += c;
        }
    }
    out.append(part.simplified());
    return out;
}

// A value that is one text: escapes undone, commas kept.
QString unescaped(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar e = value[++i];
            out += (e == u'n' || e == u'N') ? u' ' : e;
        } else {
            out += value[i];
        }
    }
    return out.simplified();
}

Result<void> Reader::take(const QList<Property>& card)
{
    Contact contact;
    QString fullName;
    QString organization;
    bool structured = false;
    // Labels given to grouped properties: "item1.X-ABLabel:Other".
    QHash<QByteArray, QString> labels;
    for (const Property& p : card) {
        if (p.name == "X-ABLABEL" && !p.group.isEmpty()) {
            const Result<QString> label = text(p, p.value);
            if (!label)
                return label.error();
            labels.insert(p.group, unescaped(label.value()));
        }
    }
    for (const Property& p : card) {
        if (p.name == "N" && !structured) {
            const Result<QStringList> parts = components(p);
            if (!parts)
                return parts.error();
            const QStringList& part = parts.value();
            contact.name = ContactName::fromParts(part.value(0), part.value(1), part.value(2));
            structured = !contact.name.isEmpty();
        } else if (p.name == "FN" && fullName.isEmpty()) {
            const Result<QString> value = text(p, p.value);
            if (!value)
                return value.error();
            fullName = unescaped(value.value());
        } else if (p.name == "ORG" && organization.isEmpty()) {
            const Result<QStringList> parts = components(p);
            if (!parts)
                return parts.error();
            organization = parts.value().value(0);
        } else if (p.name == "TEL") {
            const Result<QString> value = text(p, p.value);
            if (!value)
                return value.error();
            ContactPhone phone;
            phone.value = unescaped(value.value());
            if (phone.value.isEmpty())
                continue;
            phone.kind = telKind(p, labels.value(p.group));
            contact.phones.append(phone);
        }
    }
    if (contact.name.isEmpty())
        contact.name = fullName.isEmpty() ? organization : fullName;
    m_numbers += contact.phones.size();
    if (m_contacts.size() >= Contact::MaxInFile || m_numbers > Contact::MaxInFile)
        return Failure{ContactName::tooManyInFile()};
    m_contacts.append(contact);
    return {};
}

Result<QList<Contact>> Reader::run()
{
    if (m_bytes.startsWith("\xEF\xBB\xBF"))
        m_at = 3;
    Property property;
    QList<Property> card;
    int depth = 0;
    int phones = 0; // of the card being read
    while (nextProperty(property)) {
        if (property.name.isEmpty())
            continue;
        const bool isBegin =
            property.name == "BEGIN" && property.value.trimmed().toUpper() == "VCARD";
        const bool isEnd = property.name == "END" && property.value.trimmed().toUpper() == "VCARD";
        if (isBegin) {
            // A card inside a card (a 2.1 AGENT) is stepped over.
            if (++depth == 1) {
                card.clear();
                m_version.clear();
                phones = 0;
            }
            continue;
        }
        if (depth == 0)
            continue;
        if (isEnd) {
            if (--depth == 0) {
                if (const Result<void> taken = take(card); !taken)
                    return taken.error();
            }
            continue;
        }
        if (depth > 1)
            continue;
        if (property.name == "TEL" && ++phones > Contact::MaxPhones)
            return Failure{QStringLiteral("A contact ") + ContactName::tooManyPhones()};
        if (property.name == "VERSION")
            m_version = property.value.trimmed();
        else if (property.name == "N" || property.name == "FN" || property.name == "ORG" ||
                 property.name == "TEL" || property.name == "X-ABLABEL")
            card.append(property);
    }
    // A last card cut off before its END still counts.
    if (depth > 0) {
        if (const Result<void> taken = take(card); !taken)
            return taken.error();
    }
    return std::move(m_contacts);
}

} // namespace

namespace VCardReader {

bool looksLikeVCard(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    qsizetype at = 0;
    while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n' || isBlank(bytes[at])))
        ++at;
    return bytes.sliced(at)
               .first(std::min<qsizetype>(11, bytes.size() - at))
               .toByteArray()
               .toUpper() == "BEGIN:VCARD";
}

Result<QList<Contact>> read(QByteArrayView bytes)
{
    return Reader(bytes).run();
}

} // namespace VCardReader
