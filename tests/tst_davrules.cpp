#include "books/DavAddress.h"
#include "books/DavFailures.h"

#include <QTest>

namespace {

using Kind = DavFailure::Kind;

QString startOf(const QString& typed)
{
    const Result<QUrl, DavFailure> start = DavAddress::discoveryStart(typed);
    if (start)
        return start.value().toString();
    return QStringLiteral("refused %1: %2").arg(int(start.error().kind)).arg(start.error().message);
}

QString refused(Kind kind)
{
    return QStringLiteral("refused %1").arg(int(kind));
}

} // namespace

class TestDavRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discoveryStartsWhereTheUserPointed_data();
    void discoveryStartsWhereTheUserPointed();
    void thePasswordGoesOnlyWhereItMay_data();
    void thePasswordGoesOnlyWhereItMay();
    void followsOnlyTheRedirectsItMay_data();
    void followsOnlyTheRedirectsItMay();
    void hrefsReadTheSameHoweverWritten_data();
    void hrefsReadTheSameHoweverWritten();
    void failedStatusesSayWhatToDo_data();
    void failedStatusesSayWhatToDo();
    void connectionFailuresSayWhatWentWrong_data();
    void connectionFailuresSayWhatWentWrong();
    void serverTextIsShownPlainAndShort();
};

void TestDavRules::discoveryStartsWhereTheUserPointed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("start"); // the URL, or "refused KIND" and the message's start

    QTest::newRow("a full url") << "https://dav.example.com/dav/"
                                << "https://dav.example.com/dav/";
    QTest::newRow("a url of the root") << " https://dav.example.com "
                                       << "https://dav.example.com/.well-known/carddav";
    QTest::newRow("a bare host") << "dav.example.com"
                                 << "https://dav.example.com/.well-known/carddav";
    QTest::newRow("a host with port and path") << "dav.example.com:8443/remote.php/dav"
                                               << "https://dav.example.com:8443/remote.php/dav";
    QTest::newRow("an e-mail address") << "ann@example.com"
                                       << "https://example.com/.well-known/carddav";
    QTest::newRow("an icloud address") << "ann@me.com"
                                       << "https://contacts.icloud.com/.well-known/carddav";
    QTest::newRow("a fastmail address") << "ann@fastmail.com"
                                        << "https://carddav.fastmail.com/.well-known/carddav";
    QTest::newRow("http to this computer") << "http://127.0.0.1:5232/"
                                           << "http://127.0.0.1:5232/.well-known/carddav";
    QTest::newRow("http to localhost") << "http://localhost:5232/ann/"
                                       << "http://localhost:5232/ann/";
    QTest::newRow("http to ::1") << "http://[::1]:5232/ann/"
                                 << "http://[::1]:5232/ann/";
    QTest::newRow("http to 127/8") << "http://127.8.9.10/ann/"
                                   << "http://127.8.9.10/ann/";
    QTest::newRow("http to another host") << "http://dav.example.com/" << refused(Kind::Insecure);
    QTest::newRow("http to a private address") << "http://10.0.0.2/dav/" << refused(Kind::Insecure);
    QTest::newRow("http to a name like localhost")
        << "http://localhost.example.com/" << refused(Kind::Insecure);
    QTest::newRow("a password in the url")
        << "https://ann:s3cret@dav.example.com/" << refused(Kind::Insecure);
    QTest::newRow("a user name in the url")
        << "https://ann@dav.example.com/dav/" << refused(Kind::Insecure);
    QTest::newRow("google") << "https://www.google.com/carddav/v1/principals/ann@gmail.com/"
                            << refused(Kind::OAuthOnly);
    QTest::newRow("google bare") << "google.com" << refused(Kind::OAuthOnly);
    QTest::newRow("googleusercontent")
        << "https://contacts.googleusercontent.com/" << refused(Kind::OAuthOnly);
    QTest::newRow("gmail address") << "ann@gmail.com" << refused(Kind::OAuthOnly);
    QTest::newRow("googlemail address") << "Ann@GoogleMail.com" << refused(Kind::OAuthOnly);
    QTest::newRow("nothing") << "  " << refused(Kind::NotFound);
    QTest::newRow("another scheme") << "ftp://dav.example.com/" << refused(Kind::NotFound);
    QTest::newRow("words") << "my server" << refused(Kind::NotFound);
}

