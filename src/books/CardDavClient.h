#pragma once

#include "books/BookTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>

class QNetworkAccessManager;

// What the client and its requests pass between them (CardDavClient.cpp).
namespace CardDavHttp {
struct Request;
struct Account;
struct Answer;
} // namespace CardDavHttp

// Reads the user's address books from a CardDAV server; never writes to it.
// Each call answers once, through its signal, on the event loop (never
// before it returns); nothing blocks.
//
// What it holds to, whatever the server does:
// - HTTPS with the system's certificate authorities; plain HTTP to this
//   computer only, refused before any connection to another.
// - The password goes only as an Authorization: Basic header it builds
//   itself, only to the origin the user gave, its host over HTTPS, or HTTPS
//   on the same site; it is never logged.
// - Redirects are followed by hand, at most Limits::maxRedirects: to HTTPS
//   anywhere, to plain HTTP only on the same scheme, host and port.
// - Every answer is bounded in size (the reply is given up as soon as it
//   passes the bound), in count of cards and in time (a deadline for each
//   request and an idle timeout).
//
// A test hook: the environment variable TARNIVEL_CA_CERTIFICATES names a PEM
// file whose certificates are trusted beside the system's, read when the
// client is made; the tests' own certificate authority comes in this way.
class CardDavClient final : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        std::chrono::milliseconds deadline{
            std::chrono::seconds(60)};                            // one request, redirects included
        std::chrono::milliseconds idle{std::chrono::seconds(20)}; // nothing received meanwhile
        qsizetype maxBody = qsizetype(32) * 1024 * 1024;          // one answer
        qsizetype maxCard = qsizetype(1024) * 1024;               // one card
        qsizetype maxBook = qsizetype(256) * 1024 * 1024;         // every card of one sync together
        int batch = 100;                                          // cards asked for in one multiget
        int maxRedirects = 5;
    };

    explicit CardDavClient(QNetworkAccessManager& network, QObject* parent = nullptr);
    CardDavClient(QNetworkAccessManager& network, const Limits& limits, QObject* parent = nullptr);
    ~CardDavClient() override;
    Q_DISABLE_COPY_MOVE(CardDavClient)

    // The address books of the account: from the address the user typed to
    // the user's principal, its address book home and the books in it; or
    // the book itself where the address is one.
    void discover(const BookAccount& account, const QString& password);

    // What changed in book since syncToken (empty: the whole book, where
    // only the cards whose ETag differs from knownEtags are fetched).
    void sync(const QUrl& book, const QString& user, const QString& password,
              const QByteArray& syncToken, const QHash<QString, QByteArray>& knownEtags);

    // Ends every request under way; each call they belong to answers
    // Kind::Cancelled.
    void cancel();

Q_SIGNALS:
    void discovered(const DavResult<QList<AddressBookInfo>>& books);
    void synced(const DavResult<BookChanges>& changes);

private:
    using Request = CardDavHttp::Request;
    using Account = CardDavHttp::Account;
    using Answer = CardDavHttp::Answer;
    using Done = std::function<void(DavResult<Answer>)>;
    class Exchange;
    class Discovery;
    class SyncRun;

    void send(const Account& account, Request request, Done done);
    void start(Exchange* exchange);
    void finish(Exchange* exchange, DavResult<Answer> result);

    QNetworkAccessManager& m_network;
    Limits m_limits;
    QSslConfiguration m_tls;
    quint64 m_nextId = 1;
    std::map<quint64, Exchange*> m_exchanges;
};
