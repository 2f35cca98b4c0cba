/*
 * Turns what went wrong with a request into a DavFailure: a kind for the program and a sentence
 * for the user. forStatus judges an HTTP answer by its status and hands a 401 to unauthorized,
 * which also looks at host, path and body to tell a wrong password from a missing app password.
 * forNetwork judges errors below HTTP and asks certificateProblem for the words on a failed
 * handshake. The remaining functions word the limits and refusals a client sets itself. In each
 * chain of tests the narrower case stands before the wider one, so their order matters.
 */
#include "DavFailures.h"

#include "books/DavAddress.h"

#include <algorithm>

namespace DavFailures {

namespace {

using Kind = DavFailure::Kind;

// A host and an address may come from the server (a redirect, an href):
// shown plain and short.
QString hostOf(const QUrl& url)
{
    return DavAddress::serverText(url.host(), 100);
}

QString shownOf(const QUrl& url)
{
    return DavAddress::serverText(DavAddress::shown(url), 200);
}

// Looks for the phrases without regard to case, in the first 64 KB only, so that a large body is
// not copied and lowered whole.
bool mentionsAppPassword(QByteArrayView body)
{
    const QByteArray lower =
        body.first(std::min<qsizetype>(body.size(), qsizetype(64) * 1024)).toByteArray().toLower();
    return lower.contains("app password") || lower.contains("app-password") ||
           lower.contains("apppassword") || lower.contains("app token");
}

// Nextcloud (and ownCloud) refuse an account's own password where it signs in
// in two steps or app passwords are enforced: Session::logClientIn throws
// PasswordLoginForbiddenException, which the DAV server's Auth::auth answers
// with its PasswordLoginForbidden, a 401 whose body names that class in
// <s:exception> and carries <o:hint>password login forbidden</o:hint>
// (apps/dav/lib/Connector/Sabre/Exception/PasswordLoginForbidden.php).
bool refusesPasswordLogin(QByteArrayView body)
{
    const QByteArray lower =
        body.first(std::min<qsizetype>(body.size(), qsizetype(64) * 1024)).toByteArray().toLower();
    return lower.contains("passwordloginforbidden") || lower.contains("password login forbidden");
}

// Chooses the advice for a 401 from the most certain sign to the least: first the host's name,
// then Nextcloud's marks, then the wording of the body. The kind is AppPasswordNeeded where an
// ordinary password cannot work or the body speaks of app passwords, otherwise Unauthorized.
DavFailure unauthorized(const QUrl& url, QByteArrayView body, bool nextcloudHeader,
                        const QString& user)
{
    const QString host = hostOf(url);
    if (DavAddress::isICloud(host))
        return {Kind::AppPasswordNeeded,
                QStringLiteral("iCloud did not take the password. iCloud takes an app-specific "
                               "password here, not your Apple Account's own: make one at "
                               "account.apple.com under Sign-In and Security, and give it "
                               "instead.")};
    if (DavAddress::isFastmail(host))
        return {Kind::AppPasswordNeeded,
                QStringLiteral("Fastmail did not take the password. Fastmail takes an app "
                               "password here: make one in Fastmail at Settings > Privacy & "
                               "Security > App passwords, and give it instead.")};
    // Either sign will do: the flag the caller passes, or /remote.php/ in the path, as in
    // /remote.php/dav/.
    const bool nextcloud = nextcloudHeader || url.path().contains(u"/remote.php/");
    // The refusal by name counts even where neither sign of Nextcloud was seen. A mere mention of
    // app passwords counts as Nextcloud's only with such a sign; without one it falls through to
    // the general advice further down.
    if (refusesPasswordLogin(body) || (nextcloud && mentionsAppPassword(body)))
        return {Kind::AppPasswordNeeded,
                QStringLiteral("Nextcloud wants an app password here. Make one in Nextcloud "
                               "under Settings > Security > Devices & sessions, and give it "
                               "instead of your password.")};
    // Nextcloud said nothing of app passwords, so the user name or password may simply be wrong;
    // the message gives both possibilities.
    if (nextcloud)
        return {Kind::Unauthorized,
                QStringLiteral("Nextcloud does not take the user name %1 with this password: "
                               "check them. Where your account signs in in two steps, make an "
                               "app password under Settings > Security > Devices & sessions, "
                               "and give it instead.")
                    .arg(DavAddress::serverText(user, 64))};
    if (mentionsAppPassword(body))
        return {Kind::AppPasswordNeeded,
                QStringLiteral("The server at %1 wants an app password: make one in your "
                               "account's settings on the provider's web site, and give it "
                               "instead of your password.")
                    .arg(host)};
    // Host and user name go in through one arg call, which fills both places in a single pass, so
    // a %2 typed in the user name is not taken for a placeholder.
    return {Kind::Unauthorized,
            QStringLiteral("The server at %1 does not take the user name %2 with this password: "
                           "check them.")
                .arg(host, DavAddress::serverText(user, 64))};
}

} // namespace

DavFailure forStatus(int status, const QUrl& url, QByteArrayView body, bool nextcloud,
                     const QString& user, Phase phase)
{
    const QString where = shownOf(url);
    if (status == 401)
        return unauthorized(url, body, nextcloud, user);
    // Unlike a 401, a 403 is judged without its body: the advice is about the account's rights,
    // whichever provider it is.
    if (status == 403)
        return {Kind::Unauthorized,
                QStringLiteral("The server refuses the user %1 access to %2: check the user name, "
                               "and that the account may read its address books.")
                    .arg(DavAddress::serverText(user, 64), where)};
    // While looking for books, these statuses mean the address was wrong, and the advice is to
    // type a fuller one. Outside discovery the same 404 falls to the next test, where it means
    // that a known book is gone. This test has to stay ahead of the two after it, which do not
    // look at the phase.
    if (phase == Phase::Discovery &&
        (status == 404 || status == 405 || status == 501 || status == 410))
        return {Kind::NotFound,
                QStringLiteral("There is no CardDAV service at %1. Give the full address of the "
                               "address book instead (https://...); your provider's help names "
                               "it.")
                    .arg(where)};
    if (status == 404 || status == 410)
        return {Kind::NotFound,
                QStringLiteral("There is no address book at %1 any more: look for the account's "
                               "address books again.")
                    .arg(where)};
    if (status == 405 || status == 501)
        return {Kind::NotFound,
                QStringLiteral("%1 is no address book: the server does not answer CardDAV's "
                               "requests there. Look for the account's address books again.")
                    .arg(where)};
    // 507 has to be caught before the test for 500 and above, which would call it a passing
    // problem and advise trying again. 501 is likewise dealt with earlier.
    if (status == 507 || status == 413)
        return {Kind::TooLarge,
                QStringLiteral("The server at %1 cannot send that much at once.").arg(hostOf(url))};
    if (status >= 500)
        return {Kind::Unreachable,
                QStringLiteral("The server at %1 has a problem (it answered %2): try again later.")
                    .arg(hostOf(url))
                    .arg(status)};
    // Whatever is left ends here, for example a 400 or a 429.
    return {Kind::Protocol,
            QStringLiteral("The server answered %1 with status %2, which is no CardDAV answer.")
                .arg(where)
                .arg(status)};
}

// The first error in the list that has wording of its own decides, and later ones are not
// mentioned: with an expired certificate listed before a host name mismatch, the user reads only
// that it has expired.
QString certificateProblem(const QList<QSslError>& errors, const QString& host)
{
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::InvalidCaCertificate:
        case QSslError::CertificateRejected:
            return QStringLiteral("the certificate is not trusted: no certificate authority this "
                                  "computer knows vouches for it");
        case QSslError::HostNameMismatch:
            return QStringLiteral("the certificate is made out to another name than %1").arg(host);
        case QSslError::CertificateExpired:
            return QStringLiteral("the certificate has expired");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("the certificate is not valid yet (check this computer's "
                                  "date and time)");
        case QSslError::CertificateRevoked:
            return QStringLiteral("the certificate has been revoked");
        default:
            // Leaves the switch only; the loop goes on to the next error, which may have wording
            // of its own.
            break;
        }
    }
    // No error had its own wording, so Qt's text for the first one is shown. An empty list means
    // the handshake failed without a certificate error being reported.
    if (!errors.isEmpty())
        return QStringLiteral("the certificate cannot be checked (%1)")
            .arg(errors.first().errorString());
    return QStringLiteral("the secure handshake failed");
}

