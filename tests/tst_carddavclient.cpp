#include "books/CardDavClient.h"
#include "CardDavWaits.h"
#include "LoggedLines.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>
#include <optional>

namespace {

using Kind = DavFailure::Kind;
using Reply = ScriptedHttpServer::Reply;
using Manner = ScriptedHttpServer::Manner;

// The network, with a note of every request the client makes through it
// (where it went, and whether it carried a password), so that a test sees
// what was never sent.
class RecordingNetwork final : public QNetworkAccessManager
{
public:
    struct Sent
    {
        QUrl url;
        bool authorization = false;
    };
    QList<Sent> sent;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* data) override
    {
        sent.append({request.url(), request.hasRawHeader("Authorization")});
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

CardDavClient::Limits shortLimits()
{
    CardDavClient::Limits limits;
    limits.deadline = std::chrono::milliseconds(2500);
    limits.idle = std::chrono::milliseconds(600);
    limits.maxBody = qsizetype(64) * 1024;
    limits.maxCard = qsizetype(16) * 1024;
    limits.batch = 2;
    return limits;
}

using CardDavWaits::discover;
using CardDavWaits::failureOf;
using CardDavWaits::Patience;
using CardDavWaits::sync;

QStringList shown(const QList<AddressBookInfo>& books)
{
    QStringList lines;
    for (const AddressBookInfo& book : books)
        lines << book.url.toString(QUrl::FullyEncoded) + u" | " + book.displayName + u" | " +
                     book.description;
    return lines;
}

QStringList shown(const QList<BookCard>& cards)
{
    QStringList lines;
    for (const BookCard& card : cards)
        lines << card.href + u" | " + QString::fromUtf8(card.etag) + u" | " +
                     QString::fromUtf8(card.vcard).section(u'\n', 2, 2).trimmed();
    std::sort(lines.begin(), lines.end());
    return lines;
}

QStringList shown(const QHash<QString, QByteArray>& etags)
{
    QStringList lines;
    for (auto it = etags.cbegin(); it != etags.cend(); ++it)
        lines << it.key() + u" = " + QString::fromUtf8(it.value());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The hrefs a multiget asked for.
QStringList hrefsAsked(const QByteArray& body)
{
    QStringList hrefs;
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"href")
            hrefs << reader.readElementText();
    }
    return hrefs;
}

QByteArray authorizationOf(const QString& user, const QString& password)
{
    return "Basic " + (user + u':' + password).toUtf8().toBase64();
}

QByteArray response(const QByteArray& href, const QByteArray& props,
                    const QByteArray& status = "HTTP/1.1 200 OK")
{
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + props +
           "</d:prop><d:status>" + status + "</d:status></d:propstat></d:response>";
}

QByteArray gone(const QByteArray& href)
{
    return "<d:response><d:href>" + href +
           "</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
}

QByteArray multistatus(const QByteArray& responses, const QByteArray& token = {})
{
    QByteArray xml = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
                     "xmlns:card=\"urn:ietf:params:xml:ns:carddav\">" +
                     responses;
    if (!token.isEmpty())
        xml += "<d:sync-token>" + token + "</d:sync-token>";
    return xml + "</d:multistatus>";
}

QByteArray etag(const QByteArray& value)
{
    return "<d:getetag>&quot;" + value + "&quot;</d:getetag>";
}

QByteArray card(const QByteArray& name)
{
    return "<card:address-data>BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name +
           "\r\nTEL:+1 212 555 0100\r\nEND:VCARD\r\n</card:address-data>";
}

const QByteArray Book = "/dav/books/ann/friends/";

// The path of a card of the book, as the client names it.
QString cardPath(const char* name)
{
    return QString::fromLatin1(Book + name);
}

// A server's CardDAV tree: the well-known address, the root with the
// principal, the principal with the home (an absolute href, as iCloud
// writes it), the home with two books, a calendar and itself, and a book.
void scriptDiscovery(ScriptedHttpServer& server)
{
    const QByteArray home = server.url(QStringLiteral("/dav/books/ann/")).toEncoded();
    server.on("PROPFIND", "/.well-known/carddav", ScriptedHttpServer::redirect("/dav/"));
    server.on("PROPFIND", "/dav/",
              ScriptedHttpServer::multistatus(multistatus(
                  response("/dav/", "<d:current-user-principal><d:href>principals/ann/</d:href>"
                                    "</d:current-user-principal><d:resourcetype><d:collection/>"
                                    "</d:resourcetype>") +
                  response("/dav/", "<d:displayname/>", "HTTP/1.1 404 Not Found"))));
    server.on("PROPFIND", "/dav/principals/ann/",
              ScriptedHttpServer::multistatus(multistatus(
                  response("/dav/principals/ann/", "<card:addressbook-home-set><d:href>" + home +
                                                       "</d:href></card:addressbook-home-set>"))));
    server.on("PROPFIND", "/dav/books/ann/",
              ScriptedHttpServer::multistatus(multistatus(
                  response("/dav/books/ann/", "<d:resourcetype><d:collection/></d:resourcetype>") +
                  response(Book, "<d:resourcetype><d:collection/><card:addressbook/>"
                                 "</d:resourcetype><d:displayname>Friends</d:displayname>"
                                 "<card:addressbook-description>Close ones"
                                 "</card:addressbook-description>") +
                  response("/dav/books/ann/Work%20Team",
                           "<d:resourcetype><d:collection/><card:addressbook/></d:resourcetype>") +
                  response("/dav/books/ann/cal/",
                           "<d:resourcetype><d:collection/><c:calendar "
                           "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"/></d:resourcetype>"
                           "<d:displayname>Calendar</d:displayname>"))));
    server.on("PROPFIND", Book,
              ScriptedHttpServer::multistatus(multistatus(
                  response(Book, "<d:resourcetype><d:collection/><card:addressbook/>"
                                 "</d:resourcetype><d:displayname>Friends</d:displayname>"))));
}

} // namespace

class TestCardDavClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void discoversTheBooksOfEachRoute_data();
    void discoversTheBooksOfEachRoute();
    void refusesBeforeAnyConnection_data();
    void refusesBeforeAnyConnection();
    void refusesABookBeforeAnyConnection_data();
    void refusesABookBeforeAnyConnection();
    void endsEveryMisbehaviour_data();
    void endsEveryMisbehaviour();
    void saysWhyItCannotConnect_data();
    void saysWhyItCannotConnect();
    void refusesACertificateItCannotVerify();
    void sendsThePasswordOnlyWhereItMayGo_data();
    void sendsThePasswordOnlyWhereItMayGo();
    void syncsFromAToken();
    void takesTheWholeBookWhenTheTokenIsRefused_data();
    void takesTheWholeBookWhenTheTokenIsRefused();
    void firstSyncListsTheBookFromNoToken();
    void comparesEtagsWhereTheServerHasNoTokens();
    void syncFailuresSayWhy_data();
    void syncFailuresSayWhy();
    void cancelEndsEveryRequest();
    void logsRequestsWithoutSecrets();

private:
    QTemporaryDir m_folder;
    std::optional<TestCertificates> m_trusted;
    std::optional<TestCertificates> m_stranger;
};

void TestCardDavClient::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QString error;
    m_trusted = TestCertificates::make(m_folder.path(), QStringLiteral("trusted"), error);
    if (m_trusted)
        m_stranger = TestCertificates::make(m_folder.path(), QStringLiteral("stranger"), error);
    QVERIFY2(m_trusted && m_stranger, qPrintable(error));
    // The client's test hook: the test's own authority trusted beside the system's.
    qputenv("TARNIVEL_CA_CERTIFICATES", QFile::encodeName(m_trusted->authority));
}

void TestCardDavClient::discoversTheBooksOfEachRoute_data()
{
    QTest::addColumn<QString>("typed"); // PORT stands for the server's port
    QTest::addColumn<QStringList>("books");

    const QStringList both{"https://127.0.0.1:PORT/dav/books/ann/friends/ | Friends | Close ones",
                           "https://127.0.0.1:PORT/dav/books/ann/Work%20Team/ | Work Team | "};
    QTest::newRow("a full url") << "https://127.0.0.1:PORT/dav/" << both;
    QTest::newRow("the root's url") << "https://127.0.0.1:PORT/" << both;
    QTest::newRow("a bare host") << "127.0.0.1:PORT" << both;
    QTest::newRow("an e-mail address's domain") << "ann@127.0.0.1:PORT" << both;
    QTest::newRow("the url of a book")
        << "https://127.0.0.1:PORT/dav/books/ann/friends/"
        << QStringList{"https://127.0.0.1:PORT/dav/books/ann/friends/ | Friends | "};
}

