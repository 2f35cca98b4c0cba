/*
 * Passes address book and secret requests on to a module that is loaded at the first of them. Each
 * request asks loaded() for the module's two services, then either forwards its arguments to one
 * of them or answers with a failure that says why the loading did not work. cancelAll() is the
 * exception and never loads anything.
 */
#include "ModuleBookServices.h"

#include "books/BooksModule.h"
#include "platform/ProgramModule.h"

#include <QTimer>

#ifndef TARNIVEL_BOOKS_MODULE_NAME
// This default and the next give way to a definition from the build.
#define TARNIVEL_BOOKS_MODULE_NAME "tarnivel-books.so"
#endif
#ifndef TARNIVEL_LIB_FROM_BIN
#define TARNIVEL_LIB_FROM_BIN "../lib/tarnivel"
#endif

namespace {

QString notLoaded(const Failure& why)
{
    return QStringLiteral("The address books cannot be loaded: ") + why.message;
}

// A failure answers later, as the services' own answers do.
template <typename Done, typename Value> void answerLater(QObject* context, Done done, Value value)
{
    // The zero timer runs done from the event loop, after the request has returned to its caller.
    // With context as the receiver, the answer is dropped if context is destroyed first.
    QTimer::singleShot(0, context,
                       [done = std::move(done), value = std::move(value)] { done(value); });
}

} // namespace

// The first outcome is kept, success or failure: after a failed load, later requests get the same
// error without another try.
Result<ModuleBookServices::Loaded> ModuleBookServices::loaded()
{
    if (!m_loaded) {
        const Result<void*> entry = ProgramModule::entry(
            ProgramModule::path(QStringLiteral(TARNIVEL_BOOKS_MODULE_NAME),
                                BooksModule::PathVariable, QStringLiteral(TARNIVEL_LIB_FROM_BIN)),
            BooksModule::EntryName);
        if (entry) {
            Loaded made;
            // The cast is unchecked, so the module's entry must have exactly the signature of
            // BooksModule::Entry. It gets the addresses of both pointers to fill, and made is
            // stored only after that.
            reinterpret_cast<BooksModule::Entry>(entry.value())(&made.server, &made.secrets);
            m_loaded = made;
        } else {
            m_loaded = Result<Loaded>(entry.error());
        }
    }
    return *m_loaded;
}

void ModuleBookServices::discover(const BookAccount& account, const QString& password,
                                  QObject* context, Discovered done)
{
    const Result<Loaded> module = loaded();
    // The return matters: done is moved away on this path and must not reach the forwarding call
    // below. The result type is written out because answerLater() deduces it from the argument.
    if (!module)
        return answerLater(context, std::move(done),
                           DavResult<QList<AddressBookInfo>>(DavFailure{
                               DavFailure::Kind::Unreachable, notLoaded(module.error())}));
    module.value().server->discover(account, password, context, std::move(done));
}

void ModuleBookServices::sync(const QUrl& book, const QString& user, const QString& password,
                              const QByteArray& syncToken,
                              const QHash<QString, QByteArray>& knownEtags, QObject* context,
                              Synced done)
{
    const Result<Loaded> module = loaded();
    if (!module)
        return answerLater(context, std::move(done),
                           DavResult<BookChanges>(DavFailure{DavFailure::Kind::Unreachable,
                                                             notLoaded(module.error())}));
    module.value().server->sync(book, user, password, syncToken, knownEtags, context,
                                std::move(done));
}

// Looks at m_loaded directly rather than through loaded(), so that cancelling does not load the
// module.
void ModuleBookServices::cancelAll()
{
    // Nothing was asked where nothing was loaded.
    if (m_loaded && m_loaded->ok())
        m_loaded->value().server->cancelAll();
}

// The secret requests report a failed load as NoService, where the address book ones say
// Unreachable; the message is built the same way.
void ModuleBookServices::read(const QString& key, QObject* context, ReadDone done)
{
    const Result<Loaded> module = loaded();
    if (!module)
        return answerLater(context, std::move(done),
                           Result<QString, SecretFailure>(SecretFailure{
                               SecretFailure::Kind::NoService, notLoaded(module.error())}));
    module.value().secrets->read(key, context, std::move(done));
}

void ModuleBookServices::write(const QString& key, const QString& secret, QObject* context,
                               Done done)
{
    const Result<Loaded> module = loaded();
    if (!module)
        return answerLater(context, std::move(done),
                           Result<void, SecretFailure>(SecretFailure{SecretFailure::Kind::NoService,
                                                                     notLoaded(module.error())}));
    module.value().secrets->write(key, secret, context, std::move(done));
}

void ModuleBookServices::remove(const QString& key, QObject* context, Done done)
{
    const Result<Loaded> module = loaded();
    if (!module)
        return answerLater(context, std::move(done),
                           Result<void, SecretFailure>(SecretFailure{SecretFailure::Kind::NoService,
                                                                     notLoaded(module.error())}));
    module.value().secrets->remove(key, context, std::move(done));
}