DavFailure forNetwork(QNetworkReply::NetworkError error, const QList<QSslError>& sslErrors,
                      const QUrl& url)
{
    const QString host = hostOf(url);
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return {Kind::UnknownHost,
                QStringLiteral("The server's name %1 is not known: check the address, and that "
                               "this computer is online.")
                    .arg(host)};
    case QNetworkReply::ConnectionRefusedError:
        return {Kind::Unreachable,
                QStringLiteral("%1 refuses the connection: check the address (and its port), or "
                               "try again later.")
                    .arg(host)};
    case QNetworkReply::SslHandshakeFailedError:
        // The reason is set in the middle of the sentence, which is why certificateProblem returns
        // a clause without a capital or a full stop.
        return {Kind::Tls, QStringLiteral("The secure connection to %1 failed: %2. Tarnivel "
                                          "does not talk to a server it cannot verify.")
                               .arg(host, certificateProblem(sslErrors, host))};
    case QNetworkReply::TimeoutError:
    // Reported as TimedOut, not Cancelled: a caller that gives a request up on purpose has to use
    // cancelled() instead of passing this error here.
    case QNetworkReply::OperationCanceledError: // the transfer timeout gave the reply up
        return {Kind::TimedOut,
                QStringLiteral("The server at %1 does not answer: try again later.").arg(host)};
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return {Kind::Protocol,
                QStringLiteral("The server at %1 does not speak HTTP as a CardDAV server does.")
                    .arg(host)};
    // Other errors, such as a connection closed by the server, count as Unreachable.
    default:
        return {Kind::Unreachable,
                QStringLiteral("%1 cannot be reached: check the address, and that this computer "
                               "is online.")
                    .arg(host)};
    }
}