void TestDavRules::discoveryStartsWhereTheUserPointed()
{
    QFETCH(QString, typed);
    QFETCH(QString, start);
    const QString got = startOf(typed);
    QVERIFY2(got.startsWith(start), qPrintable(got));
    // A password typed into the address is never shown back.
    QVERIFY(!got.contains(u"s3cret"));
    if (start == refused(Kind::OAuthOnly)) {
        QVERIFY(got.contains(u"OAuth"));
        QVERIFY(got.contains(u"contacts.google.com"));
        QVERIFY(got.contains(u"Google CSV"));
    }
}

void TestDavRules::thePasswordGoesOnlyWhereItMay_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("goes");

    QTest::newRow("the same origin") << "https://dav.example.com/dav/"
                                     << "https://dav.example.com/dav/principals/ann/" << true;
    QTest::newRow("the same host, another port") << "https://dav.example.com/"
                                                 << "https://dav.example.com:8443/" << true;
    QTest::newRow("http to https on the same host") << "http://127.0.0.1:5232/"
                                                    << "https://127.0.0.1:5233/" << true;
    QTest::newRow("the same site over https") << "https://contacts.icloud.com/"
                                              << "https://p42-contacts.icloud.com:443/1/" << true;
    QTest::newRow("the same site under a country's registry")
        << "https://dav.example.co.uk/"
        << "https://p2.example.co.uk/" << true;
    QTest::newRow("another site over https") << "https://contacts.icloud.com/"
                                             << "https://contacts.example.com/" << false;
    QTest::newRow("another company under the same registry") << "https://dav.example.co.uk/"
                                                             << "https://dav.other.co.uk/" << false;
    QTest::newRow("another name for this computer") << "https://127.0.0.1:5232/"
                                                    << "https://localhost:5232/" << false;
    QTest::newRow("another address") << "https://10.0.0.1/"
                                     << "https://10.0.0.2/" << false;
    QTest::newRow("https to http on the same host") << "https://127.0.0.1:5232/"
                                                    << "http://127.0.0.1:5232/" << false;
    QTest::newRow("http on the same host, another port") << "http://127.0.0.1:5232/"
                                                         << "http://127.0.0.1:5233/" << false;
    QTest::newRow("http to another host on the same site") << "https://dav.example.com/"
                                                           << "http://p1.example.com/" << false;
    QTest::newRow("a target with a user name") << "https://dav.example.com/"
                                               << "https://eve@dav.example.com/" << false;
}

void TestDavRules::thePasswordGoesOnlyWhereItMay()
{
    QFETCH(QString, origin);
    QFETCH(QString, target);
    QFETCH(bool, goes);
    QCOMPARE(DavAddress::credentialsMayGo(QUrl(origin), QUrl(target)), goes);
}

void TestDavRules::followsOnlyTheRedirectsItMay_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("followed");

    QTest::newRow("https to https elsewhere") << "https://contacts.icloud.com/"
                                              << "https://dav.example.com/" << true;
    QTest::newRow("http to https on the same host") << "http://127.0.0.1:5232/"
                                                    << "https://127.0.0.1/" << true;
    QTest::newRow("http to the same origin") << "http://127.0.0.1:5232/.well-known/carddav"
                                             << "http://127.0.0.1:5232/" << true;
    QTest::newRow("http to another port") << "http://127.0.0.1:5232/"
                                          << "http://127.0.0.1:5233/" << false;
    QTest::newRow("http to another host") << "http://127.0.0.1:5232/"
                                          << "http://carddav.example.invalid/" << false;
    QTest::newRow("https to http on the same host") << "https://dav.example.com/"
                                                    << "http://dav.example.com/" << false;
    QTest::newRow("to a user name") << "https://dav.example.com/"
                                    << "https://ann:pw@dav.example.com/" << false;
    QTest::newRow("to another scheme") << "https://dav.example.com/"
                                       << "ftp://dav.example.com/" << false;
}

void TestDavRules::followsOnlyTheRedirectsItMay()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, followed);
    QCOMPARE(DavAddress::redirectAllowed(QUrl(from), QUrl(to)), followed);
}

