/*
 * Checks the DavXml functions that parse a multistatus reply, build request bodies and recognise a
 * refused sync token, without any network. Most of the tests are tables: a slot ending in _data
 * fills rows, and the slot of the same name runs once for each of them. Parsed responses are
 * flattened by describe() into one line of text apiece, so a row can state its expected result as
 * a list of strings. Request bodies are read back with QXmlStreamReader instead of being compared
 * byte for byte, so a change of prefix or spacing passes while a change of element, namespace or
 * order fails.
 */
#include "books/DavXml.h"

#include <QTest>
#include <QXmlStreamReader>

namespace {

using Kind = DavFailure::Kind;

// One response as a line: href, status, kind, then the properties found.
QString describe(const DavXml::Response& r)
{
    // The href is put in even when it is empty, so the first field of a line is always the href
    // and a response without properties still gives a line.
    QStringList parts{r.href};
    // Zero stands for a response without a status of its own. A status inside a propstat is not
    // shown here: the rows whose propstat says 200 expect no number, while a removed member is
    // expected as "href | 404".
    if (r.status)
        parts << QString::number(r.status);
    // An address book is normally a collection too, and "book" wins. A row that expects "book"
    // therefore says nothing about isCollection.
    if (r.isAddressBook)
        parts << QStringLiteral("book");
    else if (r.isCollection)
        parts << QStringLiteral("collection");
    // Empty fields are left out here and below, so a property that is missing and one that was
    // sent empty look the same in a line.
    if (!r.displayName.isEmpty())
        parts << QStringLiteral("name=") + r.displayName;
    if (!r.description.isEmpty())
        parts << QStringLiteral("description=") + r.description;
    if (!r.contentType.isEmpty())
        parts << QStringLiteral("type=") + r.contentType;
    if (!r.etag.isEmpty())
        parts << QStringLiteral("etag=") + QString::fromUtf8(r.etag);
    if (!r.syncToken.isEmpty())
        parts << QStringLiteral("token=") + QString::fromUtf8(r.syncToken);
    if (!r.principal.isEmpty())
        parts << QStringLiteral("principal=") + r.principal;
    if (!r.homes.isEmpty())
        parts << QStringLiteral("homes=") + r.homes.join(u',');
    // simplified() trims the card and turns each run of whitespace, CR LF included, into one
    // space, which then becomes an underscore. "FN:Jane Doe\r\nTEL" reads as "FN:Jane_Doe_TEL", so
    // these rows do not check which line endings a card keeps.
    if (!r.addressData.isEmpty())
        parts << QStringLiteral("card=") +
                     QString::fromUtf8(r.addressData).simplified().replace(u' ', u'_');
    return parts.join(QStringLiteral(" | "));
}

// Joins copies of part into one array; zero times gives an empty one. The space is reserved up
// front so that the large rows do not regrow the buffer: 100000 copies of the 8 bytes of
// "<d:prop>" take 800000 bytes in one allocation.
QByteArray repeated(const QByteArray& part, int times)
{
    QByteArray all;
    all.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        all += part;
    return all;
}

// Binds the prefix d to DAV:, so the fragments placed between Open and Close can use d: without
// declaring it. Any other prefix has to be declared in the fragment itself.
const QByteArray Open = R"(<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">)";
const QByteArray Close = "</d:multistatus>";

} // namespace

// QTest finds the private slots through the meta-object and pairs a test with its table by name
// alone, so the two must be renamed together. hrefsAndTokensAreEscapedInBodies() has no table and
// runs once.
class TestDavXml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatServersSend_data();
    void readsWhatServersSend();
    void refusesHostileDocuments_data();
    void refusesHostileDocuments();
    void requestBodiesAskForWhatTheClientReads_data();
    void requestBodiesAskForWhatTheClientReads();
    void hrefsAndTokensAreEscapedInBodies();
    void tellsARefusedSyncToken_data();
    void tellsARefusedSyncToken();
};

