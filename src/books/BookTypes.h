#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the address books on a server and the program say to each other: an
// account, the books found on it, the cards of a book and what changed in it
// since the last look. Nothing here is written to the server.

// An account as the user gave it: the address of the server (a full URL, a
// host, or an e-mail address whose domain is the host) and the user name.
// The password is never kept here: it lives in the desktop's secret service.
struct BookAccount
{
    QString server; // as typed
    QString user;
};

// One address book found on the server.
struct AddressBookInfo
{
    QUrl url;            // the collection, ending in "/"
    QString displayName; // the server's name for it, or the last part of its path
    QString description; // may be empty

    bool operator==(const AddressBookInfo&) const = default;
};

// One card of a book as the server holds it: its address within the book,
// its version (ETag) and its vCard text, read with the import's vCard reader.
struct BookCard
{
    QString href; // the path on the server, as it names the card
    QByteArray etag;
    QByteArray vcard;

    bool operator==(const BookCard&) const = default;
};

// What a sync learned of a book.
struct BookChanges
{
    // The whole book was listed (a first sync, a token the server no longer
    // takes, a server without tokens): a card known before and not listed is
    // gone. When false, only the cards listed in changed and removed moved.
    bool complete = false;
    QList<BookCard> changed; // new or changed cards, with their text
    QStringList removed;     // hrefs of cards deleted on the server
    QByteArray syncToken;    // to give next time; empty where the server has none
    // Where complete is true: every card's ETag, so that the next whole
    // listing (a server without tokens, a token refused) fetches only those
    // whose ETag moved.
    QHash<QString, QByteArray> etags;
};

// Why a request to the server failed, with a message for the user that
// says what to do.
struct DavFailure
{
    enum class Kind
    {
        UnknownHost,       // the name does not resolve
        Unreachable,       // refused, no route, reset
        Tls,               // certificate or handshake
        Insecure,          // plain HTTP to another host than this computer
        Unauthorized,      // wrong user name or password
        AppPasswordNeeded, // the server wants an app password (Nextcloud with 2FA, iCloud)
        OAuthOnly,         // Google: no password access at all
        NotFound,          // no CardDAV service or book at the address
        Redirect,          // a redirect refused (to another host over HTTP, too many)
        TooLarge,          // a response past the bounds
        TimedOut,          // no answer, or too slow an answer
        Protocol,          // an answer that is no CardDAV (bad XML, a DTD, no multistatus)
        Cancelled,         // the program gave up the request (a dial, the user)
    };
    Kind kind = Kind::Protocol;
    QString message;
};

template <typename T> using DavResult = Result<T, DavFailure>;
