/*
 * Finds the address books of a CardDAV account and reads what changed in one of them, over HTTP
 * requests that write nothing to the server. A call to discover or sync makes a short-lived object
 * that sends one request, reads its multistatus and decides from it what to ask next, until it
 * emits discovered or synced. Below them, send, start and finish carry a single request through
 * its redirects, time limits and size limit. The exchanges under way sit in m_exchanges by id, and
 * leaving that map is what settles an exchange, so its callback runs once. Answers arrive through
 * the event loop, not inside the call that asked.
 */
#include "CardDavClient.h"

#include "books/DavAddress.h"
#include "books/DavFailures.h"
#include "books/DavXml.h"
#include "import/Contact.h"
#include "platform/Logging.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace CardDavHttp {

// Filled by position at the calls (method, url, depth, body), so the order of the fields matters.
// A redirect replaces url in place and leaves the rest, so the next hop asks the same thing
// elsewhere.
struct Request
{
    QByteArray method;
    QUrl url;
    QByteArray depth; // empty for none
    QByteArray body;
};

// The credentials of one call and the origin the user gave them for.
struct Account
{
    // Stays as it was through the redirects: each hop's address is compared with it before the
    // Authorization header is added.
    QUrl origin;
    QString user;
    QString password;
};

// A server's answer, after the redirects.
struct Answer
{
    int status = 0;
    QByteArray body;
    // After a redirect this differs from the address asked. Discovery resolves the relative hrefs
    // of the answer against it.
    QUrl url; // where it came from in the end
    // Set from the names of the response headers, and used when a failing status is put into words
    // for the user.
    bool nextcloud = false;
};

} // namespace CardDavHttp

namespace {

using Kind = DavFailure::Kind;
using DavFailures::Phase;

// A host from a server's answer, as a message shows it.
QString hostOf(const QUrl& url)
{
    return DavAddress::serverText(url.host(), 100);
}

// Only 207 carries a multistatus. Another status, a plain 200 or a redirect without a Location
// included, becomes a failure worded for the phase. The size limits are handed on to the XML
// parser, which can fail in turn.
Result<DavXml::Multistatus, DavFailure> multistatusOf(const CardDavHttp::Answer& answer,
                                                      const QString& user, Phase phase,
                                                      const CardDavClient::Limits& limits)
{
    if (answer.status != 207)
        return DavFailures::forStatus(answer.status, answer.url, answer.body, answer.nextcloud,
                                      user, phase);
    DavXml::Limits xml;
    xml.maxBody = limits.maxBody;
    xml.maxCard = limits.maxCard;
    return DavXml::parse(answer.body, xml);
}

QUrl asCollection(QUrl url)
{
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

// A status left out here, such as 300 or 304, goes on as an ordinary answer and fails later for
// not being 207.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The response of a multistatus about the address asked itself; the first
// where none names it.
const DavXml::Response* selfOf(const DavXml::Multistatus& multistatus, const QUrl& asked)
{
    // Both sides get a closing slash before they are compared, so a server that answers /dav/ada/
    // when asked for /dav/ada still matches.
    const QString path = DavAddress::canonicalPath(asCollection(asked));
    for (const DavXml::Response& response : multistatus.responses) {
        const QUrl url = DavAddress::resolved(asked, response.href);
        if (url.isValid() && DavAddress::canonicalPath(asCollection(url)) == path)
            return &response;
    }
    // Null when the multistatus is empty, so callers test for it. The pointer reaches into the
    // multistatus and must not outlive it.
    return multistatus.responses.isEmpty() ? nullptr : &multistatus.responses.first();
}

// The pair is encoded as UTF-8 first, so names and passwords beyond Latin-1 survive; the Base64
// result is plain ASCII. For the user ada with the password x, ada:x gives "Basic YWRhOng=".
QString basicAuthorization(const QString& user, const QString& password)
{
    return QStringLiteral("Basic ") +
           QString::fromLatin1((user + u':' + password).toUtf8().toBase64());
}

} // namespace

// One request and its redirects, with its deadline, its idle timer and its
// body so far.
class CardDavClient::Exchange final : public QObject
{
public:
    // Sets the timers to fire once but starts neither: send gives them their intervals and starts
    // the deadline, start sets the idle timer going.
    Exchange(quint64 id, Account account, Request request, Done done, QObject* parent)
        : QObject(parent), id(id), account(std::move(account)), request(std::move(request)),
          done(std::move(done))
    {
        deadline.setSingleShot(true);
        idle.setSingleShot(true);
    }

