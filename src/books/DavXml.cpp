/*
 * Builds the request bodies and reads the 207 answers as a stream, without a document tree. The
 * request functions go through Body, which writes namespaced elements into a byte array. For
 * answers, parse() runs a Parser that keeps a stack of Where values, one for each open element:
 * childOf() picks the value from the parent's, characters() gathers text where it is wanted, and
 * end() files it. Properties wait in m_props until their propstat closes, then merge into
 * m_response, which is copied out for each href when the response closes. The first failure ends
 * the parse, and no partial result is returned.
 */
#include "DavXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <initializer_list>
#include <optional>

namespace DavXml {

namespace {

const QString Dav = QStringLiteral("DAV:");
const QString CardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");

struct Name
{
    // A reference, so it has to name a string that outlives the list; the callers here pass the
    // constants Dav and CardDav.
    const QString& ns;
    const char* local;
};

class Body
{
public:
    Body() : m_writer(&m_bytes)
    {
        m_writer.writeStartDocument();
        // Declared before any element is open, so the writer puts both prefixes on the root
        // element and the names below it can use them.
        m_writer.writeNamespace(Dav, QStringLiteral("d"));
        m_writer.writeNamespace(CardDav, QStringLiteral("card"));
    }

    void open(const QString& ns, const char* name)
    {
        m_writer.writeStartElement(ns, QLatin1String(name));
    }
    void close() { m_writer.writeEndElement(); }
    void empty(const QString& ns, const char* name)
    {
        m_writer.writeEmptyElement(ns, QLatin1String(name));
    }
    // The writer escapes the text, so an href or token holding an ampersand or an angle bracket
    // leaves the body well-formed.
    void text(const QString& ns, const char* name, const QString& text)
    {
        m_writer.writeTextElement(ns, QLatin1String(name), text);
    }
    // Asks for properties by name: each one becomes an empty element inside a single DAV: prop.
    void prop(std::initializer_list<Name> names)
    {
        open(Dav, "prop");
        for (const Name& name : names)
            empty(name.ns, name.local);
        close();
    }
    QByteArray done()
    {
        m_writer.writeEndDocument();
        return m_bytes;
    }

private:
    // Must stay above m_writer: members are constructed in the order they are declared, and the
    // writer is given this array to write into.
    QByteArray m_bytes;
    QXmlStreamWriter m_writer;
};

QByteArray propfind(std::initializer_list<Name> names)
{
    Body body;
    body.open(Dav, "propfind");
    body.prop(names);
    body.close();
    return body.done();
}

// Where the reader stands, as far as a multistatus goes.
enum class Where
{
    Other, // anything not read: its text is stepped over
    Multistatus,
    TopSyncToken,
    Response,
    ResponseHref,
    ResponseStatus,
    Propstat,
    PropstatStatus,
    Prop,
    ResourceType,
    DisplayName,
    Description,
    ContentType,
    Etag,
    SyncToken,
    AddressData,
    Principal,
    HomeSet,
    PropHref, // an href inside the principal's or the home set's property
};

// The places left out hold child elements or nothing that is read, so the indentation between
// their children is never gathered or counted against a limit.
bool collectsText(Where where)
{
    switch (where) {
    case Where::TopSyncToken:
    case Where::ResponseHref:
    case Where::ResponseStatus:
    case Where::PropstatStatus:
    case Where::DisplayName:
    case Where::Description:
    case Where::ContentType:
    case Where::Etag:
    case Where::SyncToken:
    case Where::AddressData:
    case Where::PropHref:
        return true;
    default:
        return false;
    }
}

// Compares the namespace URI and the local name, not the prefix: D:href, d:href and a plain href
// under a default DAV: namespace all match.
bool is(const QXmlStreamReader& reader, const QString& ns, QLatin1String name)
{
    return reader.namespaceUri() == ns && reader.name() == name;
}

// The parent decides what a name means: sync-token is TopSyncToken under a multistatus but
// SyncToken under a prop, and a status belongs to the response or to the propstat around it. What
// has no place there becomes Other, and so do all its descendants, so a known name inside an
// unknown element is not taken for a property.
Where childOf(Where parent, const QXmlStreamReader& reader)
{
    const auto dav = [&](const char* name) {
        return is(reader, Dav, QLatin1String(name));
    };
    const auto card = [&](const char* name) {
        return is(reader, CardDav, QLatin1String(name));
    };
    switch (parent) {
    case Where::Multistatus:
        if (dav("response"))
            return Where::Response;
        if (dav("sync-token"))
            return Where::TopSyncToken;
        break;
    case Where::Response:
        if (dav("href"))
            return Where::ResponseHref;
        if (dav("status"))
            return Where::ResponseStatus;
        if (dav("propstat"))
            return Where::Propstat;
        break;
    case Where::Propstat:
        if (dav("prop"))
            return Where::Prop;
        if (dav("status"))
            return Where::PropstatStatus;
        break;
    case Where::Prop:
        if (dav("resourcetype"))
            return Where::ResourceType;
        if (dav("displayname"))
            return Where::DisplayName;
        if (dav("getcontenttype"))
            return Where::ContentType;
        if (dav("getetag"))
            return Where::Etag;
        if (dav("sync-token"))
            return Where::SyncToken;
        if (dav("current-user-principal"))
            return Where::Principal;
        if (card("addressbook-description"))
            return Where::Description;
        if (card("address-data"))
            return Where::AddressData;
        if (card("addressbook-home-set"))
            return Where::HomeSet;
        break;
    case Where::Principal:
    case Where::HomeSet:
        if (dav("href"))
            return Where::PropHref;
        break;
    // ResourceType ends here too: its children are Other, and start() recognises them by looking
    // at the stack.
    default:
        break;
    }
    return Where::Other;
}

// why completes the sentence, so it is a clause without a full stop, such as "it is no
// multistatus".
DavFailure protocol(const QString& why)
{
    return {
        DavFailure::Kind::Protocol,
        QStringLiteral("The server's answer is not one of an address book server: %1.").arg(why)};
}

DavFailure tooLarge(const QString& what)
{
    return {
        DavFailure::Kind::TooLarge,
        QStringLiteral("The server's answer holds %1, more than an address book holds.").arg(what)};
}

// What a document from a server must not hold, whatever it is: a DTD (which
// can declare entities that grow without bound or reach for files) or an
// entity reference, nor elements nested past any real answer.
std::optional<DavFailure> refusedToken(const QXmlStreamReader& reader, int depth,
                                       const Limits& limits)
{
    if (reader.tokenType() == QXmlStreamReader::DTD)
        return protocol(QStringLiteral("it holds a document type declaration"));
    // Predefined entities and character references in ordinary text arrive as Characters, so
    // escaped ampersands do not end up here.
    if (reader.tokenType() == QXmlStreamReader::EntityReference)
        return protocol(QStringLiteral("it holds an entity reference"));
    // Parser::start() makes its own check before it pushes; refusesSyncToken(), which keeps no
    // stack, relies on this one.
    if (depth > limits.maxDepth)
        return protocol(QStringLiteral("its elements nest more than %1 deep").arg(limits.maxDepth));
    return std::nullopt;
}

// The properties of one propstat, kept only where its status is 2xx.
struct Props
{
    bool isCollection = false;
    bool isAddressBook = false;
    // The optionals tell a property that was absent from one that came empty, so merge()
    // overwrites only what this propstat named.
    std::optional<QString> displayName;
    std::optional<QString> description;
    std::optional<QString> contentType;
    std::optional<QByteArray> etag;
    std::optional<QByteArray> syncToken;
    std::optional<QByteArray> addressData;
    std::optional<QString> principal;
    QStringList homes;
    int status = 0;
};

// Adds the finds of one propstat to its response. Given a 200 propstat with a displayname and a
// 404 one with a sync-token, end() calls this for the first only. Where two accepted propstats
// name the same property, the later value wins, while flags once set stay set and the homes add
// up.
void merge(const Props& props, Response& into)
{
    into.isCollection = into.isCollection || props.isCollection;
    into.isAddressBook = into.isAddressBook || props.isAddressBook;
    if (props.displayName)
        into.displayName = *props.displayName;
    if (props.description)
        into.description = *props.description;
    if (props.contentType)
        into.contentType = *props.contentType;
    if (props.etag)
        into.etag = *props.etag;
    if (props.syncToken)
        into.syncToken = *props.syncToken;
    if (props.addressData)
        into.addressData = *props.addressData;
    if (props.principal)
        into.principal = *props.principal;
    into.homes += props.homes;
}

class Parser
{
public:
    // Neither the bytes nor the limits are copied: fromRawData() only points at body, and m_limits
    // is a reference. Both must outlive the parser, as they do in parse(), where it is a local.
    Parser(QByteArrayView body, const Limits& limits)
        : m_reader(QByteArray::fromRawData(body.data(), body.size())), m_limits(limits)
    {}

