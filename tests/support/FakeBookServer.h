#pragma once

#include "books/BookServer.h"

#include <QPointer>
#include <QTimer>

// A server that answers what the test gives it: each discovery and each sync
// waits until the test answers it (answerDiscovery, answerSync), as a real
// server's answers come later, or at once on the event loop where an answer
// was set beforehand. Records what was asked, the password included, so a
// test sees which password went where.
class FakeBookServer final : public BookServer
{
public:
    struct Asked
    {
        QString what;   // "discover" or "sync"
        QString server; // the typed server, or the book's URL
        QString user;
        QString password;
        QByteArray syncToken;
    };

    void discover(const BookAccount& account, const QString& password, QObject* context,
                  Discovered done) override
    {
        asked.append({QStringLiteral("discover"), account.server, account.user, password, {}});
        m_discovered = std::move(done);
        m_discoveryContext = context;
        if (nextDiscovery)
            QTimer::singleShot(0, context,
                               [this] { answerDiscovery(*std::exchange(nextDiscovery, {})); });
    }

    void sync(const QUrl& book, const QString& user, const QString& password,
              const QByteArray& syncToken, const QHash<QString, QByteArray>&, QObject* context,
              Synced done) override
    {
        asked.append({QStringLiteral("sync"), book.toString(), user, password, syncToken});
        m_synced = std::move(done);
        m_syncContext = context;
        if (nextSync)
            QTimer::singleShot(0, context, [this] { answerSync(*std::exchange(nextSync, {})); });
    }

    void cancelAll() override { ++cancels; }

    bool syncWaiting() const { return m_synced != nullptr && m_syncContext; }

    void answerDiscovery(DavResult<QList<AddressBookInfo>> result)
    {
        if (auto done = std::exchange(m_discovered, nullptr); done && m_discoveryContext)
            done(std::move(result));
    }

    void answerSync(DavResult<BookChanges> result)
    {
        if (auto done = std::exchange(m_synced, nullptr); done && m_syncContext)
            done(std::move(result));
    }

    std::optional<DavResult<QList<AddressBookInfo>>> nextDiscovery;
    std::optional<DavResult<BookChanges>> nextSync;
    QList<Asked> asked;
    int cancels = 0;

private:
    Discovered m_discovered;
    QPointer<QObject> m_discoveryContext;
    Synced m_synced;
    QPointer<QObject> m_syncContext;
};