void TestCardDavClient::discoversTheBooksOfEachRoute()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, books);
    ScriptedHttpServer server(m_trusted->serverConfiguration());
    QVERIFY(server.listening());
    scriptDiscovery(server);
    const QString port = QString::number(server.port());
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<QList<AddressBookInfo>> found =
        discover(client, QString(typed).replace(QLatin1String("PORT"), port));
    QVERIFY2(found, qPrintable(failureOf(found)));
    QCOMPARE(shown(found.value()), books.replaceInStrings(QLatin1String("PORT"), port));
    // Every request of the one origin carried the password, and asked with a depth.
    QVERIFY(!server.requests.isEmpty());
    for (const ScriptedHttpServer::Request& request : std::as_const(server.requests)) {
        QCOMPARE(request.method, QByteArray("PROPFIND"));
        QCOMPARE(request.headers.value("authorization"), authorizationOf("ann", "s3cret"));
        QVERIFY(request.headers.contains("depth"));
    }
}

void TestCardDavClient::refusesBeforeAnyConnection_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::newRow("http to a host elsewhere")
        << "http://carddav.example.invalid/dav/" << int(Kind::Insecure);
    QTest::newRow("http to a bare address") << "http://192.168.1.20/" << int(Kind::Insecure);
    QTest::newRow("a password in the url")
        << "https://ann:s3cret@carddav.example.invalid/dav/" << int(Kind::Insecure);
    QTest::newRow("google") << "https://www.google.com/carddav/v1/principals/ann@gmail.com/lists/"
                            << int(Kind::OAuthOnly);
    QTest::newRow("a gmail address") << "ann@gmail.com" << int(Kind::OAuthOnly);
    QTest::newRow("nothing") << "" << int(Kind::NotFound);
}

// No connection is made for what is refused by its address alone: the
// fake host's name is never even looked up.
void TestCardDavClient::refusesBeforeAnyConnection()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<QList<AddressBookInfo>> found = discover(client, typed);
    QVERIFY(!found);
    QCOMPARE(int(found.error().kind), kind);
    QVERIFY(!found.error().message.contains(u"s3cret"));
    QCOMPARE(network.sent.size(), 0);
}

void TestCardDavClient::refusesABookBeforeAnyConnection_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<int>("kind");
    QTest::newRow("http to a host elsewhere")
        << "http://carddav.example.invalid/dav/ann/friends/" << int(Kind::Insecure);
    QTest::newRow("a password in the url")
        << "https://ann:s3cret@carddav.example.invalid/dav/ann/friends/" << int(Kind::Insecure);
    QTest::newRow("no url") << "" << int(Kind::NotFound);
}

void TestCardDavClient::refusesABookBeforeAnyConnection()
{
    QFETCH(QString, book);
    QFETCH(int, kind);
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<BookChanges> changes = sync(client, QUrl(book), "token");
    QVERIFY(!changes);
    QCOMPARE(int(changes.error().kind), kind);
    QVERIFY(!changes.error().message.contains(u"s3cret"));
    QCOMPARE(network.sent.size(), 0);
}

