/*
 * Runs each discover or sync on a new CardDavClient, whose one answering signal is connected to a
 * lambda before the request starts. The lambda schedules the client's deletion and hands the
 * answer to done, unless context has been destroyed meanwhile. Clients are children of this
 * object, which is how cancelAll finds them.
 */
#include "DavBookServer.h"

#include <QPointer>

DavBookServer::DavBookServer(QNetworkAccessManager& network, CardDavClient::Limits limits,
                             QObject* parent)
    : QObject(parent), m_network(network), m_limits(limits)
{}

CardDavClient* DavBookServer::client()
{
    return new CardDavClient(m_network, m_limits, this);
}

void DavBookServer::discover(const BookAccount& account, const QString& password, QObject* context,
                             Discovered done)
{
    CardDavClient* asking = client();
    connect(asking, &CardDavClient::discovered, this,
            [asking, guard = QPointer<QObject>(context),
             done = std::move(done)](const DavResult<QList<AddressBookInfo>>& books) {
                // The client is still emitting its signal here, so it may only be deleted later.
                // The connection hangs on this object, not on context, so the client goes away
                // even when context is gone.
                asking->deleteLater();
                if (guard)
                    done(books);
            });
    asking->discover(account, password);
}

void DavBookServer::sync(const QUrl& book, const QString& user, const QString& password,
                         const QByteArray& syncToken, const QHash<QString, QByteArray>& knownEtags,
                         QObject* context, Synced done)
{
    CardDavClient* asking = client();
    connect(asking, &CardDavClient::synced, this,
            [asking, guard = QPointer<QObject>(context),
             done = std::move(done)](const DavResult<BookChanges>& changes) {
                asking->deleteLater();
                if (guard)
                    done(changes);
            });
    asking->sync(book, user, password, syncToken, knownEtags);
}

void DavBookServer::cancelAll()
{
    for (CardDavClient* asking : findChildren<CardDavClient*>(Qt::FindDirectChildrenOnly))
        asking->cancel();
}
