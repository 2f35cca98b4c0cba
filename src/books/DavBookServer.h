#pragma once

#include "books/BookServer.h"
#include "books/CardDavClient.h"

#include <QObject>

class QNetworkAccessManager;

// The servers of the user's address books, spoken to in CardDAV: a client
// of its own for each call, so that one book's slow server holds up no
// other's.
class DavBookServer final : public QObject, public BookServer
{
    Q_OBJECT

public:
    explicit DavBookServer(QNetworkAccessManager& network,
                           CardDavClient::Limits limits = CardDavClient::Limits{},
                           QObject* parent = nullptr);

    void discover(const BookAccount& account, const QString& password, QObject* context,
                  Discovered done) override;
    void sync(const QUrl& book, const QString& user, const QString& password,
              const QByteArray& syncToken, const QHash<QString, QByteArray>& knownEtags,
              QObject* context, Synced done) override;
    void cancelAll() override;

private:
    CardDavClient* client();

    QNetworkAccessManager& m_network;
    const CardDavClient::Limits m_limits;
};