void TestCardDavClient::endsEveryMisbehaviour_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location"); // OTHER stands for another server's port
    QTest::addColumn<int>("manner");
    QTest::addColumn<int>("kind");

    const int normal = int(Manner::Normal);
    const QByteArray some = multistatus(response("/dav/", "<d:displayname>x</d:displayname>"));
    QTest::newRow("never answers")
        << 207 << some << QByteArray() << int(Manner::NeverAnswer) << int(Kind::TimedOut);
    QTest::newRow("trickles a byte at a time")
        << 207 << some + QByteArray(4000, ' ') << QByteArray() << int(Manner::Trickle)
        << int(Kind::TimedOut);
    QTest::newRow("sends without end")
        << 207 << QByteArray() << QByteArray() << int(Manner::Endless) << int(Kind::TooLarge);
    QTest::newRow("sends too much") << 207 << multistatus(QByteArray(qsizetype(100) * 1024, ' '))
                                    << QByteArray() << normal << int(Kind::TooLarge);
    QTest::newRow("redirects in a loop")
        << 302 << QByteArray() << QByteArray("/dav/") << normal << int(Kind::Redirect);
    QTest::newRow("redirects to http elsewhere")
        << 301 << QByteArray() << QByteArray("http://carddav.example.invalid/dav/") << normal
        << int(Kind::Redirect);
    QTest::newRow("redirects to http on another port")
        << 307 << QByteArray() << QByteArray("http://127.0.0.1:OTHER/dav/") << normal
        << int(Kind::Redirect);
    QTest::newRow("redirects to an address with a password")
        << 308 << QByteArray() << QByteArray("https://eve:s3cret@127.0.0.1:OTHER/dav/") << normal
        << int(Kind::Redirect);
    QTest::newRow("answers broken xml")
        << 207 << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:re") << QByteArray() << normal
        << int(Kind::Protocol);
    QTest::newRow("answers with a dtd")
        << 207 << "<!DOCTYPE d:multistatus [<!ENTITY x \"y\">]>" + some << QByteArray() << normal
        << int(Kind::Protocol);
    QTest::newRow("answers a page") << 200 << QByteArray("<html><body>Welcome</body></html>")
                                    << QByteArray() << normal << int(Kind::Protocol);
    QTest::newRow("has no carddav there")
        << 404 << QByteArray() << QByteArray() << normal << int(Kind::NotFound);
    QTest::newRow("takes not the password")
        << 401 << QByteArray() << QByteArray() << normal << int(Kind::Unauthorized);
    QTest::newRow("fails") << 500 << QByteArray() << QByteArray() << normal
                           << int(Kind::Unreachable);
}

// Whatever the server does, the discovery ends within its bounds with the
// kind that says what went wrong, after as few requests as that takes.
void TestCardDavClient::endsEveryMisbehaviour()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    QFETCH(int, manner);
    QFETCH(int, kind);
    ScriptedHttpServer server;
    ScriptedHttpServer other;
    QVERIFY(server.listening() && other.listening());
    Reply reply{status, body, {}, Manner(manner), 100};
    if (!location.isEmpty())
        reply.headers.append(
            {"Location", location.replace("OTHER", QByteArray::number(other.port()))});
    server.on("PROPFIND", "/dav/", reply);
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<QList<AddressBookInfo>> found =
        discover(client, server.url(QStringLiteral("/dav/")).toString());
    QVERIFY(!found);
    QCOMPARE(int(found.error().kind), kind);
    QVERIFY(!found.error().message.contains(u"s3cret"));
    // Nothing went anywhere but to the first server.
    for (const RecordingNetwork::Sent& sent : std::as_const(network.sent))
        QCOMPARE(sent.url.port(), int(server.port()));
    QCOMPARE(other.connections, 0);
    if (kind == int(Kind::Redirect) && location == "/dav/")
        QCOMPARE(server.requests.size(), 1 + shortLimits().maxRedirects);
    else
        QCOMPARE(server.requests.size(), 1);
    // A body without end is given up long before it could fill memory.
    QVERIFY(server.bytesSent < qsizetype(64) * 1024 * 1024);
}

void TestCardDavClient::saysWhyItCannotConnect_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("kind");
    QTest::newRow("a name that does not exist")
        << "https://carddav.example.invalid/dav/" << int(Kind::UnknownHost);
    QTest::newRow("a port nothing listens on")
        << "http://127.0.0.1:PORT/dav/" << int(Kind::Unreachable);
}

void TestCardDavClient::saysWhyItCannotConnect()
{
    QFETCH(QString, url);
    QFETCH(int, kind);
    quint16 closed = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closed = probe.serverPort();
    }
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<QList<AddressBookInfo>> found =
        discover(client, url.replace(QLatin1String("PORT"), QString::number(closed)));
    QVERIFY(!found);
    QCOMPARE(int(found.error().kind), kind);
}

void TestCardDavClient::refusesACertificateItCannotVerify()
{
    ScriptedHttpServer server(m_stranger->serverConfiguration());
    QVERIFY(server.listening());
    scriptDiscovery(server);
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<QList<AddressBookInfo>> found =
        discover(client, server.url(QStringLiteral("/dav/")).toString());
    QVERIFY(!found);
    QCOMPARE(int(found.error().kind), int(Kind::Tls));
    QVERIFY2(found.error().message.contains(u"the certificate is not trusted"),
             qPrintable(found.error().message));
    QCOMPARE(server.requests.size(), 0);
}