    // Gives the reply up for why; its finished() then reports it.
    void abortFor(DavFailure why)
    {
        // The first reason stands: a timeout that follows a body found too large does not replace
        // it. With no reply under way there is nothing to abort, and no reason is recorded.
        if (!reply || abortedFor)
            return;
        // Stored before abort(), because abort() emits finished() and its handler reads the
        // reason.
        abortedFor = std::move(why);
        reply->abort();
    }

    // Lets the reply go without a report, unlike abortFor. The signals are disconnected before
    // abort(), or its finished() would run the handler for an exchange already settled. A second
    // call does nothing.
    void dropReply()
    {
        if (!reply)
            return;
        QNetworkReply* gone = std::exchange(reply, nullptr);
        gone->disconnect(this);
        gone->abort();
        gone->deleteLater();
    }

    const quint64 id;
    const Account account;
    Request request;
    Done done;
    // Null before start, after finished() and after dropReply. Handlers that can run late test it
    // first.
    QNetworkReply* reply = nullptr;
    // Runs from send to finish and is not restarted by a redirect, so it bounds the whole chain of
    // hops.
    QTimer deadline;
    // Restarted whenever something moves on the connection, so it bounds the silence and not the
    // total time.
    QTimer idle;
    QByteArray body;
    QList<QSslError> sslErrors;
    // Why the program itself gave the reply up; while unset, the outcome is judged from the reply.
    std::optional<DavFailure> abortedFor;
    QElapsedTimer clock;
    int redirects = 0;
};

CardDavClient::CardDavClient(QNetworkAccessManager& network, QObject* parent)
    : CardDavClient(network, Limits{}, parent)
{}

// The default TLS configuration is copied here, so a later change to the default does not reach
// this client.
CardDavClient::CardDavClient(QNetworkAccessManager& network, const Limits& limits, QObject* parent)
    : QObject(parent), m_network(network), m_limits(limits),
      m_tls(QSslConfiguration::defaultConfiguration())
{
    // The test hook: certificate authorities trusted beside the system's.
    const QString extra = qEnvironmentVariable("TARNIVEL_CA_CERTIFICATES");
    if (!extra.isEmpty())
        m_tls.addCaCertificates(QSslCertificate::fromPath(extra, QSsl::Pem));
}

// The exchanges are children of the client and are deleted with it, but their replies are not, so
// those are dropped here. The callbacks are not called: nobody hears of an answer once the client
// is gone.
CardDavClient::~CardDavClient()
{
    for (auto& [id, exchange] : m_exchanges)
        exchange->dropReply();
}

void CardDavClient::send(const Account& account, Request request, Done done)
{
    const quint64 id = m_nextId++;
    auto* exchange = new Exchange(id, account, std::move(request), std::move(done), this);
    // Entered before the address is checked, so that cancel also reaches an exchange whose refusal
    // is still waiting on the event loop.
    m_exchanges[id] = exchange;
    exchange->deadline.setInterval(m_limits.deadline);
    exchange->idle.setInterval(m_limits.idle);
    connect(&exchange->deadline, &QTimer::timeout, exchange,
            [exchange] { exchange->abortFor(DavFailures::timedOut(exchange->request.url)); });
    connect(&exchange->idle, &QTimer::timeout, exchange,
            [exchange] { exchange->abortFor(DavFailures::timedOut(exchange->request.url)); });
    exchange->deadline.start();
    if (Result<void, DavFailure> checked = DavAddress::checkUrl(exchange->request.url); !checked) {
        // Refused before any connection, answered on the event loop all the same.
        QTimer::singleShot(0, exchange, [this, exchange, failure = checked.error()] {
            // If cancel came first, the id is no longer in the map and finish returns without a
            // second answer.
            finish(exchange, failure);
        });
        return;
    }
    start(exchange);
}

// Sends one hop. It runs again for each redirect with request.url changed, so what belongs to a
// single hop is set anew here, while the redirect count and the deadline carry on.
void CardDavClient::start(Exchange* exchange)
{
    const Request& request = exchange->request;
    QNetworkRequest http(request.url);
    // Qt must not follow redirects itself: each new address first has to pass the checks in the
    // finished() handler, and whether the password goes along is decided again for it.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    // The password goes only in the header built here; nothing is kept
    // between requests that could carry it elsewhere (cookies, a cache,
    // credentials remembered by the manager).
    http.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    http.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    http.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    http.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt takes this number as milliseconds, so the idle limit has to be a duration counted in
    // them.
    http.setTransferTimeout(int(m_limits.idle.count()));
    http.setSslConfiguration(m_tls);
    http.setRawHeader("User-Agent", "Tarnivel");
    // Bytes counted as they come are the bytes kept: no compressed body
    // that grows when unpacked.
    http.setRawHeader("Accept-Encoding", "identity");
    if (!request.depth.isEmpty())
        http.setRawHeader("Depth", request.depth);
    if (!request.body.isEmpty())
        http.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    // Asked for each hop. After a redirect to an address the credentials may not go to, the
    // request is still sent, but without the header.
    if (DavAddress::credentialsMayGo(exchange->account.origin, request.url))
        http.setRawHeader(
            "Authorization",
            basicAuthorization(exchange->account.user, exchange->account.password).toLatin1());

    // A redirect's own body and certificate errors must not mix with those of the next hop.
    exchange->body.clear();
    exchange->sslErrors.clear();
    exchange->clock.start();
    QNetworkReply* reply = m_network.sendCustomRequest(http, request.method, request.body);
    exchange->reply = reply;
    // Qt reads no further ahead than this while the body waits to be taken.
    reply->setReadBufferSize(qint64(256) * 1024);
    const qsizetype maxBody = m_limits.maxBody;
    // Used after each read, so the body never holds more than one read of 64 KB beyond the limit
    // before the exchange is given up.
    const auto bounded = [exchange, maxBody] {
        if (exchange->body.size() > maxBody)
            exchange->abortFor(DavFailures::tooLarge(exchange->request.url, maxBody));
    };
    // Moves what has arrived into the body. abortFor can end the reply inside the loop, since
    // abort() emits finished() at once and that handler sets the reply to null; so both the reply
    // and the reason are tested again before each read.
    const auto take = [exchange, bounded] {
        if (!exchange->reply)
            return;
        exchange->idle.start();
        while (exchange->reply && exchange->reply->bytesAvailable() > 0 && !exchange->abortedFor) {
            exchange->body += exchange->reply->read(qint64(64) * 1024);
            bounded();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, exchange, [exchange, maxBody] {
        exchange->idle.start();
        // A length announced past the limit ends the exchange before its body is read. A server
        // may announce none, so the bytes are counted as they come as well.
        const QVariant length = exchange->reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBody)
            exchange->abortFor(DavFailures::tooLarge(exchange->request.url, maxBody));
    });
    connect(reply, &QNetworkReply::readyRead, exchange, take);
    connect(reply, &QNetworkReply::downloadProgress, exchange,
            [exchange] { exchange->idle.start(); });
    connect(reply, &QNetworkReply::uploadProgress, exchange,
            [exchange] { exchange->idle.start(); });
    // The errors are only noted, not ignored, so Qt still breaks the connection off; they let the
    // failure name what was wrong with the certificate.
    connect(reply, &QNetworkReply::sslErrors, exchange,
            [exchange](const QList<QSslError>& errors) { exchange->sslErrors = errors; });
    connect(reply, &QNetworkReply::finished, exchange, [this, exchange, take] {
        // Bytes may still wait in the reply when it finishes, and must be taken before it is let
        // go.
        take();
        // Cleared here, so that the dropReply in finish has nothing left to abort.
        QNetworkReply* reply = std::exchange(exchange->reply, nullptr);
        reply->disconnect(exchange);
        reply->deleteLater();
        const QUrl url = exchange->request.url;
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // 0 stands for no HTTP answer at all: the name did not resolve, say, or the connection was
        // refused.
        const int status = code.isValid() ? code.toInt() : 0;
        qCDebug(lcBooks, "%s %s: %s, %lld bytes, %lld ms", exchange->request.method.constData(),
                qPrintable(DavAddress::shown(url)),
                exchange->abortedFor ? "given up"
                : status             ? QByteArray::number(status).constData()
                                     : "no answer",
                static_cast<long long>(exchange->body.size()),
                static_cast<long long>(exchange->clock.elapsed()));
        // Comes before the status and the network error: an abort shows up in Qt as a cancelled
        // operation, which would hide that the real cause was a timeout or the size.
        if (exchange->abortedFor) {
            finish(exchange, *exchange->abortedFor);
            return;
        }
        // The network error counts only where no status came. Qt also reports a 401 or 404 as an
        // error, but those are answers and are judged by their status.
        if (status == 0) {
            finish(exchange, DavFailures::forNetwork(reply->error(), exchange->sslErrors, url));
            return;
        }
        const QByteArray location = reply->rawHeader("Location");
        if (isRedirect(status) && !location.isEmpty()) {
            const QUrl to = url.resolved(QUrl::fromEncoded(location));
            // Counted before it is compared: with a limit of 3, the third redirect is followed and
            // the fourth ends the call.
            if (++exchange->redirects > m_limits.maxRedirects) {
                finish(exchange, DavFailures::tooManyRedirects(url, m_limits.maxRedirects));
                return;
            }
            if (!DavAddress::redirectAllowed(url, to)) {
                finish(exchange, DavFailures::redirectRefused(url, to));
                return;
            }
            exchange->request.url = to;
            // The same method and body are sent again, whatever the redirect's code, 303 included:
            // a PROPFIND turned into a GET would bring no multistatus.
            start(exchange);
            return;
        }
        Answer answer;
        answer.status = status;
        answer.body = std::move(exchange->body);
        answer.url = url;
        for (const QByteArray& name : reply->rawHeaderList())
            answer.nextcloud = answer.nextcloud || name.toLower().contains("nextcloud");
        finish(exchange, std::move(answer));
    });
    exchange->idle.start();
}

// The one place where an exchange under way ends with its result. Erasing the id decides who was
// first, so a late caller leaves without effect.
void CardDavClient::finish(Exchange* exchange, DavResult<Answer> result)
{
    if (m_exchanges.erase(exchange->id) == 0)
        return;
    exchange->deadline.stop();
    exchange->idle.stop();
    exchange->dropReply();
    // Taken out before the call, since done often sends the next request and so changes
    // m_exchanges. The exchange itself is deleted later, because its own handlers are still on the
    // stack here.
    const Done done = std::move(exchange->done);
    exchange->deleteLater();
    done(std::move(result));
}

// Gives up what is under way. Discovery and SyncRun take the cancelled answer as they take other
// failures, so a discovered or synced still follows, after this call has returned.
void CardDavClient::cancel()
{
    std::map<quint64, Exchange*> all;
    // Emptied first, so that a finish still to come for one of these exchanges finds no id and
    // does nothing.
    all.swap(m_exchanges);
    for (auto& [id, exchange] : all) {
        exchange->deadline.stop();
        exchange->idle.stop();
        exchange->dropReply();
        // Answered on the event loop, as every answer is.
        QTimer::singleShot(0, this,
                           [done = std::move(exchange->done)] { done(DavFailures::cancelled()); });
        exchange->deleteLater();
    }
}

// Discovery: the address given, then the principal, then its address book
// home and the books in it.
class CardDavClient::Discovery final : public std::enable_shared_from_this<Discovery>
{
public:
    Discovery(CardDavClient& client, Account account)
        : m_client(client), m_account(std::move(account))
    {}

