/*
 * Runs the CardDAV client against two live Radicale servers, one over plain HTTP and one over
 * HTTPS, and checks the address books it discovers and the card changes it syncs. Setup starts
 * both servers on directories inside one temporary folder and puts the test's certificate
 * authority in the environment, which has to happen before a test constructs its client. Each test
 * that syncs fills a book of its own through the server helper, then reads it back through a fresh
 * client and compares plain strings made from the cards. A sync result carries a token and etags,
 * and the next sync gets these back to learn what changed since.
 */
#include "books/CardDavClient.h"
#include "CardDavWaits.h"
#include "import/VCardReader.h"
#include "Radicale.h"
#include "TestCertificates.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The client against a real CardDAV server, Debian's Radicale, over HTTP
// and over HTTPS with a certificate authority of the test's own.

namespace {

using CardDavWaits::discover;
using CardDavWaits::failureOf;
using CardDavWaits::sync;
using Kind = DavFailure::Kind;

// The name is written in both forms: "Doe", "Jane" gives N:Doe;Jane;;; and FN:Jane Doe. The tests
// expect "Doe, Jane", so they also pin that the reader builds the name from N and not from FN. The
// values go in unescaped, so they must hold no comma, semicolon or line break.
QByteArray vcard(const QByteArray& uid, const QByteArray& family, const QByteArray& given,
                 const QByteArray& number)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + family + ";" + given +
           ";;;\r\nFN:" + given + " " + family + "\r\nTEL;TYPE=CELL:" + number +
           "\r\nEND:VCARD\r\n";
}

// Each card as "path: name = number", read as the import reads a file.
QStringList read(const QList<BookCard>& cards)
{
    QStringList lines;
    for (const BookCard& card : cards) {
        const Result<QList<Contact>> contacts = VCardReader::read(card.vcard);
        // The size checks come before first(), which must not be called on an empty list. A card
        // that fails them still yields a line with its path, so the comparison in the test fails
        // and shows which card it was.
        if (!contacts || contacts.value().size() != 1 ||
            contacts.value().first().phones.size() != 1) {
            lines << card.href + QStringLiteral(": (unreadable)");
            continue;
        }
        const Contact& contact = contacts.value().first();
        lines << card.href + u": " + contact.name + u" = " + contact.phones.first().value;
    }
    // The server may list cards in any order, so sorting makes the result comparable with a fixed
    // list. The path leads each line and so decides the order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Takes its list by value, so it can sort a temporary such as the result of keys() and leaves a
// caller's list as it was.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestCardDavRadicale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the tests, and a skip or failure here keeps all of them from
    // running.
    void initTestCase();
    void findsTheBooksFromTheServersRoot();
    void syncsExactlyTheChangesSinceItsToken();
    void takesTheWholeBookForATokenTheServerForgot();
    void syncsOverHttpsWithTheTestsAuthority();
    void refusesACertificateFromAnUnknownAuthority();

private:
    // Declared before the servers and so destroyed after them, as both are started on directories
    // inside it.
    QTemporaryDir m_folder;
    std::optional<TestCertificates> m_certificates;
    Radicale m_plain;
    Radicale m_tls;
};

void TestCardDavRadicale::initTestCase()
{
    const QString missing = m_plain.missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_folder.isValid());
    QString error;
    // Made before the servers start, because the HTTPS one is handed these certificates.
    m_certificates = TestCertificates::make(m_folder.path(), QStringLiteral("radicale"), error);
    QVERIFY2(m_certificates, qPrintable(error));
    // The client's test hook: the test's own authority trusted beside the system's.
    qputenv("TARNIVEL_CA_CERTIFICATES", QFile::encodeName(m_certificates->authority));
    const QDir folder(m_folder.path());
    QVERIFY(folder.mkpath(QStringLiteral("plain")) && folder.mkpath(QStringLiteral("tls")));
    QVERIFY2(m_plain.start(folder.filePath(QStringLiteral("plain")), QStringLiteral("ann"),
                           QStringLiteral("s3cret"), error),
             qPrintable(error));
    QVERIFY2(m_tls.start(folder.filePath(QStringLiteral("tls")), QStringLiteral("ann"),
                         QStringLiteral("s3cret"), error, m_certificates),
             qPrintable(error));
}