void TestCardDavClient::sendsThePasswordOnlyWhereItMayGo_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("followed");
    QTest::newRow("a redirect to another host over https") << 0 << false;
    QTest::newRow("a principal on another host") << 1 << false;
    QTest::newRow("a redirect from http to https on the same host") << 2 << true;
}

// The first server takes the password; the second, reached by a redirect
// or a principal's href, gets it only where the rules let it go.
void TestCardDavClient::sendsThePasswordOnlyWhereItMayGo()
{
    QFETCH(int, route);
    QFETCH(bool, followed);
    std::optional<ScriptedHttpServer> plainOrTls;
    if (route == 2)
        plainOrTls.emplace();
    else
        plainOrTls.emplace(m_trusted->serverConfiguration());
    ScriptedHttpServer& first = *plainOrTls;
    ScriptedHttpServer second(m_trusted->serverConfiguration());
    QVERIFY(first.listening() && second.listening());
    const QString secondHost =
        route == 2 ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost");
    const QByteArray there = second.url(QStringLiteral("/dav/"), secondHost).toEncoded();
    if (route == 1)
        first.on("PROPFIND", "/dav/",
                 ScriptedHttpServer::multistatus(
                     multistatus(response("/dav/", "<d:current-user-principal><d:href>" + there +
                                                       "</d:href></d:current-user-principal>"))));
    else
        first.on("PROPFIND", "/dav/", ScriptedHttpServer::redirect(there, 307));
    second.on("PROPFIND", "/dav/", Reply{401, "No", {{"WWW-Authenticate", "Basic realm=\"x\""}}});
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<QList<AddressBookInfo>> found =
        discover(client, first.url(QStringLiteral("/dav/")).toString());
    QVERIFY(!found);
    QCOMPARE(int(found.error().kind), int(Kind::Unauthorized));
    QCOMPARE(first.requests.size(), 1);
    QCOMPARE(first.requests[0].headers.value("authorization"), authorizationOf("ann", "s3cret"));
    // One request to the second server, with the password or without it:
    // a 401 is not answered by a login of the network's own.
    QCOMPARE(second.requests.size(), 1);
    QCOMPARE(second.requests[0].headers.contains("authorization"), followed);
    for (const RecordingNetwork::Sent& sent : std::as_const(network.sent)) {
        if (sent.url.port() == second.port())
            QCOMPARE(sent.authorization, followed);
    }
}

void TestCardDavClient::syncsFromAToken()
{
    ScriptedHttpServer server;
    QVERIFY(server.listening());
    server.on("REPORT", Book,
              ScriptedHttpServer::multistatus(multistatus(
                  response(Book, etag("book")) + response(Book + "jane.vcf", etag("j2")) +
                      response(Book + "same.vcf", etag("s1")) +
                      response(Book + "new%20one.vcf", etag("n1")) + gone(Book + "bob.vcf") +
                      response(Book + "inner/", etag("x")) +
                      response("/dav/books/ann/other/stray.vcf", etag("z")) +
                      response("http://carddav.example.invalid" + Book + "far.vcf", etag("f")),
                  "tok-2")),
              "tok-1");
    server.on("REPORT", Book,
              ScriptedHttpServer::multistatus(
                  multistatus(response(Book + "jane.vcf", etag("j2") + card("Jane Doe")) +
                              response(Book + "new one.vcf", etag("n1") + card("New One")))),
              "addressbook-multiget");
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const QUrl book = server.url(QString::fromLatin1(Book));
    const DavResult<BookChanges> changes = sync(client, book, "tok-1",
                                                {{cardPath("jane.vcf"), "\"j1\""},
                                                 {cardPath("same.vcf"), "\"s1\""},
                                                 {cardPath("bob.vcf"), "\"b1\""}});
    QVERIFY2(changes, qPrintable(failureOf(changes)));
    const BookChanges& got = changes.value();
    QVERIFY(!got.complete);
    QCOMPARE(shown(got.changed),
             (QStringList{cardPath("jane.vcf") + " | \"j2\" | FN:Jane Doe",
                          cardPath("new%20one.vcf") + " | \"n1\" | FN:New One"}));
    QCOMPARE(got.removed, QStringList{cardPath("bob.vcf")});
    QCOMPARE(got.syncToken, QByteArray("tok-2"));
    QVERIFY(got.etags.isEmpty());
    // Only the cards that moved were asked for, in one batch.
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(server.requests[0].headers.value("depth"), QByteArray("0"));
    QCOMPARE(hrefsAsked(server.requests[1].body),
             (QStringList{cardPath("jane.vcf"), cardPath("new%20one.vcf")}));
}