    // First step: asks the address itself who the user's principal is. If the address turns out to
    // be an address book, that one book is the result and the remaining steps fall away. If no
    // principal is named, the address that answered is tried as the principal.
    void askPrincipal(const QUrl& url)
    {
        send(url, "0", DavXml::currentUserPrincipal(),
             [this](const DavXml::Multistatus& found, const QUrl& at) {
                 const DavXml::Response* self = selfOf(found, at);
                 if (self && self->isAddressBook) {
                     done(QList<AddressBookInfo>{book(*self, asCollection(at))});
                     return;
                 }
                 const QUrl principal = self && !self->principal.isEmpty()
                                            ? DavAddress::resolved(at, self->principal)
                                            : at;
                 if (!principal.isValid())
                     return fail(pointsNowhere(at));
                 askHome(principal);
             });
    }

private:
    using Next = std::function<void(const DavXml::Multistatus&, const QUrl&)>;

    // The callback holds a shared pointer to this object, and that is what keeps it alive between
    // requests; once an answer leads to no further request, it goes. The steps may therefore
    // capture a plain this, but the object has to be made with make_shared.
    void send(const QUrl& url, const QByteArray& depth, const QByteArray& body, Next next)
    {
        m_client.send(
            m_account, {"PROPFIND", url, depth, body},
            [self = shared_from_this(), next = std::move(next)](DavResult<Answer> answer) {
                if (!answer)
                    return self->fail(answer.error());
                Result<DavXml::Multistatus, DavFailure> found =
                    multistatusOf(answer.value(), self->m_account.user, Phase::Discovery,
                                  self->m_client.m_limits);
                if (!found)
                    return self->fail(found.error());
                next(found.value(), answer.value().url);
            });
    }