// Radicale answers its root's well-known address with a redirect to the
// root, which names the user's principal, which is also its home.
void TestCardDavRadicale::findsTheBooksFromTheServersRoot()
{
    QVERIFY(m_plain.makeAddressBook(QStringLiteral("/ann/found/"), QStringLiteral("Found")));
    QNetworkAccessManager network;
    CardDavClient client(network);
    const DavResult<QList<AddressBookInfo>> books =
        discover(client, m_plain.url(QStringLiteral("/")).toString());
    QVERIFY2(books, qPrintable(failureOf(books)));
    const AddressBookInfo expected{m_plain.url(QStringLiteral("/ann/found/")),
                                   QStringLiteral("Found"), QString()};
    // Asks for containment, not equality, because other tests add books for the same user on this
    // server.
    QVERIFY(books.value().contains(expected));

    const DavResult<QList<AddressBookInfo>> wrong =
        discover(client, m_plain.url(QStringLiteral("/")).toString(), QStringLiteral("ann"),
                 QStringLiteral("wrong"));
    QVERIFY(!wrong);
    QCOMPARE(int(wrong.error().kind), int(Kind::Unauthorized));
}

void TestCardDavRadicale::syncsExactlyTheChangesSinceItsToken()
{
    const QString book = QStringLiteral("/ann/friends/");
    QVERIFY(m_plain.makeAddressBook(book, QStringLiteral("Friends")));
    QVERIFY(m_plain.putCard(book + u"jane.vcf", vcard("jane", "Doe", "Jane", "+1 212 555 0142")));
    QVERIFY(m_plain.putCard(book + u"bob.vcf", vcard("bob", "Roe", "Bob", "+1 212 555 0143")));
    QVERIFY(m_plain.putCard(book + u"carl.vcf", vcard("carl", "Poe", "Carl", "+1 212 555 0144")));
    QNetworkAccessManager network;
    CardDavClient client(network);

    const DavResult<BookChanges> first = sync(client, m_plain.url(book), {});
    QVERIFY2(first, qPrintable(failureOf(first)));
    QVERIFY(first.value().complete);
    QCOMPARE(read(first.value().changed),
             (QStringList{"/ann/friends/bob.vcf: Roe, Bob = +1 212 555 0143",
                          "/ann/friends/carl.vcf: Poe, Carl = +1 212 555 0144",
                          "/ann/friends/jane.vcf: Doe, Jane = +1 212 555 0142"}));
    QVERIFY(first.value().removed.isEmpty());
    QVERIFY(!first.value().syncToken.isEmpty());
    QCOMPARE(
        sorted(first.value().etags.keys()),
        (QStringList{"/ann/friends/bob.vcf", "/ann/friends/carl.vcf", "/ann/friends/jane.vcf"}));

    // One change of each sort: jane is overwritten at the same path, bob is deleted and dora is
    // new. Carl stays untouched and must appear in neither list of the next sync.
    QVERIFY(m_plain.putCard(book + u"jane.vcf", vcard("jane", "Doe", "Jane", "+1 212 555 0199")));
    QVERIFY(m_plain.deleteCard(book + u"bob.vcf"));
    QVERIFY(m_plain.putCard(book + u"dora.vcf", vcard("dora", "Loe", "Dora", "+1 212 555 0145")));

    const DavResult<BookChanges> second =
        sync(client, m_plain.url(book), first.value().syncToken, first.value().etags);
    QVERIFY2(second, qPrintable(failureOf(second)));
    // An incremental answer, unlike the first sync, which had no token and was complete. A caller
    // must not take cards absent from this one as deleted: carl is absent and still exists.
    QVERIFY(!second.value().complete);
    QCOMPARE(read(second.value().changed),
             (QStringList{"/ann/friends/dora.vcf: Loe, Dora = +1 212 555 0145",
                          "/ann/friends/jane.vcf: Doe, Jane = +1 212 555 0199"}));
    QCOMPARE(second.value().removed, QStringList{"/ann/friends/bob.vcf"});
    QVERIFY(!second.value().syncToken.isEmpty());
    QVERIFY(second.value().syncToken != first.value().syncToken);

    // Nothing moved since: nothing to fetch.
    const DavResult<BookChanges> third = sync(client, m_plain.url(book), second.value().syncToken);
    QVERIFY2(third, qPrintable(failureOf(third)));
    QVERIFY(third.value().changed.isEmpty());
    QVERIFY(third.value().removed.isEmpty());
}