void TestCardDavClient::takesTheWholeBookWhenTheTokenIsRefused_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const QByteArray invalid =
        R"(<?xml version="1.0"?><d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>)";
    QTest::newRow("403 naming the token") << 403 << invalid;
    QTest::newRow("409 naming the token") << 409 << invalid;
    QTest::newRow("400") << 400 << QByteArray("Bad token");
    QTest::newRow("412") << 412 << QByteArray();
}

void TestCardDavClient::takesTheWholeBookWhenTheTokenIsRefused()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    ScriptedHttpServer server;
    QVERIFY(server.listening());
    server.on("REPORT", Book, Reply{status, body, {{"Content-Type", "application/xml"}}},
              "tok-old");
    server.on(
        "REPORT", Book,
        ScriptedHttpServer::multistatus(multistatus(response(Book + "jane.vcf", etag("j2")) +
                                                        response(Book + "same.vcf", etag("s1")) +
                                                        response(Book + "new.vcf", etag("n1")),
                                                    "tok-9")),
        "sync-collection");
    server.on("REPORT", Book,
              ScriptedHttpServer::multistatus(
                  multistatus(response(Book + "jane.vcf", etag("j2") + card("Jane Doe")) +
                              response(Book + "new.vcf", etag("n1") + card("New One")))),
              "addressbook-multiget");
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<BookChanges> changes =
        sync(client, server.url(QString::fromLatin1(Book)), "tok-old",
             {{cardPath("jane.vcf"), "\"j1\""},
              {cardPath("same.vcf"), "\"s1\""},
              {cardPath("gone.vcf"), "\"g1\""}});
    QVERIFY2(changes, qPrintable(failureOf(changes)));
    const BookChanges& got = changes.value();
    QVERIFY(got.complete);
    QCOMPARE(shown(got.changed), (QStringList{cardPath("jane.vcf") + " | \"j2\" | FN:Jane Doe",
                                              cardPath("new.vcf") + " | \"n1\" | FN:New One"}));
    QCOMPARE(got.removed, QStringList{cardPath("gone.vcf")});
    QCOMPARE(shown(got.etags),
             (QStringList{cardPath("jane.vcf") + " = \"j2\"", cardPath("new.vcf") + " = \"n1\"",
                          cardPath("same.vcf") + " = \"s1\""}));
    QCOMPARE(got.syncToken, QByteArray("tok-9"));
}

void TestCardDavClient::firstSyncListsTheBookFromNoToken()
{
    ScriptedHttpServer server;
    QVERIFY(server.listening());
    server.on("PROPFIND", Book,
              ScriptedHttpServer::multistatus(multistatus(response(
                  Book, "<d:resourcetype><d:collection/><card:addressbook/></d:resourcetype>"
                        "<d:sync-token>tok-1</d:sync-token>"))));
    server.on("REPORT", Book,
              ScriptedHttpServer::multistatus(
                  multistatus(response(Book + "jane.vcf", etag("j1")), "tok-1")),
              "sync-collection");
    server.on("REPORT", Book,
              ScriptedHttpServer::multistatus(
                  multistatus(response(Book + "jane.vcf", etag("j1") + card("Jane Doe")))),
              "addressbook-multiget");
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<BookChanges> changes = sync(client, server.url(QString::fromLatin1(Book)), {});
    QVERIFY2(changes, qPrintable(failureOf(changes)));
    QVERIFY(changes.value().complete);
    QCOMPARE(shown(changes.value().changed),
             QStringList{cardPath("jane.vcf") + " | \"j1\" | FN:Jane Doe"});
    QCOMPARE(changes.value().syncToken, QByteArray("tok-1"));
    QCOMPARE(server.requests.size(), 3);
    QVERIFY(server.requests[1].body.contains("sync-collection"));
    QVERIFY(!server.requests[1].body.contains("tok-1"));
}

