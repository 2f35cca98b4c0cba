#pragma once

#include "books/BookTypes.h"
#include "import/Contact.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// The XML a CardDAV client sends (PROPFIND and REPORT bodies) and the 207
// multistatus it reads back, as plain structs. The answer comes from a
// server that may be hostile: a document with a DTD or an entity reference
// is refused before anything is expanded, and its size, nesting, count of
// responses and every text kept are bounded.
namespace DavXml {

struct Limits
{
    qsizetype maxBody = qsizetype(32) * 1024 * 1024; // the whole document
    int maxDepth = 32;                               // elements inside one another
    int maxResponses = Contact::MaxInFile;
    qsizetype maxText = qsizetype(8) * 1024;    // an href, an ETag, a name, a token
    qsizetype maxCard = qsizetype(1024) * 1024; // one card's address-data
};

// One <response>: a resource and the properties the server found for it
// (those of a propstat whose status is not 2xx are left out, as a server
// says 404 for each property it does not have).
struct Response
{
    QString href;   // as the server wrote it: relative or absolute, still percent-encoded
    int status = 0; // the response's own status (404: gone, in a sync); 0 where it has none
    bool isCollection = false;
    bool isAddressBook = false;
    QString displayName;
    QString description; // CardDAV's addressbook-description
    QString contentType;
    QByteArray etag;
    QByteArray syncToken;
    QByteArray addressData; // the vCard, from a multiget
    QString principal;      // current-user-principal's href
    QStringList homes;      // addressbook-home-set's hrefs
};

struct Multistatus
{
    QList<Response> responses;
    QByteArray syncToken; // the top level's, in the answer to a sync-collection
};

// PROPFIND (Depth 0) for the user's principal, with what tells whether the
// address is itself an address book.
QByteArray currentUserPrincipal();
// PROPFIND (Depth 0) on the principal for where its address books live.
QByteArray addressBookHomeSet();
// PROPFIND (Depth 1) on the home: each collection's kind, name,
// description, sync-token and ETag.
QByteArray collections();
// PROPFIND (Depth 1) on a book for its members' ETags and kinds.
QByteArray memberEtags();
// PROPFIND (Depth 0) on a book for its sync-token, where it has one.
QByteArray bookSyncToken();
// REPORT sync-collection from token (empty: the whole book), sync-level 1.
QByteArray syncCollection(const QByteArray& token);
// REPORT addressbook-multiget of hrefs (absolute paths), with ETag and card.
QByteArray multiget(const QStringList& hrefs);

// The multistatus of body; Kind::Protocol for what is no multistatus (a
// DTD, an entity reference, broken XML, another root), Kind::TooLarge past
// the limits.
Result<Multistatus, DavFailure> parse(QByteArrayView body, const Limits& limits = {});

// Whether body is a DAV:error that names DAV:valid-sync-token: the server
// no longer takes the token given. Hostile bodies read as false.
bool refusesSyncToken(QByteArrayView body, const Limits& limits = {});

// The number of an HTTP status line ("HTTP/1.1 404 Not Found"); 0 for none.
int statusCode(QStringView line);

} // namespace DavXml
