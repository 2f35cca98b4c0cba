#include "BooksModule.h"

#include "books/DavBookServer.h"
#include "platform/KeychainSecretStore.h"

#include <QNetworkAccessManager>

extern "C" Q_DECL_EXPORT void tarnivel_books_services_1(BookServer** server, SecretStore** secrets)
{
    // Made once, on the first call, and kept for the program's life: the
    // module is never unloaded.
    static auto* network = new QNetworkAccessManager;
    static auto* books = new DavBookServer(*network);
    static auto* keyring = new KeychainSecretStore;
    *server = books;
    *secrets = keyring;
}