    void askHome(const QUrl& principal)
    {
        send(principal, "0", DavXml::addressBookHomeSet(),
             [this](const DavXml::Multistatus& found, const QUrl& at) {
                 // Where several homes are named, the first alone is searched.
                 const DavXml::Response* self = selfOf(found, at);
                 // Without a home set the address may be the home itself.
                 const QUrl home = self && !self->homes.isEmpty()
                                       ? DavAddress::resolved(at, self->homes.first())
                                       : at;
                 if (!home.isValid())
                     return fail(pointsNowhere(at));
                 listHome(home);
             });
    }

    // Depth 1 brings the home and its direct children, so a home that is itself an address book is
    // found too.
    void listHome(const QUrl& home)
    {
        send(home, "1", DavXml::collections(),
             [this](const DavXml::Multistatus& found, const QUrl& at) {
                 QList<AddressBookInfo> books;
                 QStringList seen;
                 for (const DavXml::Response& response : found.responses) {
                     if (!response.isAddressBook)
                         continue;
                     const QUrl url = DavAddress::resolved(at, response.href);
                     // One unusable address is passed over, so that it does not cost the user the
                     // other books.
                     if (!url.isValid() || !DavAddress::checkUrl(url))
                         continue;
                     const QUrl collection = asCollection(url);
                     // Compared after the closing slash is added, so that a book listed both with
                     // and without it appears once.
                     const QString key = DavAddress::shown(collection);
                     if (seen.contains(key))
                         continue;
                     seen.append(key);
                     books.append(book(response, collection));
                 }
                 if (books.isEmpty())
                     return fail({Kind::NotFound,
                                  QStringLiteral("There is no address book at %1. Give the full "
                                                 "address of the address book instead "
                                                 "(https://...).")
                                      .arg(DavAddress::serverText(DavAddress::shown(at), 200))});
                 done(books);
             });
    }

