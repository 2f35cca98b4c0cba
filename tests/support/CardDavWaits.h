/*
 * Turns the client's signal-based discovery and sync into plain calls that return a result, so a
 * test can read top to bottom. Both helpers connect first, make the call, then run the event loop
 * until the signal has filled a local optional. failureOf() reduces either result to a text to
 * compare.
 */
#pragma once

// A CardDAV client's call and its one answer, waited for on the event loop.
// An answer given before the call returns, or none in time, reads as a
// failure that says so.

#include "books/CardDavClient.h"

#include <QTest>

#include <optional>

namespace CardDavWaits {

// Milliseconds, the limit qWaitFor() gets; a wait ends sooner, once the answer is in.
constexpr int Patience = 20000;

template <typename T> DavResult<T> missing(const char* why)
{
    return DavFailure{DavFailure::Kind::Protocol, QString::fromLatin1(why)};
}

inline DavResult<QList<AddressBookInfo>>
discover(CardDavClient& client, const QString& server, const QString& user = QStringLiteral("ann"),
         const QString& password = QStringLiteral("s3cret"))
{
    std::optional<DavResult<QList<AddressBookInfo>>> got;
    // Declared after got, so it is destroyed first. That cuts the connection on each return path,
    // and a late answer cannot write into a local that is gone.
    QObject context;
    QObject::connect(&client, &CardDavClient::discovered, &context,
                     [&](const DavResult<QList<AddressBookInfo>>& books) { got.emplace(books); });
    client.discover({server, user}, password);
    // Filled already means the signal came from inside the call, before the event loop ran.
    if (got)
        return missing<QList<AddressBookInfo>>("(answered before the call returned)");
    if (!QTest::qWaitFor([&] { return got.has_value(); }, Patience))
        return missing<QList<AddressBookInfo>>("(the client gave no answer)");
    return *got;
}

inline DavResult<BookChanges> sync(CardDavClient& client, const QUrl& book, const QByteArray& token,
                                   const QHash<QString, QByteArray>& known = {},
                                   const QString& user = QStringLiteral("ann"),
                                   const QString& password = QStringLiteral("s3cret"))
{
    std::optional<DavResult<BookChanges>> got;
    QObject context;
    QObject::connect(&client, &CardDavClient::synced, &context,
                     [&](const DavResult<BookChanges>& changes) { got.emplace(changes); });
    client.sync(book, user, password, token, known);
    if (got)
        return missing<BookChanges>("(answered before the call returned)");
    if (!QTest::qWaitFor([&] { return got.has_value(); }, Patience))
        return missing<BookChanges>("(the client gave no answer)");
    return *got;
}

// A success gives a fixed text instead of an empty one, so a comparison with an expected message
// fails readably.
template <typename T> QString failureOf(const DavResult<T>& result)
{
    return result ? QStringLiteral("(it succeeded)") : result.error().message;
}

} // namespace CardDavWaits