void TestDavXml::readsWhatServersSend_data()
{
    // QFETCH looks a column up by the name of the variable it declares, and its type must match
    // too, so a change here has to be repeated in readsWhatServersSend(). The responses are
    // expected in document order, and syncToken is the one at the top level of the multistatus.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("responses");
    QTest::addColumn<QByteArray>("syncToken");

    // Sabre, as Nextcloud runs it: its own namespaces beside DAV's, and a
    // propstat of 404 for each property it lacks.
    QTest::newRow("nextcloud principal")
        << QByteArray(R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:s="http://sabredav.org/ns" xmlns:card="urn:ietf:params:xml:ns:carddav" xmlns:oc="http://owncloud.org/ns" xmlns:nc="http://nextcloud.org/ns">
 <d:response>
  <d:href>/remote.php/dav/</d:href>
  <d:propstat>
   <d:prop>
    <d:current-user-principal><d:href>/remote.php/dav/principals/users/ann/</d:href></d:current-user-principal>
    <d:resourcetype><d:collection/></d:resourcetype>
   </d:prop>
   <d:status>HTTP/1.1 200 OK</d:status>
  </d:propstat>
  <d:propstat>
   <d:prop><d:displayname/><card:addressbook-description/></d:prop>
   <d:status>HTTP/1.1 404 Not Found</d:status>
  </d:propstat>
 </d:response>
</d:multistatus>)")
        << QStringList{"/remote.php/dav/ | collection | "
                       "principal=/remote.php/dav/principals/users/ann/"}
        << QByteArray();
    // Tells the two places of a sync token apart: the one inside the propstat of contents belongs
    // to that response and shows up as "token=", while the column for the whole document stays
    // empty. The first response is a plain collection, the home itself, and must not be taken for
    // a book.
    QTest::newRow("nextcloud home")
        << QByteArray(R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:s="http://sabredav.org/ns" xmlns:card="urn:ietf:params:xml:ns:carddav">
 <d:response><d:href>/remote.php/dav/addressbooks/users/ann/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
  <d:propstat><d:prop><d:displayname/><d:sync-token/><d:getetag/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
 </d:response>
 <d:response><d:href>/remote.php/dav/addressbooks/users/ann/contacts/</d:href>
  <d:propstat><d:prop>
   <d:resourcetype><d:collection/><card:addressbook/></d:resourcetype>
   <d:displayname>Contacts</d:displayname>
   <d:sync-token>http://sabre.io/ns/sync/12</d:sync-token>
  </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
  <d:propstat><d:prop><card:addressbook-description/><d:getetag/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
 </d:response>
 <d:response><d:href>/remote.php/dav/addressbooks/users/ann/z-app-generated--contactsinteraction--recent/</d:href>
  <d:propstat><d:prop>
   <d:resourcetype><d:collection/><card:addressbook/></d:resourcetype>
   <d:displayname>Recently contacted</d:displayname>
   <card:addressbook-description>Contacts you wrote to</card:addressbook-description>
  </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
 </d:response>
</d:multistatus>)")
        << QStringList{"/remote.php/dav/addressbooks/users/ann/ | collection",
                       "/remote.php/dav/addressbooks/users/ann/contacts/ | book | name=Contacts | "
                       "token=http://sabre.io/ns/sync/12",
                       "/remote.php/dav/addressbooks/users/ann/"
                       "z-app-generated--contactsinteraction--recent/ | book | name=Recently "
                       "contacted | description=Contacts you wrote to"}
        << QByteArray();
    // A sync: changed members with their ETags, a removed one with a status
    // of its own, and the new token at the top level.
    QTest::newRow("nextcloud sync-collection")
        << QByteArray(R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:s="http://sabredav.org/ns" xmlns:card="urn:ietf:params:xml:ns:carddav">
 <d:response><d:href>/remote.php/dav/addressbooks/users/ann/contacts/jane.vcf</d:href>
  <d:propstat><d:prop><d:getetag>&quot;5e1f0c&quot;</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
 </d:response>
 <d:response><d:href>/remote.php/dav/addressbooks/users/ann/contacts/old%20friend.vcf</d:href>
  <d:status>HTTP/1.1 404 Not Found</d:status>
 </d:response>
 <d:sync-token>http://sabre.io/ns/sync/14</d:sync-token>
</d:multistatus>)")
        << QStringList{"/remote.php/dav/addressbooks/users/ann/contacts/jane.vcf | "
                       "etag=\"5e1f0c\"",
                       "/remote.php/dav/addressbooks/users/ann/contacts/old%20friend.vcf | 404"}
        << QByteArray("http://sabre.io/ns/sync/14");
    // iCloud: DAV as the default namespace, absolute hrefs to another host.
    QTest::newRow("icloud home set")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<multistatus xmlns="DAV:"><response><href>/1234567890/principal/</href><propstat><prop><addressbook-home-set xmlns="urn:ietf:params:xml:ns:carddav"><href xmlns="DAV:">https://p42-contacts.icloud.com:443/1234567890/carddavhome/</href></addressbook-home-set></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)")
        << QStringList{"/1234567890/principal/ | "
                       "homes=https://p42-contacts.icloud.com:443/1234567890/carddavhome/"}
        << QByteArray();
    // The carriage returns are written as &#13; because an XML parser turns literal line breaks
    // into plain line feeds. address-data changes the default namespace for itself only, so the
    // status after it is in DAV: again. The second response has no propstat at all, just its own
    // 404.
    QTest::newRow("icloud multiget")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<multistatus xmlns="DAV:"><response><href>/1234567890/carddavhome/card/A1B2.vcf</href><propstat><prop><getetag>"C=12@U=abc"</getetag><address-data xmlns="urn:ietf:params:xml:ns:carddav">BEGIN:VCARD&#13;
VERSION:3.0&#13;
FN:Jane Doe&#13;
TEL;type=CELL:+1 212 555 0142&#13;
END:VCARD&#13;
</address-data></prop><status>HTTP/1.1 200 OK</status></propstat></response><response><href>/1234567890/carddavhome/card/GONE.vcf</href><status>HTTP/1.1 404 Not Found</status></response></multistatus>)")
        << QStringList{"/1234567890/carddavhome/card/A1B2.vcf | etag=\"C=12@U=abc\" | "
                       "card=BEGIN:VCARD_VERSION:3.0_FN:Jane_Doe_TEL;type=CELL:+1_212_555_0142_"
                       "END:VCARD",
                       "/1234567890/carddavhome/card/GONE.vcf | 404"}
        << QByteArray();
    // Radicale: ElementTree's prefixes, a content type with its charset.
    QTest::newRow("radicale listing")
        << QByteArray(R"(<?xml version='1.0' encoding='utf-8'?>
<multistatus xmlns="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><response><href>/ann/friends/</href><propstat><prop><resourcetype><CR:addressbook /><collection /></resourcetype><getetag>"8d5f3"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat><propstat><prop><getcontenttype /></prop><status>HTTP/1.1 404 Not Found</status></propstat></response><response><href>/ann/friends/jane.vcf</href><propstat><prop><resourcetype /><getcontenttype>text/vcard;charset=utf-8</getcontenttype><getetag>"a0b1"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)")
        << QStringList{"/ann/friends/ | book | etag=\"8d5f3\"",
                       "/ann/friends/jane.vcf | type=text/vcard;charset=utf-8 | etag=\"a0b1\""}
        << QByteArray();
    // A card sent as CDATA, with an absolute href.
    QTest::newRow("card in cdata")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:response><D:href>https://carddav.example.com/dav/addressbooks/user/ann%40example.com/Default/0a1b.vcf</D:href><D:propstat><D:prop><D:getetag>"1700000000"</D:getetag><C:address-data><![CDATA[BEGIN:VCARD
