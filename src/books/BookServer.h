#pragma once

#include "books/BookTypes.h"

#include <QObject>

#include <functional>

// The servers that hold the user's address books, as the program's windows
// and its sync ask them: the books of an account, and what changed in a book.
// Each call answers once, later, through done, on the event loop; context
// ends the delivery when it is destroyed first. Nothing is written to a
// server. The real one speaks CardDAV (DavBookServer); tests pass a double.
class BookServer
{
public:
    virtual ~BookServer() = default;

    using Discovered = std::function<void(DavResult<QList<AddressBookInfo>>)>;
    using Synced = std::function<void(DavResult<BookChanges>)>;

    virtual void discover(const BookAccount& account, const QString& password, QObject* context,
                          Discovered done) = 0;
    // The changes since syncToken (or, where the server keeps none, since
    // the cards had the ETags known); everything when both are empty.
    virtual void sync(const QUrl& book, const QString& user, const QString& password,
                      const QByteArray& syncToken, const QHash<QString, QByteArray>& knownEtags,
                      QObject* context, Synced done) = 0;
    // Every request under way answers Cancelled.
    virtual void cancelAll() = 0;
};