    // Good for one call per parser, as it moves m_result out at the end.
    Result<Multistatus, DavFailure> run()
    {
        // atEnd() is also true after a parse error, so broken XML leaves the loop here and is told
        // apart by hasError() below.
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            if (std::optional<DavFailure> refused = refusedToken(m_reader, depth(), m_limits))
                return *refused;
            std::optional<DavFailure> failed;
            switch (m_reader.tokenType()) {
            case QXmlStreamReader::StartElement:
                failed = start();
                break;
            case QXmlStreamReader::EndElement:
                failed = end();
                break;
            case QXmlStreamReader::Characters:
                failed = characters();
                break;
            default:
                break;
            }
            if (failed)
                return *failed;
        }
        // Comes before the result is handed out: the responses read up to the error are dropped,
        // so an answer cut short is not taken for a complete one.
        if (m_reader.hasError())
            return protocol(QStringLiteral("it is no well-formed XML (%1 at line %2)")
                                .arg(m_reader.errorString())
                                .arg(m_reader.lineNumber()));
        if (!m_sawRoot)
            return protocol(QStringLiteral("it is empty"));
        return std::move(m_result);
    }

private:
    int depth() const { return int(m_stack.size()); }

    std::optional<DavFailure> start()
    {
        // Refused before the push, so the stack never grows past maxDepth: with the default of 32,
        // the 33rd nested element fails here.
        if (m_stack.size() + 1 > m_limits.maxDepth)
            return protocol(
                QStringLiteral("its elements nest more than %1 deep").arg(m_limits.maxDepth));
        Where where = Where::Other;
        if (m_stack.isEmpty()) {
            if (!is(m_reader, Dav, QLatin1String("multistatus")))
                return protocol(QStringLiteral("it is no multistatus"));
            m_sawRoot = true;
            where = Where::Multistatus;
        } else {
            where = childOf(m_stack.last(), m_reader);
        }
        // Pushed for Other as well, so that each end element has its own entry to pop in end().
        m_stack.append(where);
        // What the parent has gathered so far must not run into this element's text.
        m_text.clear();
        switch (where) {
        case Where::Response:
            if (m_result.responses.size() >= m_limits.maxResponses)
                return tooLarge(QStringLiteral("more than %1 entries").arg(m_limits.maxResponses));
            // Starts afresh, so that a property this response lacks does not carry over from the
            // one before.
            m_response = Response{};
            m_hrefs.clear();
            break;
        case Where::Propstat:
            m_props = Props{};
            break;
        case Where::ResourceType:
            // A second resourcetype in the same propstat replaces the first rather than adding to
            // it.
            m_props.isCollection = false;
            m_props.isAddressBook = false;
            break;
        default:
            // The new element is already on top of the stack, so its parent is one below. Only
            // direct children of resourcetype count, and an address book that names both
            // collection and addressbook gets both flags.
            if (m_stack.size() >= 2 && m_stack[m_stack.size() - 2] == Where::ResourceType) {
                if (is(m_reader, Dav, QLatin1String("collection")))
                    m_props.isCollection = true;
                else if (is(m_reader, CardDav, QLatin1String("addressbook")))
                    m_props.isAddressBook = true;
            }
            break;
        }
        return std::nullopt;
    }