DavFailure cancelled()
{
    return {Kind::Cancelled, QStringLiteral("The address book's request was given up.")};
}

DavFailure tooLarge(const QUrl& url, qsizetype limit)
{
    return {Kind::TooLarge,
            QStringLiteral("The server at %1 sends more than %2 MB at once, more than an "
                           "address book holds.")
                .arg(hostOf(url))
                .arg(std::max<qsizetype>(1, limit / (qsizetype(1024) * 1024)))};
}

// Has the same kind as a timeout reported by the network, so callers treat both alike; only the
// wording differs, as here the server may have answered in part.
DavFailure timedOut(const QUrl& url)
{
    return {Kind::TimedOut,
            QStringLiteral("The server at %1 answers too slowly, or not at all: try again later.")
                .arg(hostOf(url))};
}

DavFailure tooManyRedirects(const QUrl& url, int limit)
{
    return {Kind::Redirect, QStringLiteral("The server at %1 sends Tarnivel on more than %2 times.")
                                .arg(hostOf(url))
                                .arg(limit)};
}

DavFailure redirectRefused(const QUrl& from, const QUrl& to)
{
    if (!to.userInfo().isEmpty())
        return {Kind::Redirect,
                QStringLiteral("The server at %1 sends Tarnivel on to an address with a user "
                               "name in it: Tarnivel does not follow it.")
                    .arg(hostOf(from))};
    // Here the target is shown, by way of shownOf, so its query and fragment stay out of the
    // message.
    return {Kind::Redirect,
            QStringLiteral("The server at %1 sends Tarnivel on to %2, without encryption: "
                           "Tarnivel does not follow it, so that no password goes out "
                           "unencrypted.")
                .arg(hostOf(from), shownOf(to))};
}

} // namespace DavFailures
