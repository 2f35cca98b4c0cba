#pragma once

#include "books/BookTypes.h"

#include <QString>
#include <QUrl>

// The addresses a CardDAV client deals in: where a discovery starts from
// what the user typed, which addresses may be asked at all, which redirects
// are followed and where the password may go.
namespace DavAddress {

// Where discovery starts: a full URL as given (its root: the well-known
// address), a bare host's https://HOST/.well-known/carddav, or for an
// e-mail address its domain's (a few providers' CardDAV hosts by name).
// Google's hosts fail with Kind::OAuthOnly; a URL holding a user name or
// password, and plain HTTP to another computer, with Kind::Insecure.
Result<QUrl, DavFailure> discoveryStart(const QString& typed);

// Whether url may be asked at all: HTTPS, or plain HTTP to this computer
// only; no user name or password inside it.
Result<void, DavFailure> checkUrl(const QUrl& url);

// 127.0.0.0/8, ::1 and "localhost".
bool isLoopback(const QString& host);
// Google's own hosts, whose contacts take OAuth only.
bool isGoogle(const QString& host);
bool isICloud(const QString& host);
bool isFastmail(const QString& host);
// The same registrable name: the last two labels (three under a country's
// "co.", "com." and the like), e.g. contacts.icloud.com and
// p42-contacts.icloud.com. An IP address is the same site only as itself.
bool sameSite(const QString& a, const QString& b);
bool sameOrigin(const QUrl& a, const QUrl& b);

// Whether a redirect from one address to another is followed: to HTTPS
// anywhere, or to plain HTTP only on the same scheme, host and port.
bool redirectAllowed(const QUrl& from, const QUrl& to);
// Whether the user's password may go to target, the user having given
// origin: the same origin, its host over HTTPS, or HTTPS on the same site.
bool credentialsMayGo(const QUrl& origin, const QUrl& target);

// The address as messages and logs show it: no user name, password, query
// or fragment.
QString shown(const QUrl& url);
// A server's href read against the address it came from; an empty URL for
// one that cannot be read or holds a user name.
QUrl resolved(const QUrl& base, const QString& href);
// A path in one spelling, to compare hrefs written in different ones.
QString canonicalPath(const QUrl& url);
// The last part of a collection's path, decoded ("Friends" for /ann/Friends/).
QString lastPart(const QUrl& url);

// Text from a server as a message may show it: control characters made
// blanks, and cut short.
QString serverText(const QString& text, int limit = 160);

} // namespace DavAddress