    // The reader may deliver one element's text in several pieces, so the limit is held against
    // the sum, and before the piece is appended. Sizes count UTF-16 units, not bytes: the default
    // maxCard of 1048576 gives the message "a card larger than 1024 KB".
    std::optional<DavFailure> characters()
    {
        if (m_stack.isEmpty() || !collectsText(m_stack.last()))
            return std::nullopt;
        const bool card = m_stack.last() == Where::AddressData;
        const qsizetype limit = card ? m_limits.maxCard : m_limits.maxText;
        const QStringView text = m_reader.text();
        if (m_text.size() + text.size() > limit)
            return card ? tooLarge(QStringLiteral("a card larger than %1 KB").arg(limit / 1024))
                        : tooLarge(QStringLiteral("a text longer than %1 characters").arg(limit));
        m_text += text;
        return std::nullopt;
    }

    std::optional<DavFailure> end()
    {
        // After the pop, m_stack.last() is the parent, which the PropHref case below needs.
        const Where where = m_stack.takeLast();
        const QString text = m_text;
        m_text.clear();
        switch (where) {
        case Where::TopSyncToken:
            m_result.syncToken = text.trimmed().toUtf8();
            break;
        case Where::ResponseHref:
            if (m_hrefs.size() >= m_limits.maxResponses)
                return tooLarge(QStringLiteral("more than %1 entries").arg(m_limits.maxResponses));
            m_hrefs.append(text.trimmed());
            break;
        case Where::ResponseStatus:
            m_response.status = statusCode(text);
            break;
        case Where::PropstatStatus:
            m_props.status = statusCode(text);
            break;
        case Where::DisplayName:
            m_props.displayName = text.trimmed();
            break;
        case Where::Description:
            m_props.description = text.trimmed();
            break;
        case Where::ContentType:
            m_props.contentType = text.trimmed();
            break;
        case Where::Etag:
            m_props.etag = text.trimmed().toUtf8();
            break;
        case Where::SyncToken:
            m_props.syncToken = text.trimmed().toUtf8();
            break;
        case Where::AddressData:
            // The one text that is not trimmed: the card keeps the line breaks at its start and
            // end.
            m_props.addressData = text.toUtf8();
            break;
        case Where::PropHref:
            // The parent tells the two apart. Of several principals the last is kept; homes stop
            // at 16 in a propstat, and further ones are passed over without failing the parse.
            if (m_stack.last() == Where::Principal)
                m_props.principal = text.trimmed();
            else if (m_props.homes.size() < 16)
                m_props.homes.append(text.trimmed());
            break;
        // Decided only when the propstat closes, because its status may come after the prop, when
        // the properties have already been read.
        case Where::Propstat:
            // A propstat without a status is taken as found.
            if (m_props.status == 0 || (m_props.status >= 200 && m_props.status < 300))
                merge(m_props, m_response);
            break;
        // Two hrefs with a status of 404 become two entries, each with 404; a response without an
        // href adds none. The limit is checked again for each, since one response can add many
        // entries.
        case Where::Response:
            // RFC 4918 lets one response name several hrefs that share a status.
            for (const QString& href : std::as_const(m_hrefs)) {
                if (m_result.responses.size() >= m_limits.maxResponses)
                    return tooLarge(
                        QStringLiteral("more than %1 entries").arg(m_limits.maxResponses));
                if (href.isEmpty())
                    continue;
                Response one = m_response;
                one.href = href;
                m_result.responses.append(std::move(one));
            }
            break;
        default:
            break;
        }
        // Text around a child element (mixed content) is not kept.
        return std::nullopt;
    }