VERSION:4.0
FN:Ann <&> Co
END:VCARD
]]></C:address-data></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>)")
        << QStringList{"https://carddav.example.com/dav/addressbooks/user/ann%40example.com/"
                       "Default/0a1b.vcf | etag=\"1700000000\" | "
                       "card=BEGIN:VCARD_VERSION:4.0_FN:Ann_<&>_Co_END:VCARD"}
        << QByteArray();
    // RFC 4918: several hrefs that share one status.
    QTest::newRow("several hrefs, one status")
        << Open +
               "<d:response><d:href>/b/1.vcf</d:href><d:href>/b/2.vcf</d:href>"
               "<d:status>HTTP/1.1 404 Not Found</d:status></d:response>" +
               Close
        << QStringList{"/b/1.vcf | 404", "/b/2.vcf | 404"} << QByteArray();
    // Elements of other namespaces and unknown ones are stepped over,
    // whatever they hold.
    QTest::newRow("unknown elements")
        << Open +
               "<x:extra xmlns:x=\"urn:x\"><d:response><d:href>/no/</d:href></d:response>"
               "</x:extra><d:response><d:href>/b/</d:href><d:propstat><d:prop>"
               "<x:displayname xmlns:x=\"urn:x\">Not this</x:displayname>"
               "<d:displayname>Friends</d:displayname><d:resourcetype><d:collection/>"
               "<x:addressbook xmlns:x=\"urn:x\"/></d:resourcetype></d:prop>"
               "</d:propstat></d:response>" +
               Close
        << QStringList{"/b/ | collection | name=Friends"} << QByteArray();
    // A multistatus with nothing in it is a valid answer with no responses, unlike a body of zero
    // bytes, which refusesHostileDocuments_data() expects to be refused.
    QTest::newRow("empty multistatus") << Open + Close << QStringList() << QByteArray();
}