// Without tokens, the listing's ETags say which cards to fetch; the cards
// are fetched in batches, and one that is gone by then is not kept.
void TestCardDavClient::comparesEtagsWhereTheServerHasNoTokens()
{
    ScriptedHttpServer server;
    QVERIFY(server.listening());
    server.on(
        "PROPFIND", Book,
        ScriptedHttpServer::multistatus(multistatus(
            response(Book, "<d:resourcetype><d:collection/><card:addressbook/>"
                           "</d:resourcetype><d:getetag>\"book\"</d:getetag>") +
            response(Book + "a.vcf", "<d:resourcetype/><d:getcontenttype>text/vcard; charset=utf-8"
                                     "</d:getcontenttype>" +
                                         etag("a1")) +
            response(Book + "b.vcf", etag("b2")) + response(Book + "c.vcf", etag("c1")) +
            response(Book + "d.vcf",
                     "<d:getcontenttype>text/x-vcard</d:getcontenttype>" + etag("d1")) +
            response(Book + "e.ics",
                     "<d:getcontenttype>text/calendar</d:getcontenttype>" + etag("e1")) +
            response(Book + "f.vcf", etag("f1")) +
            response(Book + "inner/",
                     "<d:resourcetype><d:collection/></d:resourcetype>" + etag("i1")))),
        "getcontenttype");
    server.on("PROPFIND", Book,
              ScriptedHttpServer::multistatus(
                  multistatus(response(Book, "<d:resourcetype><d:collection/><card:addressbook/>"
                                             "</d:resourcetype>") +
                              response(Book, "<d:sync-token/>", "HTTP/1.1 404 Not Found"))),
              "sync-token");
    server.on("REPORT", Book,
              ScriptedHttpServer::multistatus(multistatus(
                  response(Book + "b.vcf", etag("b2") + card("B")) +
                  response(Book + "c.vcf", etag("c1") + card("C")) +
                  response(Book + "d.vcf", etag("d1") + card("D")) + gone(Book + "f.vcf"))),
              "addressbook-multiget");
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<BookChanges> changes = sync(client, server.url(QString::fromLatin1(Book)), {},
                                                {{cardPath("a.vcf"), "\"a1\""},
                                                 {cardPath("b.vcf"), "\"b1\""},
                                                 {cardPath("gone.vcf"), "\"g1\""}});
    QVERIFY2(changes, qPrintable(failureOf(changes)));
    const BookChanges& got = changes.value();
    QVERIFY(got.complete);
    QVERIFY(got.syncToken.isEmpty());
    QCOMPARE(shown(got.changed), (QStringList{cardPath("b.vcf") + " | \"b2\" | FN:B",
                                              cardPath("c.vcf") + " | \"c1\" | FN:C",
                                              cardPath("d.vcf") + " | \"d1\" | FN:D"}));
    QCOMPARE(got.removed, QStringList{cardPath("gone.vcf")});
    QCOMPARE(shown(got.etags),
             (QStringList{cardPath("a.vcf") + " = \"a1\"", cardPath("b.vcf") + " = \"b2\"",
                          cardPath("c.vcf") + " = \"c1\"", cardPath("d.vcf") + " = \"d1\""}));
    QStringList multigets;
    for (const ScriptedHttpServer::Request& request : std::as_const(server.requests)) {
        if (request.method == "REPORT")
            multigets << hrefsAsked(request.body).join(u',');
    }
    QCOMPARE(multigets, (QStringList{cardPath("b.vcf") + u',' + cardPath("c.vcf"),
                                     cardPath("d.vcf") + u',' + cardPath("f.vcf")}));
}

void TestCardDavClient::syncFailuresSayWhy_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("atMultiget"); // the answer to the cards' fetch, after a listing
    QTest::addColumn<int>("kind");
    QTest::newRow("403 without naming the token")
        << 403 << QByteArray("<d:error xmlns:d=\"DAV:\"><d:need-privileges/></d:error>") << false
        << int(Kind::Unauthorized);
    QTest::newRow("the book is gone") << 404 << QByteArray() << false << int(Kind::NotFound);
    QTest::newRow("the password is no longer taken")
        << 401 << QByteArray() << false << int(Kind::Unauthorized);
    QTest::newRow("a card too large")
        << 207
        << multistatus(
               response(Book + "big.vcf", etag("1") + card(QByteArray(qsizetype(32) * 1024, 'x'))))
        << true << int(Kind::TooLarge);
    QTest::newRow("broken cards") << 207
                                  << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response>")
                                  << true << int(Kind::Protocol);
}

