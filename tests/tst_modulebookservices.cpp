/*
 * Checks ModuleBookServices against a module path taken from an environment variable, once with a
 * missing file and once with the built module. Each test sets the path before it creates the
 * services, then spins the event loop until the callback fills an optional.
 */
#include "books/BooksModule.h"
#include "books/ModuleBookServices.h"

#include <QObject>
#include <QTest>

#include <optional>

// The address books' network and keyring clients as the program gets them:
// from their module, loaded at the first ask.
class TestModuleBookServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test, even one that a failed check ended early, so no path carries over to
    // the next.
    void cleanup() { qunsetenv(BooksModule::PathVariable); }

    void aModuleThatCannotBeLoadedSaysWhyEachTime()
    {
        qputenv(BooksModule::PathVariable, "/nonexistent/tarnivel-books.so");
        ModuleBookServices services;
        QObject context;
        // The second pass asks the same object again, with a fresh optional that the first answer
        // cannot fill.
        for (int ask = 0; ask < 2; ++ask) {
            std::optional<DavResult<QList<AddressBookInfo>>> books;
            services.discover(
                {QStringLiteral("dav.example.org"), QStringLiteral("ann")}, QStringLiteral("pw"),
                &context,
                [&books](DavResult<QList<AddressBookInfo>> got) { books.emplace(std::move(got)); });
            // Answered later, as a server's answer is.
            QVERIFY(!books);
            QTRY_VERIFY(books);
            // The outer optional is known to be filled here; this negation tests the result inside
            // it, which must be a failure.
            QVERIFY(!*books);
            QVERIFY2(books->error().message.startsWith(
                         QStringLiteral("The address books cannot be loaded: /nonexistent/")),
                     qPrintable(books->error().message));
        }
        std::optional<Result<QString, SecretFailure>> secret;
        services.read(
            QStringLiteral("key"), &context,
            [&secret](Result<QString, SecretFailure> got) { secret.emplace(std::move(got)); });
        QTRY_VERIFY(secret);
        QVERIFY(!*secret);
        QCOMPARE(int(secret->error().kind), int(SecretFailure::Kind::NoService));
        // Nothing is pending by now: the call just has to return when the module could not be
        // loaded.
        services.cancelAll();
    }

    void theModuleServesTheClient()
    {
        qputenv(BooksModule::PathVariable, TARNIVEL_BOOKS_MODULE_FILE);
        ModuleBookServices services;
        QObject context;
        std::optional<DavResult<QList<AddressBookInfo>>> books;
        // Refused by the client's own rules, before any connection.
        services.discover(
            {QStringLiteral("http://192.0.2.7/dav/"), QStringLiteral("ann")}, QStringLiteral("pw"),
            &context,
            [&books](DavResult<QList<AddressBookInfo>> got) { books.emplace(std::move(got)); });
        QTRY_VERIFY(books);
        QVERIFY(!*books);
        QCOMPARE(int(books->error().kind), int(DavFailure::Kind::Insecure));
    }
};

QTEST_GUILESS_MAIN(TestModuleBookServices)
#include "tst_modulebookservices.moc"