void TestDavRules::hrefsReadTheSameHoweverWritten_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("a blank") << "/b/Ann Lee.vcf"
                             << "/b/Ann%20Lee.vcf";
    QTest::newRow("an at sign") << "/b/ann%40example.com/x.vcf"
                                << "/b/ann@example.com/x.vcf";
    QTest::newRow("an unreserved letter") << "/b/%41.vcf"
                                          << "/b/A.vcf";
    QTest::newRow("absolute and relative") << "https://dav.example.com/b/x.vcf"
                                           << "/b/x.vcf";
    QTest::newRow("relative to the book") << "x.vcf"
                                          << "/b/x.vcf";
}

void TestDavRules::hrefsReadTheSameHoweverWritten()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QUrl book(QStringLiteral("https://dav.example.com/b/"));
    QCOMPARE(DavAddress::canonicalPath(DavAddress::resolved(book, first)),
             DavAddress::canonicalPath(DavAddress::resolved(book, second)));
}

void TestDavRules::failedStatusesSayWhatToDo_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("nextcloud");
    QTest::addColumn<bool>("discovery");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");

    const QString book = QStringLiteral("https://dav.example.com/dav/ann/friends/");
    const QByteArray sabre = R"(<?xml version="1.0" encoding="utf-8"?>
<d:error xmlns:d="DAV:" xmlns:s="http://sabredav.org/ns">
  <s:exception>Sabre\DAV\Exception\NotAuthenticated</s:exception>
  <s:message>Username or password was incorrect</s:message>
</d:error>)";
    QTest::newRow("401 from icloud")
        << 401 << "https://p42-contacts.icloud.com/1/principal/" << QByteArray() << false << true
        << int(Kind::AppPasswordNeeded) << "account.apple.com under Sign-In and Security";
    QTest::newRow("401 from fastmail")
        << 401 << "https://carddav.fastmail.com/dav/" << QByteArray() << false << true
        << int(Kind::AppPasswordNeeded) << "Settings > Privacy & Security > App passwords";
    QTest::newRow("401 from nextcloud")
        << 401 << "https://cloud.example.com/remote.php/dav/" << sabre << false << true
        << int(Kind::Unauthorized) << "Settings > Security > Devices & sessions";
    // What Nextcloud answers an account's own password where it signs in in
    // two steps: Sabre's error body with PasswordLoginForbidden's hint, and no
    // message (apps/dav/lib/Connector/Sabre/Exception/PasswordLoginForbidden.php).
    const QByteArray forbidden = R"(<?xml version="1.0" encoding="utf-8"?>
<d:error xmlns:d="DAV:" xmlns:s="http://sabredav.org/ns" xmlns:o="http://owncloud.org/ns">
  <s:exception>OCA\DAV\Connector\Sabre\Exception\PasswordLoginForbidden</s:exception>
  <s:message/>
  <o:hint>password login forbidden</o:hint>
</d:error>)";
    QTest::newRow("401 from nextcloud forbidding the account's password")
        << 401 << "https://cloud.example.com/remote.php/dav/" << forbidden << false << true
        << int(Kind::AppPasswordNeeded) << "Nextcloud wants an app password";
    QTest::newRow("the same from behind another path")
        << 401 << "https://dav.example.com/dav/" << forbidden << false << true
        << int(Kind::AppPasswordNeeded) << "Settings > Security > Devices & sessions";
    QTest::newRow("401 from nextcloud asking an app password")
        << 401 << "https://cloud.example.com/dav/"
        << QByteArray("<s:message>Use an app password to sign in</s:message>") << true << true
        << int(Kind::AppPasswordNeeded) << "Settings > Security > Devices & sessions";
    QTest::newRow("401 elsewhere") << 401 << book << QByteArray() << false << false
                                   << int(Kind::Unauthorized) << "user name ann";
    QTest::newRow("403") << 403 << book << QByteArray() << false << false << int(Kind::Unauthorized)
                         << "refuses the user ann";
    QTest::newRow("404 in discovery")
        << 404 << "https://dav.example.com/.well-known/carddav" << QByteArray() << false << true
        << int(Kind::NotFound)
        << "no CardDAV service at https://dav.example.com/.well-known/carddav";
    QTest::newRow("405 in discovery") << 405 << book << QByteArray() << false << true
                                      << int(Kind::NotFound) << "full address of the address book";
    QTest::newRow("501 in discovery") << 501 << book << QByteArray() << false << true
                                      << int(Kind::NotFound) << "full address of the address book";
    QTest::newRow("404 of a book") << 404 << book << QByteArray() << false << false
                                   << int(Kind::NotFound) << "no address book at " + book;
    QTest::newRow("503") << 503 << book << QByteArray() << false << false << int(Kind::Unreachable)
                         << "try again later";
    QTest::newRow("200 where 207 belongs") << 200 << book << QByteArray("<html>") << false << true
                                           << int(Kind::Protocol) << "status 200";
    QTest::newRow("507") << 507 << book << QByteArray() << false << false << int(Kind::TooLarge)
                         << "cannot send that much";
}