    static AddressBookInfo book(const DavXml::Response& response, const QUrl& url)
    {
        AddressBookInfo info;
        info.url = url;
        info.displayName = DavAddress::serverText(response.displayName, 200);
        // The user needs something to choose by, so a book without a name shows the last part of
        // its path.
        if (info.displayName.isEmpty())
            info.displayName = DavAddress::serverText(DavAddress::lastPart(url), 200);
        info.description = DavAddress::serverText(response.description, 500);
        return info;
    }

    static DavFailure pointsNowhere(const QUrl& at)
    {
        return {Kind::Protocol,
                QStringLiteral("The server at %1 names an address that cannot be read.")
                    .arg(hostOf(at))};
    }

    // Each path through the steps ends in one call of fail or done, after which nothing more may
    // be sent.
    void fail(const DavFailure& failure) { Q_EMIT m_client.discovered(failure); }
    void done(const QList<AddressBookInfo>& books) { Q_EMIT m_client.discovered(books); }

    CardDavClient& m_client;
    const Account m_account;
};

// A book's sync: from a token, or the whole book (by a sync-collection
// from no token, or by the ETags of a listing), then the cards that
// changed in batches.
class CardDavClient::SyncRun final : public std::enable_shared_from_this<SyncRun>
{
public:
    // The keys of known have to be card paths as an earlier sync reported them: they are compared
    // as they stand with the paths member returns.
    SyncRun(CardDavClient& client, Account account, const QUrl& book,
            QHash<QString, QByteArray> known)
        : m_client(client), m_account(std::move(account)), m_book(asCollection(book)),
          m_bookPath(DavAddress::canonicalPath(m_book)), m_known(std::move(known))
    {}

