#pragma once

#include "books/BookTypes.h"

#include <QByteArrayView>
#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QUrl>

// What a failed request to an address book server tells the user: the
// kind to branch on and a plain message that says what to do. Only the
// server's host and the address asked (without a user name) are shown of
// what came from outside.
namespace DavFailures {

// What was asked: discovery's steps, where a missing resource means no
// CardDAV service there, or a book already found.
enum class Phase
{
    Discovery,
    Book,
};

// A status that is no answer to use (a 401, a 404, a 500, a 200 where a
// 207 belongs). body is the server's text with it; nextcloud whether its
// headers name Nextcloud.
DavFailure forStatus(int status, const QUrl& url, QByteArrayView body, bool nextcloud,
                     const QString& user, Phase phase);

// A request that got no status: the name unknown, the connection refused,
// a certificate not trusted.
DavFailure forNetwork(QNetworkReply::NetworkError error, const QList<QSslError>& sslErrors,
                      const QUrl& url);

// The certificate's problem in words: "the certificate is not trusted ...".
QString certificateProblem(const QList<QSslError>& errors, const QString& host);

DavFailure tooLarge(const QUrl& url, qsizetype limit);
DavFailure timedOut(const QUrl& url);
DavFailure cancelled();
DavFailure tooManyRedirects(const QUrl& url, int limit);
// A redirect not followed: to plain HTTP elsewhere, or with a user name in it.
DavFailure redirectRefused(const QUrl& from, const QUrl& to);

} // namespace DavFailures