void TestCardDavClient::syncFailuresSayWhy()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, atMultiget);
    QFETCH(int, kind);
    ScriptedHttpServer server;
    QVERIFY(server.listening());
    if (atMultiget)
        server.on("REPORT", Book,
                  ScriptedHttpServer::multistatus(
                      multistatus(response(Book + "big.vcf", etag("1")), "tok-2")),
                  "tok-1");
    server.on("REPORT", Book, Reply{status, body, {{"Content-Type", "application/xml"}}});
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    const DavResult<BookChanges> changes =
        sync(client, server.url(QString::fromLatin1(Book)), "tok-1");
    QVERIFY(!changes);
    QCOMPARE(int(changes.error().kind), kind);
}

void TestCardDavClient::cancelEndsEveryRequest()
{
    ScriptedHttpServer server;
    QVERIFY(server.listening());
    server.on("PROPFIND", "/dav/", Reply{207, {}, {}, Manner::NeverAnswer});
    server.on("REPORT", Book, Reply{207, {}, {}, Manner::NeverAnswer});
    RecordingNetwork network;
    CardDavClient::Limits limits = shortLimits();
    limits.deadline = std::chrono::milliseconds(60000);
    limits.idle = std::chrono::milliseconds(60000);
    CardDavClient client(network, limits);
    std::optional<DavResult<QList<AddressBookInfo>>> books;
    std::optional<DavResult<BookChanges>> changes;
    connect(&client, &CardDavClient::discovered, this,
            [&](const DavResult<QList<AddressBookInfo>>& got) { books.emplace(got); });
    connect(&client, &CardDavClient::synced, this,
            [&](const DavResult<BookChanges>& got) { changes.emplace(got); });
    client.discover({server.url(QStringLiteral("/dav/")).toString(), QStringLiteral("ann")},
                    QStringLiteral("s3cret"));
    client.sync(server.url(QString::fromLatin1(Book)), QStringLiteral("ann"),
                QStringLiteral("s3cret"), "tok-1", {});
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 2, Patience);
    client.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(books && changes, Patience);
    QVERIFY(!*books && !*changes);
    QCOMPARE(int(books->error().kind), int(Kind::Cancelled));
    QCOMPARE(int(changes->error().kind), int(Kind::Cancelled));
    disconnect(&client, nullptr, this, nullptr);
}

void TestCardDavClient::logsRequestsWithoutSecrets()
{
    ScriptedHttpServer server(m_trusted->serverConfiguration());
    QVERIFY(server.listening());
    scriptDiscovery(server);
    RecordingNetwork network;
    CardDavClient client(network, shortLimits());
    LoggedLines logged(QStringLiteral("tarnivel.books=true"));
    const DavResult<QList<AddressBookInfo>> found =
        discover(client, server.url(QStringLiteral("/dav/")).toString(), QStringLiteral("ann"),
                 QStringLiteral("pa55-w0rd"));
    QVERIFY2(found, qPrintable(failureOf(found)));
    const QString base = server.url(QStringLiteral("/dav/")).toString();
    QCOMPARE(logged.lines.size(), 3);
    QVERIFY2(logged.lines[0].startsWith(u"tarnivel.books: PROPFIND " + base + u": 207, "),
             qPrintable(logged.lines[0]));
    QVERIFY(
        logged.lines[0].contains(QRegularExpression(QStringLiteral(" [0-9]+ bytes, [0-9]+ ms$"))));
    const QString secret = QString::fromLatin1(authorizationOf("ann", "pa55-w0rd").mid(6));
    for (const QString& line : std::as_const(logged.lines)) {
        QVERIFY(!line.contains(u"pa55-w0rd"));
        QVERIFY(!line.contains(secret));
        QVERIFY(!line.contains(u"Authorization", Qt::CaseInsensitive));
    }
}

QTEST_GUILESS_MAIN(TestCardDavClient)
#include "tst_carddavclient.moc"