// Radicale answers a token it does not know with 403 and
// DAV:valid-sync-token: the whole book comes instead, and what was known
// and is no longer listed is gone.
void TestCardDavRadicale::takesTheWholeBookForATokenTheServerForgot()
{
    const QString book = QStringLiteral("/ann/others/");
    QVERIFY(m_plain.makeAddressBook(book, QStringLiteral("Others")));
    QVERIFY(m_plain.putCard(book + u"eve.vcf", vcard("eve", "Moe", "Eve", "+1 212 555 0150")));
    QNetworkAccessManager network;
    CardDavClient client(network);
    // The known etags name old.vcf, which was never put on the server. With no usable token the
    // server can't report a removal, so old.vcf can turn up in removed only by comparing the known
    // paths with the full listing.
    const DavResult<BookChanges> changes =
        sync(client, m_plain.url(book),
             "http://radicale.org/ns/sync/"
             "0000000000000000000000000000000000000000000000000000000000000000",
             {{QStringLiteral("/ann/others/old.vcf"), "\"1\""}});
    QVERIFY2(changes, qPrintable(failureOf(changes)));
    QVERIFY(changes.value().complete);
    QCOMPARE(read(changes.value().changed),
             QStringList{"/ann/others/eve.vcf: Moe, Eve = +1 212 555 0150"});
    QCOMPARE(changes.value().removed, QStringList{"/ann/others/old.vcf"});
    QVERIFY(!changes.value().syncToken.isEmpty());
}

void TestCardDavRadicale::syncsOverHttpsWithTheTestsAuthority()
{
    const QString book = QStringLiteral("/ann/secure/");
    QVERIFY(m_tls.makeAddressBook(book, QStringLiteral("Secure")));
    QVERIFY(m_tls.putCard(book + u"finn.vcf", vcard("finn", "Noe", "Finn", "+1 212 555 0160")));
    QNetworkAccessManager network;
    CardDavClient client(network);
    const DavResult<QList<AddressBookInfo>> books =
        discover(client, m_tls.url(QStringLiteral("/")).toString());
    QVERIFY2(books, qPrintable(failureOf(books)));
    // Full equality holds here because no other test makes a book on the HTTPS server.
    QCOMPARE(books.value(),
             (QList<AddressBookInfo>{{m_tls.url(book), QStringLiteral("Secure"), QString()}}));
    // Syncs the address that discovery returned, not one built by the test, so the two steps are
    // checked as a chain.
    const DavResult<BookChanges> changes = sync(client, books.value().first().url, {});
    QVERIFY2(changes, qPrintable(failureOf(changes)));
    QCOMPARE(read(changes.value().changed),
             QStringList{"/ann/secure/finn.vcf: Noe, Finn = +1 212 555 0160"});
}

void TestCardDavRadicale::refusesACertificateFromAnUnknownAuthority()
{
    // A client made without the test's authority knows only the system's.
    const QByteArray authority = qgetenv("TARNIVEL_CA_CERTIFICATES");
    // The variable is unset just while the client is constructed and is back before discovery
    // runs, so the test relies on the client taking its authorities at construction. Restoring it
    // ahead of the checks matters too: a failed QVERIFY returns at once and would leave later
    // clients without the authority.
    qunsetenv("TARNIVEL_CA_CERTIFICATES");
    QNetworkAccessManager network;
    CardDavClient client(network);
    qputenv("TARNIVEL_CA_CERTIFICATES", authority);
    const DavResult<QList<AddressBookInfo>> books =
        discover(client, m_tls.url(QStringLiteral("/")).toString());
    QVERIFY(!books);
    QCOMPARE(int(books.error().kind), int(Kind::Tls));
    QVERIFY2(books.error().message.contains(u"the certificate is not trusted"),
             qPrintable(books.error().message));
}

// Supplies a main with a QCoreApplication, which networking needs for its events, and no display.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestCardDavRadicale)
#include "tst_carddavradicale.moc"