void TestDavXml::readsWhatServersSend()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, responses);
    QFETCH(QByteArray, syncToken);
    const Result<DavXml::Multistatus, DavFailure> read = DavXml::parse(document);
    // The message may be evaluated even when the check passes, so error() is asked for only if the
    // parse failed. A failed check returns from the test, which keeps value() below from being
    // called on a failure.
    QVERIFY2(read, qPrintable(read ? QString() : read.error().message));
    QStringList described;
    for (const DavXml::Response& response : read.value().responses)
        described << describe(response);
    // Comparing whole lists makes the number and the order of the responses count, not just their
    // contents.
    QCOMPARE(described, responses);
    QCOMPARE(read.value().syncToken, syncToken);
}

void TestDavXml::refusesHostileDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    // The kind is carried as an int and compared as one. The rows expect Protocol where the input
    // is not a well-formed multistatus in DAV: free of a DTD, and TooLarge where it is well formed
    // but exceeds a bound on count or size.
    QTest::addColumn<int>("kind");

    const QByteArray response = "<d:response><d:href>/b/x.vcf</d:href></d:response>";
    QTest::newRow("a dtd") << "<?xml version=\"1.0\"?><!DOCTYPE d:multistatus>" + Open + Close
                           << int(Kind::Protocol);
    QTest::newRow("an external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e SYSTEM "
                      "\"file:///etc/passwd\">]>") +
               Open + "<d:response><d:href>&e;</d:href></d:response>" + Close
        << int(Kind::Protocol);
    // Each entity holds ten references to the one before: l1 is ten times "ha", l2 a hundred
    // times, and l9 a thousand million times. Expanding &l9; would give 2000000000 bytes from a
    // document of less than a kilobyte.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" +
                  repeated("&l" + QByteArray::number(i - 1) + ";", 10) + "\">";
    laughs += "]>" + Open + "<d:response><d:href>&l9;</d:href></d:response>" + Close;
    QTest::newRow("billion laughs") << laughs << int(Kind::Protocol);
    // XML itself predefines only amp, lt, gt, quot and apos. &nbsp; comes from HTML and has no
    // meaning here without a declaration.
    QTest::newRow("an undeclared entity")
        << Open + "<d:response><d:href>&nbsp;</d:href></d:response>" + Close << int(Kind::Protocol);
    // Code that called itself once for each level would go 100000 calls deep on this input.
    QTest::newRow("deep nesting") << Open + "<d:response>" + repeated("<d:prop>", 100000) + Close
                                  << int(Kind::Protocol);
    // At 50 bytes a response this makes about 10 million bytes, less than a third of the body in
    // the 33 MiB row below, so the sheer number of responses is what stands out.
    QTest::newRow("200000 responses")
        << Open + repeated(response, 200000) + Close << int(Kind::TooLarge);
    // Hrefs that share a response become an entry each, as the row "several hrefs, one status"
    // shows. Counting response elements alone would therefore not limit the size of the result.
    QTest::newRow("200000 hrefs in one response")
        << Open + "<d:response>" + repeated("<d:href>/b/x</d:href>", 200000) + "</d:response>" +
               Close
        << int(Kind::TooLarge);
    // One href of 100001 characters in an otherwise ordinary document, so the length of a single
    // field has to be bounded as well.
    QTest::newRow("a huge href") << Open + "<d:response><d:href>/" + QByteArray(100000, 'a') +
                                        "</d:href></d:response>" + Close
                                 << int(Kind::TooLarge);
    // The card is a little over 2 MiB while the document stays far below the 33 MiB row, so a card
    // needs a lower limit than the whole body.
    QTest::newRow("a huge card")
        << Open +
               "<d:response><d:href>/b/x.vcf</d:href><d:propstat><d:prop>"
               "<c:address-data xmlns:c=\"urn:ietf:params:xml:ns:carddav\">BEGIN:VCARD\n" +
               QByteArray(qsizetype(2) * 1024 * 1024, 'x') +
               "</c:address-data></d:prop></d:propstat>" + "</d:response>" + Close
        << int(Kind::TooLarge);
    // The 33 MiB are spaces inside an XML comment, which yields no response, href or card. Limits
    // on those would not notice it; only the length of the input does.
    QTest::newRow("a body past the bound")
        << Open + "<!--" + QByteArray(qsizetype(33) * 1024 * 1024, ' ') + "-->" + Close
        << int(Kind::TooLarge);
    // A sign-in page can arrive in place of a DAV answer. It must come back as an error and not as
    // an empty list, which a caller could take for a server without contacts.
    QTest::newRow("another root") << QByteArray("<html><body>Sign in</body></html>")
                                  << int(Kind::Protocol);
    // The local names are all right here, but without xmlns they are not DAV's. Matching on names
    // alone would accept this document.
    QTest::newRow("multistatus of no namespace")
        << QByteArray("<multistatus><response><href>/b/</href></response></multistatus>")
        << int(Kind::Protocol);
    // The input ends in the middle of an href, and the parse must fail instead of returning the
    // part it has read.
    QTest::newRow("truncated") << Open + "<d:response><d:href>/b/x.v" << int(Kind::Protocol);
    QTest::newRow("empty") << QByteArray() << int(Kind::Protocol);
    // The length is passed because the data ends in two NUL bytes; without it the array would stop
    // at the first of them and hold 8 bytes instead of 10.
    QTest::newRow("no xml") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << int(Kind::Protocol);
}