    QXmlStreamReader m_reader;
    const Limits& m_limits;
    QList<Where> m_stack;
    QString m_text;
    Multistatus m_result;
    Response m_response;
    // Held apart from m_response, whose href is filled in only on the copies made when the
    // response ends.
    QStringList m_hrefs;
    Props m_props;
    bool m_sawRoot = false;
};

} // namespace

QByteArray currentUserPrincipal()
{
    return propfind({{Dav, "current-user-principal"},
                     {Dav, "resourcetype"},
                     {Dav, "displayname"},
                     {CardDav, "addressbook-description"}});
}

QByteArray addressBookHomeSet()
{
    return propfind({{CardDav, "addressbook-home-set"}});
}

QByteArray collections()
{
    return propfind({{Dav, "resourcetype"},
                     {Dav, "displayname"},
                     {CardDav, "addressbook-description"},
                     {Dav, "sync-token"},
                     {Dav, "getetag"}});
}

QByteArray memberEtags()
{
    return propfind({{Dav, "resourcetype"}, {Dav, "getcontenttype"}, {Dav, "getetag"}});
}

QByteArray bookSyncToken()
{
    return propfind({{Dav, "resourcetype"}, {Dav, "sync-token"}});
}

// The token goes back as the text it was read as: end() stored it as UTF-8 and it is decoded from
// UTF-8 here. The answer brings ETags but no cards; multiget() is what asks for address-data.
QByteArray syncCollection(const QByteArray& token)
{
    Body body;
    body.open(Dav, "sync-collection");
    body.text(Dav, "sync-token", QString::fromUtf8(token));
    body.text(Dav, "sync-level", QStringLiteral("1"));
    body.prop({{Dav, "getetag"}});
    body.close();
    return body.done();
}