    void start(const QByteArray& token)
    {
        if (token.isEmpty())
            askForToken();
        else
            syncFrom(token, false);
    }

private:
    using Next = std::function<void(const Answer&)>;

    // Asks the book's own address. As in Discovery, the shared pointer in the callback keeps the
    // run alive, and next is called only for an HTTP answer, of whatever status.
    void send(const QByteArray& method, const QByteArray& depth, const QByteArray& body, Next next)
    {
        m_client.send(
            m_account, {method, m_book, depth, body},
            [self = shared_from_this(), next = std::move(next)](DavResult<Answer> answer) {
                if (!answer)
                    return self->fail(answer.error());
                next(answer.value());
            });
    }

    // On nothing returned, the failure has already been emitted, so the caller must simply return.
    std::optional<DavXml::Multistatus> read(const Answer& answer)
    {
        Result<DavXml::Multistatus, DavFailure> found =
            multistatusOf(answer, m_account.user, Phase::Book, m_client.m_limits);
        if (!found) {
            fail(found.error());
            return std::nullopt;
        }
        return std::move(found).value();
    }

    // The path of a member card of the book named by href; none for the
    // book itself, a collection inside it or anything outside it.
    std::optional<QString> member(const QString& href) const
    {
        const QUrl url = DavAddress::resolved(m_book, href);
        if (!url.isValid() || !DavAddress::sameOrigin(url, m_book))
            return std::nullopt;
        const QString path = DavAddress::canonicalPath(url);
        // With m_bookPath at /dav/work/, /dav/work/1.vcf is a member. /dav/work/ itself has the
        // same length, /dav/work/old/ ends in a slash and /dav/workshop/2.vcf lacks the prefix, so
        // these three are not.
        if (!path.startsWith(m_bookPath) || path.size() == m_bookPath.size() || path.endsWith(u'/'))
            return std::nullopt;
        return path;
    }

    // Whether the book names itself in the response.
    bool isBook(const QString& href) const
    {
        const QUrl url = DavAddress::resolved(m_book, href);
        return url.isValid() && DavAddress::canonicalPath(asCollection(url)) == m_bookPath;
    }

    // Records a card under the limit on their number. A card already listed may be updated even
    // when the limit is reached. On false the failure has been emitted, and the caller must stop.
    bool list(const QString& path, const QByteArray& etag)
    {
        if (!m_listed.contains(path) && m_listed.size() >= Contact::MaxInFile) {
            fail({Kind::TooLarge, QStringLiteral("The address book holds more than %1 cards, "
                                                 "more than Tarnivel takes.")
                                      .arg(Contact::MaxInFile)});
            return false;
        }
        m_listed.insert(path, etag);
        return true;
    }

    void askForToken()
    {
        send("PROPFIND", "0", DavXml::bookSyncToken(), [this](const Answer& answer) {
            const std::optional<DavXml::Multistatus> found = read(answer);
            if (!found)
                return;
            const DavXml::Response* self = selfOf(*found, m_book);
            // The token's value is not used, only the fact that the book has one: a
            // sync-collection from an empty token then lists the whole book and brings its own
            // token for next time.
            if (self && !self->syncToken.isEmpty())
                syncFrom({}, true);
            else
                listEtags();
        });
    }