// Each is refused as a whole, before anything is expanded or kept past its
// bound, and says which kind of refusal it is.
void TestDavXml::refusesHostileDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(int, kind);
    const Result<DavXml::Multistatus, DavFailure> read = DavXml::parse(document);
    // This comes first because a failed check leaves the test, so error() below is reached only
    // when there is one.
    QVERIFY(!read);
    QCOMPARE(int(read.error().kind), kind);
    // Only the presence of a message is checked, so its wording can change freely.
    QVERIFY(!read.error().message.isEmpty());
}

void TestDavXml::requestBodiesAskForWhatTheClientReads_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("root");
    // Lists the elements below the root in document order, so moving a property within a request
    // body means changing its row too.
    QTest::addColumn<QStringList>("elements");

    // Names are written as {namespace}name, the form the test builds from the reader, so they do
    // not depend on the prefixes a body uses.
    const QString dav = QStringLiteral("{DAV:}");
    const QString card = QStringLiteral("{urn:ietf:params:xml:ns:carddav}");
    QTest::newRow("principal") << DavXml::currentUserPrincipal() << dav + "propfind"
                               << QStringList{dav + "prop", dav + "current-user-principal",
                                              dav + "resourcetype", dav + "displayname",
                                              card + "addressbook-description"};
    QTest::newRow("home set") << DavXml::addressBookHomeSet() << dav + "propfind"
                              << QStringList{dav + "prop", card + "addressbook-home-set"};
    QTest::newRow("collections") << DavXml::collections() << dav + "propfind"
                                 << QStringList{
                                        dav + "prop",        dav + "resourcetype",
                                        dav + "displayname", card + "addressbook-description",
                                        dav + "sync-token",  dav + "getetag"};
    QTest::newRow("member etags") << DavXml::memberEtags() << dav + "propfind"
                                  << QStringList{dav + "prop", dav + "resourcetype",
                                                 dav + "getcontenttype", dav + "getetag"};
    QTest::newRow("sync-collection")
        << DavXml::syncCollection("http://sabre.io/ns/sync/12") << dav + "sync-collection"
        << QStringList{dav + "sync-token=http://sabre.io/ns/sync/12", dav + "sync-level=1",
                       dav + "prop", dav + "getetag"};
    // With an empty token the sync-token element must still be there, only without text, which is
    // why this row has no "=" after its name. Leaving the element out would fail the comparison.
    QTest::newRow("first sync-collection")
        << DavXml::syncCollection({}) << dav + "sync-collection"
        << QStringList{dav + "sync-token", dav + "sync-level=1", dav + "prop", dav + "getetag"};
    // The hrefs follow the prop element, in the order they were passed in.
    QTest::newRow("multiget") << DavXml::multiget({"/b/1.vcf", "/b/2.vcf"})
                              << card + "addressbook-multiget"
                              << QStringList{dav + "prop", dav + "getetag", card + "address-data",
                                             dav + "href=/b/1.vcf", dav + "href=/b/2.vcf"};
}

