#pragma once

#include "books/BookServer.h"
#include "platform/SecretStore.h"

#include <optional>

// The address books' server and the secret service as the program uses them:
// both live in the address books' module, loaded the first time either is
// asked (BooksModule). A module that cannot be loaded makes every ask fail
// with the reason, the same way each time; a loaded module stays loaded.
class ModuleBookServices final : public BookServer, public SecretStore
{
public:
    void discover(const BookAccount& account, const QString& password, QObject* context,
                  Discovered done) override;
    void sync(const QUrl& book, const QString& user, const QString& password,
              const QByteArray& syncToken, const QHash<QString, QByteArray>& knownEtags,
              QObject* context, Synced done) override;
    void cancelAll() override;

    void read(const QString& key, QObject* context, ReadDone done) override;
    void write(const QString& key, const QString& secret, QObject* context, Done done) override;
    void remove(const QString& key, QObject* context, Done done) override;

private:
    struct Loaded
    {
        BookServer* server = nullptr;
        SecretStore* secrets = nullptr;
    };
    Result<Loaded> loaded();

    std::optional<Result<Loaded>> m_loaded;
};