    // complete says whether this is a walk through the whole book; it stays the same over the
    // rounds of one walk, though the token changes.
    void syncFrom(const QByteArray& token, bool complete)
    {
        send("REPORT", "0", DavXml::syncCollection(token),
             [this, token, complete](const Answer& answer) {
                 const int status = answer.status;
                 // A 403 or 409 counts as a refused token only when the body says so. While
                 // changes are asked from a kept token, another 403 is a failure to report, such
                 // as missing rights; in a walk through the whole book it means that the ETag
                 // listing should be tried.
                 const bool refused =
                     ((status == 403 || status == 409) && DavXml::refusesSyncToken(answer.body)) ||
                     status == 400 || status == 412;
                 if (refused || (complete && (status == 403 || status == 405 || status == 501))) {
                     // The token is no longer taken, or the book takes none: the
                     // whole book instead.
                     m_listed.clear();
                     m_changes.removed.clear();
                     // Each fallback leads one way, from the kept token to the whole book and from
                     // there to the ETags, so refusals cannot make it circle. What earlier rounds
                     // gathered was cleared above, as the new listing starts over.
                     if (complete || token.isEmpty())
                         listEtags();
                     else
                         syncFrom({}, true);
                     return;
                 }
                 const std::optional<DavXml::Multistatus> found = read(answer);
                 if (!found)
                     return;
                 bool more = false;
                 for (const DavXml::Response& response : found->responses) {
                     const std::optional<QString> path = member(response.href);
                     if (!path) {
                         // RFC 6578: the book's own 507 says the answer was cut short.
                         more = more || (response.status == 507 && isBook(response.href));
                         continue;
                     }
                     if (response.status == 404) {
                         // Rounds can contradict each other, and the later one wins: a card listed
                         // and then deleted leaves m_listed, and one deleted and then back leaves
                         // removed.
                         m_listed.remove(*path);
                         if (!m_changes.removed.contains(*path))
                             m_changes.removed.append(*path);
                     } else if (!response.etag.isEmpty() ||
                                (response.status >= 200 && response.status < 300)) {
                         m_changes.removed.removeAll(*path);
                         if (!list(*path, response.etag))
                             return;
                     }
                 }
                 // Another round needs a token that moved; a server repeating the same one would
                 // otherwise be asked the same question again.
                 if (more && !found->syncToken.isEmpty() && found->syncToken != token &&
                     ++m_rounds < 1000) {
                     syncFrom(found->syncToken, complete);
                     return;
                 }
                 conclude(complete, found->syncToken);
             });
    }

    // The way for a book without sync tokens: depth 1 lists its members with their ETags, and the
    // comparison with the known ones is done here.
    void listEtags()
    {
        send("PROPFIND", "1", DavXml::memberEtags(), [this](const Answer& answer) {
            const std::optional<DavXml::Multistatus> found = read(answer);
            if (!found)
                return;
            for (const DavXml::Response& response : found->responses) {
                const std::optional<QString> path = member(response.href);
                if (!path || response.isCollection || response.etag.isEmpty())
                    continue;
                const QString type = response.contentType.toLower();
                // Tested by prefix, since parameters may follow, as in text/vcard; charset=utf-8.
                // A member without a content type is taken for a card.
                if (!type.isEmpty() && !type.startsWith(u"text/vcard") &&
                    !type.startsWith(u"text/x-vcard") && !type.startsWith(u"text/directory"))
                    continue;
                if (!list(*path, response.etag))
                    return;
            }
            conclude(true, {});
        });
    }

    // Turns the listing into work. With a:1, b:2 and c:3 known, and a:1, b:5 and d:7 listed in a
    // whole walk, c is removed and b and d are fetched. In a partial sync a card not listed is
    // unchanged, so removed stays as the server gave it.
    void conclude(bool complete, const QByteArray& token)
    {
        m_changes.complete = complete;
        m_changes.syncToken = token;
        if (complete) {
            m_changes.etags = m_listed;
            QStringList gone;
            for (auto it = m_known.cbegin(); it != m_known.cend(); ++it) {
                if (!m_listed.contains(it.key()))
                    gone.append(it.key());
            }
            gone.sort();
            m_changes.removed = gone;
        }
        for (auto it = m_listed.cbegin(); it != m_listed.cend(); ++it) {
            const auto known = m_known.constFind(it.key());
            // A card without an ETag cannot be compared and is fetched each time it is listed.
            if (known == m_known.cend() || known.value() != it.value() || it.value().isEmpty())
                m_wanted.append(it.key());
        }
        // A hash has no fixed order; sorting makes the batches the same for the same listing.
        m_wanted.sort();
        fetchNext();
    }