void TestDavXml::requestBodiesAskForWhatTheClientReads()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, root);
    QFETCH(QStringList, elements);
    QXmlStreamReader reader(body);
    QStringList seen;
    QString top;
    while (!reader.atEnd()) {
        // On malformed input readNext() returns Invalid and atEnd() turns true, so the loop ends
        // there and the error is left for the check after it.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        QString name = u'{' + reader.namespaceUri() + u'}' + reader.name();
        // The first start element is the root and is compared separately. A name begins with a
        // brace and so is never empty, which means top is set exactly once.
        if (top.isEmpty()) {
            top = name;
            continue;
        }
        // Only elements that hold plain text may be read this way: readElementText() runs on to
        // the end tag and raises an error if it meets a child, as it would on prop.
        // <d:sync-level>1</d:sync-level> in DAV: becomes "{DAV:}sync-level=1".
        if (reader.name() == u"sync-token" || reader.name() == u"sync-level" ||
            reader.name() == u"href") {
            const QString text = reader.readElementText();
            if (!text.isEmpty())
                name += u'=' + text;
        }
        seen << name;
    }
    // Checked before the comparisons, since a body that breaks off leaves a short list and the
    // parser's message explains more than the difference would.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(top, root);
    QCOMPARE(seen, elements);
}

// Sends awkward values through the builders and a real XML reader and expects them back unchanged.
// How they are escaped is left open: &quot; and a bare quote in text would both pass.
void TestDavXml::hrefsAndTokensAreEscapedInBodies()
{
    // A raw & or < would make the body malformed or start a new element, and escaping twice would
    // bring back "&amp;" in place of "&". Either way the test fails.
    const QString href = QStringLiteral("/b/a&b<c>\"d\".vcf");
    QXmlStreamReader multiget(DavXml::multiget({href}));
    QString read;
    while (!multiget.atEnd()) {
        if (multiget.readNext() == QXmlStreamReader::StartElement && multiget.name() == u"href")
            read = multiget.readElementText();
    }
    QVERIFY(!multiget.hasError());
    QCOMPARE(read, href);

    const QByteArray token = "urn:x?a=1&b=<2>";
    QXmlStreamReader sync(DavXml::syncCollection(token));
    // read still holds the href from above. If no sync-token element turned up, the comparison at
    // the end would see that href and fail.
    while (!sync.atEnd()) {
        if (sync.readNext() == QXmlStreamReader::StartElement && sync.name() == u"sync-token")
            read = sync.readElementText();
    }
    QVERIFY(!sync.hasError());
    QCOMPARE(read.toUtf8(), token);
}