void TestDavRules::failedStatusesSayWhatToDo()
{
    QFETCH(int, status);
    QFETCH(QString, url);
    QFETCH(QByteArray, body);
    QFETCH(bool, nextcloud);
    QFETCH(bool, discovery);
    QFETCH(int, kind);
    QFETCH(QString, says);
    const DavFailure failure = DavFailures::forStatus(
        status, QUrl(url), body, nextcloud, QStringLiteral("ann"),
        discovery ? DavFailures::Phase::Discovery : DavFailures::Phase::Book);
    QCOMPARE(int(failure.kind), kind);
    QVERIFY2(failure.message.contains(says), qPrintable(failure.message));
}

void TestDavRules::connectionFailuresSayWhatWentWrong_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("sslError");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");

    QTest::newRow("unknown name") << int(QNetworkReply::HostNotFoundError) << -1
                                  << int(Kind::UnknownHost) << "name dav.example.com is not known";
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << -1
                             << int(Kind::Unreachable) << "refuses the connection";
    QTest::newRow("closed") << int(QNetworkReply::RemoteHostClosedError) << -1
                            << int(Kind::Unreachable) << "cannot be reached";
    QTest::newRow("untrusted") << int(QNetworkReply::SslHandshakeFailedError)
                               << int(QSslError::SelfSignedCertificate) << int(Kind::Tls)
                               << "the certificate is not trusted";
    QTest::newRow("unknown issuer") << int(QNetworkReply::SslHandshakeFailedError)
                                    << int(QSslError::UnableToGetLocalIssuerCertificate)
                                    << int(Kind::Tls) << "the certificate is not trusted";
    QTest::newRow("another name") << int(QNetworkReply::SslHandshakeFailedError)
                                  << int(QSslError::HostNameMismatch) << int(Kind::Tls)
                                  << "made out to another name than dav.example.com";
    QTest::newRow("expired") << int(QNetworkReply::SslHandshakeFailedError)
                             << int(QSslError::CertificateExpired) << int(Kind::Tls)
                             << "has expired";
    QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << -1 << int(Kind::TimedOut)
                             << "does not answer";
}

void TestDavRules::connectionFailuresSayWhatWentWrong()
{
    QFETCH(int, error);
    QFETCH(int, sslError);
    QFETCH(int, kind);
    QFETCH(QString, says);
    QList<QSslError> errors;
    if (sslError >= 0)
        errors.append(QSslError(QSslError::SslError(sslError)));
    const DavFailure failure =
        DavFailures::forNetwork(QNetworkReply::NetworkError(error), errors,
                                QUrl(QStringLiteral("https://dav.example.com/")));
    QCOMPARE(int(failure.kind), kind);
    QVERIFY2(failure.message.contains(says), qPrintable(failure.message));
}

void TestDavRules::serverTextIsShownPlainAndShort()
{
    QCOMPARE(DavAddress::serverText(QStringLiteral("Friends\n\x1b[31mred\x07")),
             QStringLiteral("Friends [31mred"));
    const QString shown = DavAddress::serverText(QString(10000, u'a'), 40);
    QCOMPARE(shown, QString(40, u'a') + QStringLiteral("..."));
}

QTEST_GUILESS_MAIN(TestDavRules)
#include "tst_davrules.moc"
