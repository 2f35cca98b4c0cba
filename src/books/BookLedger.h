#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What each address book brought into the directory, so that a later sync
// changes and removes only the entries a book's cards made, and never one of
// the user's. Kept in address-books.json beside the directory file, whose own
// format knows nothing of the books.
//
// A ledger that cannot be read is taken as empty: the entries the books
// brought are then the user's own, and each book's next sync is a first one,
// judged by number against the directory, so that nothing is added twice and
// nothing is removed.
class BookLedger final
{
public:
    // Larger files are refused before they are read.
    static constexpr qint64 MaxBytes = qint64(64) * 1024 * 1024;
    // The longest line, address, token or ETag the file may hold: more than
    // any entry the import makes, or any server sends.
    static constexpr int MaxText = 8192;
    // The file's layout; a file of a later layout is refused, not guessed at.
    static constexpr int Layout = 1;

    // One entry a card brought, as the directory list holds it, and the kind
    // of its number (cell, home, ...) that tells which of a card's entries a
    // new one takes the place of.
    struct Entry
    {
        QString line;
        QString kind;

        bool operator==(const Entry&) const = default;
    };

    struct Card
    {
        QByteArray etag;
        QList<Entry> entries;
        // Lines the card brought that the user has since changed or deleted:
        // never brought again while the card still gives them.
        QStringList dropped;

        bool operator==(const Card&) const = default;
    };

    struct Book
    {
        QByteArray syncToken;
        QMap<QString, Card> cards; // by the card's href

        bool operator==(const Book&) const = default;
    };

    // address-books.json in the folder of the directory file.
    static QString pathBeside(const QString& directoryPath);

    // Reads the ledger at path; a missing file is an empty ledger. A file
    // that is no ordinary file, larger than MaxBytes, no JSON, or not laid out
    // as this program writes it fails with a message that says so, and the
    // ledger is empty then.
    Result<void> load(const QString& path);
    // Replaces the file at path atomically (AtomicFile).
    Result<void> save(const QString& path) const;

    bool contains(const QString& url) const { return m_books.contains(url); }
    // The record of the book at url; empty when the ledger does not know it.
    Book book(const QString& url) const { return m_books.value(url); }
    void setBook(const QString& url, const Book& book);
    // The book is no longer kept; its entries in the directory are left alone.
    void forget(const QString& url);
    QStringList urls() const { return m_books.keys(); }

private:
    QMap<QString, Book> m_books; // by the book's URL
};