void TestDavXml::tellsARefusedSyncToken_data()
{
    QTest::addColumn<QByteArray>("body");
    // The answer is a plain bool, so a body that cannot be read as a DAV error is expected to give
    // false and not a failure of its own.
    QTest::addColumn<bool>("refused");
    // Nextcloud's and Baikal's server, Sabre, answers a token it does not
    // know with its InvalidSyncToken: a Forbidden (403) whose error holds
    // <d:valid-sync-token/> (lib/DAV/Exception/InvalidSyncToken.php).
    QTest::newRow("sabre") << QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<d:error xmlns:d="DAV:" xmlns:s="http://sabredav.org/ns">
  <d:valid-sync-token/>
  <s:exception>Sabre\DAV\Exception\InvalidSyncToken</s:exception>
  <s:message>Invalid or unknown sync token</s:message>
</d:error>)") << true;
    // The same condition with DAV: as the default namespace instead of a prefix, so the match has
    // to go by namespace and local name.
    QTest::newRow("radicale")
        << QByteArray(
               R"(<?xml version='1.0' encoding='utf-8'?><error xmlns="DAV:"><valid-sync-token /></error>)")
        << true;
    // A proper DAV error about something else must not pass for a refused token.
    QTest::newRow("another precondition")
        << QByteArray(R"(<d:error xmlns:d="DAV:"><d:number-of-matches-within-limits/></d:error>)")
        << false;
    // The element counts only as a direct child of the root error, not further down.
    QTest::newRow("the name deeper down")
        << QByteArray(R"(<d:error xmlns:d="DAV:"><d:x><d:valid-sync-token/></d:x></d:error>)")
        << false;
    // The condition is in its proper place here, so the DOCTYPE alone has to turn the answer to
    // false.
    QTest::newRow("with a dtd")
        << QByteArray(R"(<!DOCTYPE e><d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>)")
        << false;
    // The name appears only as text in a page, so searching the bytes for it would give the wrong
    // answer.
    QTest::newRow("a page") << QByteArray("<html>valid-sync-token</html>") << false;
}

void TestDavXml::tellsARefusedSyncToken()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, refused);
    QCOMPARE(DavXml::refusesSyncToken(body), refused);
}

// Runs the tests under a QCoreApplication, so no display is needed. The class is declared in a
// source file, so the moc output has to be included after it for Q_OBJECT to link.
QTEST_GUILESS_MAIN(TestDavXml)
#include "tst_davxml.moc"