QByteArray multiget(const QStringList& hrefs)
{
    Body body;
    body.open(CardDav, "addressbook-multiget");
    body.prop({{Dav, "getetag"}, {CardDav, "address-data"}});
    for (const QString& href : hrefs)
        body.text(Dav, "href", href);
    body.close();
    return body.done();
}

// The size is checked before the parser sees a byte. The message divides down to whole megabytes:
// the default of 33554432 reads "more than 32 MB".
Result<Multistatus, DavFailure> parse(QByteArrayView body, const Limits& limits)
{
    if (body.size() > limits.maxBody)
        return tooLarge(
            QStringLiteral("more than %1 MB").arg(limits.maxBody / (qsizetype(1024) * 1024)));
    Parser parser(body, limits);
    return parser.run();
}

// Matches at fixed depths only: error must be the root and valid-sync-token its direct child. The
// answer is given at that start element without reading on, so only a fault before it, such as
// broken XML or a DTD, gives false.
bool refusesSyncToken(QByteArrayView body, const Limits& limits)
{
    if (body.size() > limits.maxBody)
        return false;
    QXmlStreamReader reader(QByteArray::fromRawData(body.data(), body.size()));
    int depth = 0;
    bool inError = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (refusedToken(reader, depth, limits))
            return false;
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 1)
                inError = is(reader, Dav, QLatin1String("error"));
            else if (depth == 2 && inError && is(reader, Dav, QLatin1String("valid-sync-token")))
                return true;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return false;
}

// In the example the first space is at index 8 and the three characters after it give 404. A line
// without a space, or with "20" or "abc" after it, gives 0.
int statusCode(QStringView line)
{
    // "HTTP/1.1 404 Not Found"
    const QStringView trimmed = line.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    if (space < 0)
        return 0;
    // Trimming leaves no space at the end, so a character always follows the one found and
    // sliced() stays in range.
    const QStringView code = trimmed.sliced(space + 1).left(3);
    bool ok = false;
    const int value = code.toInt(&ok);
    return ok && value >= 100 && value <= 999 ? value : 0;
}

} // namespace DavXml
