#include "DavAddress.h"

#include "import/Contact.h"

#include <QHostAddress>
#include <QStringList>

namespace DavAddress {

namespace {

const QString WellKnown = QStringLiteral("/.well-known/carddav");

QString normalHost(const QString& host)
{
    QString lower = host.toLower();
    if (lower.endsWith(u'.'))
        lower.chop(1);
    return lower;
}

bool isOrUnder(const QString& host, QLatin1String domain)
{
    const QString h = normalHost(host);
    return h == domain || h.endsWith(u'.' + domain);
}

bool isAddress(const QString& host)
{
    QHostAddress address;
    return address.setAddress(host);
}

DavFailure insecure(const QString& message)
{
    return {DavFailure::Kind::Insecure, message};
}

DavFailure notAnAddress()
{
    return {DavFailure::Kind::NotFound,
            QStringLiteral("That is no server address. Type the server's address (such as "
                           "contacts.example.com), its full URL (https://...) or your e-mail "
                           "address.")};
}

DavFailure googleNeedsOAuth()
{
    return {DavFailure::Kind::OAuthOnly,
            QStringLiteral("Google's contacts need a sign-in through Google (OAuth), which "
                           "Tarnivel does not do. Export them from contacts.google.com as a "
                           "Google CSV file and import that file: Tarnivel reads it.")};
}

// The CardDAV hosts of the providers whose mail domains differ from them.
QString providerHost(const QString& mailDomain)
{
    // Subdomains of icloud.com match too, but me.com and mac.com only as they stand; the caller
    // passes the domain already in lower case, as these comparisons need.
    if (isICloud(mailDomain) || mailDomain == u"me.com" || mailDomain == u"mac.com")
        return QStringLiteral("contacts.icloud.com");
    if (isFastmail(mailDomain) || mailDomain == u"fastmail.fm")
        return QStringLiteral("carddav.fastmail.com");
    return mailDomain;
}

} // namespace

Result<QUrl, DavFailure> discoveryStart(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty() || text.contains(u' '))
        return notAnAddress();
    QUrl url;
    if (text.contains(QLatin1String("://"))) {
        url = QUrl(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return notAnAddress();
        // Only an empty or root path gives way to the well-known one; a longer path the user typed
        // is where discovery starts.
        if (url.path().isEmpty() || url.path() == u"/")
            url.setPath(WellKnown);
    } else if (text.contains(u'@') && !text.contains(u'/')) {
        // An e-mail address: its domain is the host; the user name stays as given.
        const QString domain = normalHost(text.section(u'@', -1));
        if (domain.isEmpty())
            return notAnAddress();
        if (domain == u"gmail.com" || domain == u"googlemail.com")
            return googleNeedsOAuth();
        url = QUrl(QStringLiteral("https://") + providerHost(domain) + WellKnown, QUrl::StrictMode);
    } else {
        url = QUrl(QStringLiteral("https://") + text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return notAnAddress();
        if (url.path().isEmpty() || url.path() == u"/")
            url.setPath(WellKnown);
    }
    if (!url.isValid() || url.host().isEmpty())
        return notAnAddress();
    if (isGoogle(url.host()))
        return googleNeedsOAuth();
    if (Result<void, DavFailure> checked = checkUrl(url); !checked)
        return checked.error();
    return url;
}

Result<void, DavFailure> checkUrl(const QUrl& url)
{
    if (!url.userInfo().isEmpty())
        return insecure(QStringLiteral(
            "The address holds a user name or password (before an @). Type the address without "
            "it, and give the user name and password in their own boxes."));
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return {};
    if (scheme == u"http") {
        if (isLoopback(url.host()))
            return {};
        return insecure(QStringLiteral("Tarnivel sends passwords only over an encrypted link: "
                                       "use the https:// address of %1.")
                            .arg(url.host()));
    }
    return notAnAddress();
}

bool isLoopback(const QString& host)
{
    QString h = normalHost(host);
    // QHostAddress reads ::1 but not [::1], so the brackets of an IPv6 host come off first.
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    QHostAddress address;
    if (address.setAddress(h))
        return address.isLoopback();
    return h == u"localhost";
}

bool isGoogle(const QString& host)
{
    return isOrUnder(host, QLatin1String("google.com")) ||
           isOrUnder(host, QLatin1String("gmail.com")) ||
           isOrUnder(host, QLatin1String("googlemail.com")) ||
           isOrUnder(host, QLatin1String("googleusercontent.com"));
}

bool isICloud(const QString& host)
{
    return isOrUnder(host, QLatin1String("icloud.com"));
}

bool isFastmail(const QString& host)
{
    return isOrUnder(host, QLatin1String("fastmail.com")) ||
           isOrUnder(host, QLatin1String("messagingengine.com"));
}

bool sameSite(const QString& a, const QString& b)
{
    const QString first = normalHost(a);
    const QString second = normalHost(b);
    // Equal hosts are the same site even where no registrable name can be worked out, as for
    // localhost or an IP address; two empty hosts are not.
    if (first == second)
        return !first.isEmpty();
    if (isAddress(first) || isAddress(second))
        return false;
    const auto site = [](const QString& host) {
        const QStringList labels = host.split(u'.');
        // A single label or an empty one (a..com) gives no site, and the empty string returned
        // matches nothing below.
        if (labels.size() < 2 || labels.contains(QString()))
            return QString();
        qsizetype keep = 2;
        // Under a country's registry the name a company holds is one label
        // further in: example.co.uk, not co.uk.
        static const QStringList Registries = {QStringLiteral("co"),  QStringLiteral("com"),
                                               QStringLiteral("net"), QStringLiteral("org"),
                                               QStringLiteral("gov"), QStringLiteral("edu"),
                                               QStringLiteral("ac"),  QStringLiteral("ne"),
                                               QStringLiteral("or"),  QStringLiteral("go")};
        // For dav.example.co.uk the last label has two letters and the one before it is co, so
        // three labels are kept: example.co.uk. For dav.example.com two are kept. The bare co.uk
        // has fewer than three and gives no site.
        if (labels.last().size() == 2 && Registries.contains(labels[labels.size() - 2]))
            keep = 3;
        if (labels.size() < keep)
            return QString();
        return labels.mid(labels.size() - keep).join(u'.');
    };
    const QString siteOfFirst = site(first);
    return !siteOfFirst.isEmpty() && siteOfFirst == site(second);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return scheme == b.scheme().toLower() && normalHost(a.host()) == normalHost(b.host()) &&
           a.port(defaultPort) == b.port(defaultPort);
}

bool redirectAllowed(const QUrl& from, const QUrl& to)
{
    if (!to.isValid() || to.host().isEmpty() || !to.userInfo().isEmpty())
        return false;
    const QString scheme = to.scheme().toLower();
    if (scheme == u"https")
        return true;
    // Plain HTTP must also stay on this computer: the same origin alone is not enough.
    return scheme == u"http" && sameOrigin(from, to) && isLoopback(to.host());
}

bool credentialsMayGo(const QUrl& origin, const QUrl& target)
{
    // checkUrl comes first, so even the user's own origin gets no password if it is plain HTTP to
    // another computer.
    if (!target.isValid() || !target.userInfo().isEmpty() || !checkUrl(target))
        return false;
    if (sameOrigin(origin, target))
        return true;
    if (target.scheme().toLower() != u"https")
        return false;
    // Covers the given host on another port too, since sameSite is true for equal hosts.
    return sameSite(origin.host(), target.host());
}

QString shown(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QUrl resolved(const QUrl& base, const QString& href)
{
    const QUrl relative(href, QUrl::TolerantMode);
    if (!relative.isValid())
        return {};
    const QUrl url = base.resolved(relative);
    if (!url.isValid() || !url.userInfo().isEmpty())
        return {};
    // Query and fragment are dropped, so what comes back names only the resource itself.
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString canonicalPath(const QUrl& url)
{
    // Decoding and then encoding afresh leaves one spelling: /ann/%46riends/ and /ann/Friends/
    // both come out as /ann/Friends/. DecodedMode makes setPath take a percent sign as a plain
    // character, so it is encoded again.
    QUrl path;
    path.setPath(url.path(QUrl::FullyDecoded), QUrl::DecodedMode);
    return path.path(QUrl::FullyEncoded);
}

QString lastPart(const QUrl& url)
{
    // Trailing slashes go first, as the part after the last slash would otherwise be empty. The
    // root path gives an empty string.
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    return path.section(u'/', -1);
}

QString serverText(const QString& text, int limit)
{
    QString plain = ContactName::cleaned(text);
    // The dots come on top of the limit, so a text that was cut is limit + 3 characters long.
    if (plain.size() > limit) {
        plain.truncate(limit);
        plain += QStringLiteral("...");
    }
    return plain;
}

} // namespace DavAddress