    // Fetches one batch and calls itself from the answer, so the batches go one after another.
    // With nothing wanted, synced is emitted straight away.
    void fetchNext()
    {
        if (m_wanted.isEmpty()) {
            Q_EMIT m_client.synced(m_changes);
            return;
        }
        // At least one card per batch: an empty batch would take nothing off m_wanted and the run
        // would never end. With a batch of 50, 120 cards go as 50, 50 and 20.
        const QStringList batch = m_wanted.mid(0, std::max(1, m_client.m_limits.batch));
        m_wanted.remove(0, batch.size());
        send("REPORT", "1", DavXml::multiget(batch), [this, batch](const Answer& answer) {
            const std::optional<DavXml::Multistatus> found = read(answer);
            if (!found)
                return;
            QStringList unanswered = batch;
            for (const DavXml::Response& response : found->responses) {
                const std::optional<QString> path = member(response.href);
                // Drops a card that was not asked for in this batch, and a second response for one
                // already handled.
                if (!path || !unanswered.removeOne(*path))
                    continue;
                if (response.status == 404 || response.addressData.isEmpty()) {
                    // Gone since it was listed.
                    m_changes.etags.remove(*path);
                    // Reported as removed only if it was known before; a card that came and went
                    // between two syncs concerns nobody.
                    if (m_known.contains(*path) && !m_changes.removed.contains(*path))
                        m_changes.removed.append(*path);
                    continue;
                }
                // Summed over the batches, whereas maxBody bounds a single answer.
                m_bytes += response.addressData.size();
                if (m_bytes > m_client.m_limits.maxBook)
                    return fail({Kind::TooLarge,
                                 QStringLiteral("The address book's cards come to more than %1 "
                                                "MB, more than Tarnivel takes.")
                                     .arg(m_client.m_limits.maxBook / (qsizetype(1024) * 1024))});
                // The ETag sent along with the text is preferred, since the card may have changed
                // after it was listed.
                const QByteArray etag =
                    response.etag.isEmpty() ? m_listed.value(*path) : response.etag;
                m_changes.changed.append({*path, etag, response.addressData});
                if (m_changes.complete)
                    m_changes.etags.insert(*path, etag);
            }
            // A card the server did not send is not taken as known.
            for (const QString& path : std::as_const(unanswered))
                m_changes.etags.remove(path);
            fetchNext();
        });
    }

    void fail(const DavFailure& failure) { Q_EMIT m_client.synced(failure); }

    CardDavClient& m_client;
    const Account m_account;
    const QUrl m_book;
    const QString m_bookPath; // ends in "/"
    const QHash<QString, QByteArray> m_known;
    // Path to ETag of the cards listed so far, over the rounds of the walk; the ETag may be empty.
    QHash<QString, QByteArray> m_listed;
    // Paths still to fetch; each batch is taken off the front.
    QStringList m_wanted;
    BookChanges m_changes;
    qsizetype m_bytes = 0;
    int m_rounds = 0;
};

// The address worked out from what the user typed is also the origin the password is given for.
// One that cannot be used is answered from the event loop, so discovered is not emitted inside
// this call.
void CardDavClient::discover(const BookAccount& account, const QString& password)
{
    Result<QUrl, DavFailure> start = DavAddress::discoveryStart(account.server);
    if (!start) {
        QTimer::singleShot(0, this,
                           [this, failure = start.error()] { Q_EMIT discovered(failure); });
        return;
    }
    auto discovery =
        std::make_shared<Discovery>(*this, Account{start.value(), account.user, password});
    discovery->askPrincipal(start.value());
}

// An empty syncToken asks for the whole book; knownEtags then decides which cards are fetched and
// which count as removed.
void CardDavClient::sync(const QUrl& book, const QString& user, const QString& password,
                         const QByteArray& syncToken, const QHash<QString, QByteArray>& knownEtags)
{
    std::optional<DavFailure> refused;
    if (!book.isValid() || book.host().isEmpty())
        refused = DavFailure{Kind::NotFound, QStringLiteral("The address book's address cannot "
                                                            "be read: look for the account's "
                                                            "address books again.")};
    else if (Result<void, DavFailure> checked = DavAddress::checkUrl(book); !checked)
        refused = checked.error();
    if (refused) {
        QTimer::singleShot(0, this, [this, failure = *refused] { Q_EMIT synced(failure); });
        return;
    }
    // Here the book's own address is the origin the password belongs to.
    auto run = std::make_shared<SyncRun>(*this, Account{book, user, password}, book, knownEtags);
    run->start(syncToken);
}
