// KeychainSecretStore against a real secret service: GNOME Keyring's daemon
// on a private session bus that the test starts, its keyring in the test's
// folder, unlocked with a password given on its standard input (which makes
// the login keyring, the default one, where there is none). The same table
// runs against FakeSecretStore, so the double the other tests use keeps to
// what the real store does. Run again as on an old KDE desktop
// (TARNIVEL_TEST_DESKTOP=kde4), where QtKeychain goes to KWallet, which does
// not run: there its plain-text fallback would take the secret, were it on.

#include "FakeSecretStore.h"
#include "platform/KeychainSecretStore.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr int Patience = PrivateBus::Patience;
// The store's own bound, well inside the test's.
constexpr std::chrono::milliseconds StorePatience = 10s;

const QString SecretsName = QStringLiteral("org.freedesktop.secrets");

using Kind = SecretFailure::Kind;

// A store's answer to one call, waited for. A call that answers before it
// returns, or not at all, gives a failure of its own that no store gives.
template <typename T> struct Answer
{
    std::optional<Result<T, SecretFailure>> result;
    bool early = false;
};

SecretFailure noAnswer(bool early)
{
    return {Kind::Other, early ? QStringLiteral("answered before the call returned")
                               : QStringLiteral("no answer")};
}

Result<QString, SecretFailure> readBack(SecretStore& store, const QString& key)
{
    QObject context;
    auto answer = std::make_shared<Answer<QString>>();
    bool returned = false;
    store.read(key, &context, [answer, &returned](Result<QString, SecretFailure> result) {
        answer->early = !returned;
        answer->result = std::move(result);
    });
    returned = true;
    if (!QTest::qWaitFor([&] { return answer->result.has_value(); }, Patience) || answer->early)
        return noAnswer(answer->early);
    return *answer->result;
}

template <typename Call> Result<void, SecretFailure> done(Call call)
{
    QObject context;
    auto answer = std::make_shared<Answer<void>>();
    bool returned = false;
    call(&context, [answer, &returned](Result<void, SecretFailure> result) {
        answer->early = !returned;
        answer->result = std::move(result);
    });
    returned = true;
    if (!QTest::qWaitFor([&] { return answer->result.has_value(); }, Patience) || answer->early)
        return noAnswer(answer->early);
    return *answer->result;
}

Result<void, SecretFailure> keep(SecretStore& store, const QString& key, const QString& secret)
{
    return done([&](QObject* context, SecretStore::Done answer) {
        store.write(key, secret, context, std::move(answer));
    });
}

Result<void, SecretFailure> forget(SecretStore& store, const QString& key)
{
    return done([&](QObject* context, SecretStore::Done answer) {
        store.remove(key, context, std::move(answer));
    });
}

// What went wrong, for a failed check.
template <typename T> QByteArray why(const Result<T, SecretFailure>& result)
{
    return result ? QByteArray("no failure") : result.error().message.toUtf8();
}

// The files under folder that hold any of needles.
QStringList filesHolding(const QString& folder, const QList<QByteArray>& needles)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray& needle : needles) {
            if (bytes.contains(needle)) {
                holding.append(path);
                break;
            }
        }
    }
    return holding;
}

// The secret's text as a file might hold it: UTF-8, and UTF-16 as a QString
// keeps it in memory.
QList<QByteArray> encodings(const QString& secret)
{
    return {secret.toUtf8(),
            QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)};
}

// A secret service that takes every call and never answers, as one does
// whose prompt waits for the user.
class SilentService final : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
    QString introspect(const QString&) const override { return {}; }
};

} // namespace

class TestKeychainSecretStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void keepsReadsAndForgetsASecret_data();
    void keepsReadsAndForgetsASecret();
    void keysAreKeptApart_data();
    void keysAreKeptApart();
    void aGoneContextGetsNoAnswer_data();
    void aGoneContextGetsNoAnswer();
    void theSecretIsInNoFile();
    void refusesASecretItWouldCutShort();
    // These two end the keyring's daemon, and so come last.
    void withoutAServiceEachCallSaysSo_data();
    void withoutAServiceEachCallSaysSo();
    void aServiceThatNeverAnswersIsGivenUp();

private:
    void addStores();
    // The store of the row; null for the real store where it needs the
    // keyring's daemon and that does not run.
    SecretStore* store(bool needsDaemon = true);

    PrivateBus m_bus;
    QString m_keyringMissing;
    QTemporaryDir m_keyringHome{QDir::tempPath() + QStringLiteral("/keyring-XXXXXX")};
    std::unique_ptr<QTemporaryDir> m_shortRuntime;
    QProcess m_keyring;
    std::unique_ptr<KeychainSecretStore> m_keychain;
    std::unique_ptr<FakeSecretStore> m_fake;
};

void TestKeychainSecretStore::initTestCase()
{
    if (const QString missing = PrivateBus::missingDaemon(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    // QtKeychain picks its way by the desktop: the test's is none, or KDE.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(variable);
    const bool kwallet = qEnvironmentVariable("TARNIVEL_TEST_DESKTOP") == QLatin1String("kde4");
    if (kwallet) {
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "4");
    }
    QString error;
    const QByteArray address = m_bus.start(error);
    QVERIFY2(!address.isEmpty(), qPrintable(error));
    // Before the first use of the session bus, by Qt or by libsecret.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    m_keychain = std::make_unique<KeychainSecretStore>(StorePatience);

    if (kwallet) {
        m_keyringMissing = QStringLiteral("KWallet's way: no secret service runs");
        return;
    }
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty()) {
        m_keyringMissing = QStringLiteral("gnome-keyring-daemon is not installed");
        return;
    }
    QVERIFY(m_keyringHome.isValid());
    const QDir home(m_keyringHome.path());
    QVERIFY(home.mkpath(QStringLiteral("data")) && home.mkpath(QStringLiteral("config")));
    // The daemon's control socket goes in its runtime folder; a socket's
    // path is at most 107 bytes, and the test's folder may be deeper.
    QString runtime = home.filePath(QStringLiteral("run"));
    if (runtime.toLocal8Bit().size() > 80) {
        m_shortRuntime =
            std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tarnivel-keyring-XXXXXX"));
        QVERIFY(m_shortRuntime->isValid());
        runtime = m_shortRuntime->path();
    } else {
        QVERIFY(home.mkpath(runtime));
    }
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_keyring.setProcessEnvironment(environment);
    PrivateBus::endsWithUs(m_keyring);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keyring.setStandardOutputFile(home.filePath(QStringLiteral("daemon.log")));
    m_keyring.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                             QStringLiteral("--components=secrets")});
    QVERIFY2(m_keyring.waitForStarted(Patience), qPrintable(m_keyring.errorString()));
    // The login keyring's password, read to the end of the input.
    m_keyring.write("the keyring's own password");
    m_keyring.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(SecretsName) ||
            m_keyring.state() == QProcess::NotRunning,
        Patience);
    QCOMPARE(m_keyring.state(), QProcess::Running);
}

void TestKeychainSecretStore::cleanupTestCase()
{
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.kill();
        m_keyring.waitForFinished(Patience);
    }
    m_bus.stop();
}

void TestKeychainSecretStore::addStores()
{
    QTest::addColumn<QString>("store");
}

SecretStore* TestKeychainSecretStore::store(bool needsDaemon)
{
    QFETCH(QString, store);
    if (store == QLatin1String("fake")) {
        if (!m_fake)
            m_fake = std::make_unique<FakeSecretStore>();
        return m_fake.get();
    }
    if (needsDaemon && !m_keyringMissing.isEmpty())
        return nullptr;
    return m_keychain.get();
}

void TestKeychainSecretStore::keepsReadsAndForgetsASecret_data()
{
    addStores();
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("next");
    for (const char* store : {"keychain", "fake"}) {
        const QString name = QString::fromLatin1(store);
        QTest::addRow("%s: plain", store)
            << name << QStringLiteral("hunter2") << QStringLiteral("hunter3");
        QTest::addRow("%s: non-ASCII and blanks", store)
            << name << QStringLiteral("  Grüße, 密码 und 🔑 mit Leerzeichen ")
            << QStringLiteral("\tÅngström\t");
        QTest::addRow("%s: a long one", store)
            << name << QString(4096, u'x') << QStringLiteral("short");
    }
}

void TestKeychainSecretStore::keepsReadsAndForgetsASecret()
{
    QFETCH(QString, secret);
    QFETCH(QString, next);
    SecretStore* const under = store();
    if (!under)
        QSKIP(qPrintable(m_keyringMissing));
    const QString key = QStringLiteral("https://dav.example.org/books/ann/ (ann)");

    const auto kept = keep(*under, key, secret);
    QVERIFY2(kept, why(kept));
    auto read = readBack(*under, key);
    QVERIFY2(read, why(read));
    QCOMPARE(read.value(), secret);

    const auto overwritten = keep(*under, key, next);
    QVERIFY2(overwritten, why(overwritten));
    read = readBack(*under, key);
    QVERIFY2(read, why(read));
    QCOMPARE(read.value(), next);

    const auto forgotten = forget(*under, key);
    QVERIFY2(forgotten, why(forgotten));
    read = readBack(*under, key);
    QVERIFY(!read);
    QCOMPARE(read.error().kind, Kind::NotFound);
    // Forgetting what is gone is no failure.
    const auto again = forget(*under, key);
    QVERIFY2(again, why(again));
}

void TestKeychainSecretStore::keysAreKeptApart_data()
{
    addStores();
    QTest::newRow("keychain") << QStringLiteral("keychain");
    QTest::newRow("fake") << QStringLiteral("fake");
}

void TestKeychainSecretStore::keysAreKeptApart()
{
    SecretStore* const under = store();
    if (!under)
        QSKIP(qPrintable(m_keyringMissing));
    // The same book for two users, and another book for the first.
    const QString ann = QStringLiteral("https://dav.example.org/books/shared/ (ann)");
    const QString bob = QStringLiteral("https://dav.example.org/books/shared/ (bob)");
    const QString other = QStringLiteral("https://dav.example.org/books/work/ (ann)");
    QVERIFY(keep(*under, ann, QStringLiteral("ann's")));
    QVERIFY(keep(*under, bob, QStringLiteral("bob's")));
    QVERIFY(keep(*under, other, QStringLiteral("ann's at work")));
    QCOMPARE(readBack(*under, ann).value(), QStringLiteral("ann's"));
    QCOMPARE(readBack(*under, bob).value(), QStringLiteral("bob's"));
    QCOMPARE(readBack(*under, other).value(), QStringLiteral("ann's at work"));

    QVERIFY(forget(*under, ann));
    QCOMPARE(readBack(*under, ann).error().kind, Kind::NotFound);
    QCOMPARE(readBack(*under, bob).value(), QStringLiteral("bob's"));
    QCOMPARE(readBack(*under, other).value(), QStringLiteral("ann's at work"));
    QVERIFY(forget(*under, bob));
    QVERIFY(forget(*under, other));
}

void TestKeychainSecretStore::aGoneContextGetsNoAnswer_data()
{
    keysAreKeptApart_data();
}

void TestKeychainSecretStore::aGoneContextGetsNoAnswer()
{
    SecretStore* const under = store();
    if (!under)
        QSKIP(qPrintable(m_keyringMissing));
    const QString key = QStringLiteral("gone context");
    int answered = 0;
    {
        QObject context;
        under->write(key, QStringLiteral("kept all the same"), &context,
                     [&answered](const Result<void, SecretFailure>&) { ++answered; });
        under->read(key, &context,
                    [&answered](const Result<QString, SecretFailure>&) { ++answered; });
    }
    // A call after them is answered after them.
    const auto read = readBack(*under, key);
    QVERIFY2(read, why(read));
    QCOMPARE(read.value(), QStringLiteral("kept all the same"));
    QCOMPARE(answered, 0);
    QVERIFY(forget(*under, key));
}

void TestKeychainSecretStore::theSecretIsInNoFile()
{
    if (!m_keyringMissing.isEmpty())
        QSKIP(qPrintable(m_keyringMissing));
    // Its own for this run, so that no earlier run's file can hold it.
    const QString secret =
        QStringLiteral("sésame ouvre-toi ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString key = QStringLiteral("in no file");
    QVERIFY(keep(*m_keychain, key, secret));
    QCOMPARE(readBack(*m_keychain, key).value(), secret);
    // The keyring is the test's own, in its folder: had the secret gone to
    // any file, it would be under the test's home.
    QVERIFY(QFile::exists(m_keyringHome.filePath(QStringLiteral("data/keyrings/login.keyring"))));
    QVERIFY(m_keyringHome.path().startsWith(QDir::homePath()));
    QCOMPARE(filesHolding(QDir::homePath(), encodings(secret)), QStringList());
    QVERIFY(forget(*m_keychain, key));
}

void TestKeychainSecretStore::refusesASecretItWouldCutShort()
{
    if (!m_keyringMissing.isEmpty())
        QSKIP(qPrintable(m_keyringMissing));
    const QString key = QStringLiteral("with a NUL");
    const auto kept =
        keep(*m_keychain, key, QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after"));
    QVERIFY(!kept);
    QCOMPARE(kept.error().kind, Kind::Other);
    QCOMPARE(readBack(*m_keychain, key).error().kind, Kind::NotFound);
}

void TestKeychainSecretStore::withoutAServiceEachCallSaysSo_data()
{
    addStores();
    QTest::addColumn<QString>("call");
    for (const char* store : {"keychain", "fake"}) {
        for (const char* call : {"write", "read", "remove"})
            QTest::addRow("%s: %s", store, call)
                << QString::fromLatin1(store) << QString::fromLatin1(call);
    }
}

void TestKeychainSecretStore::withoutAServiceEachCallSaysSo()
{
    QFETCH(QString, call);
    SecretStore* const under = store(false);
    if (under == m_fake.get()) {
        m_fake->mode = FakeSecretStore::Mode::NoService;
    } else if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.kill();
        QVERIFY(m_keyring.waitForFinished(Patience));
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDBusConnection::sessionBus().interface()->isServiceRegistered(SecretsName), Patience);
    }
    const QString key = QStringLiteral("no service");
    const QString secret =
        QStringLiteral("nowhere to go ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<SecretFailure> failure;
    if (call == QLatin1String("read")) {
        const auto read = readBack(*under, key);
        QVERIFY(!read);
        failure = read.error();
    } else {
        const auto result =
            call == QLatin1String("write") ? keep(*under, key, secret) : forget(*under, key);
        QVERIFY(!result);
        failure = result.error();
    }
    // Within the store's bound, and not the bound's own answer.
    QVERIFY2(failure->kind == Kind::NoService, qPrintable(failure->message));
    // No plain-text fallback took it instead.
    QCOMPARE(filesHolding(QDir::homePath(), encodings(secret)), QStringList());
}

void TestKeychainSecretStore::aServiceThatNeverAnswersIsGivenUp()
{
    if (!m_keyringMissing.isEmpty())
        QSKIP(qPrintable(m_keyringMissing));
    QDBusConnection silent = QDBusConnection::connectToBus(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("silent"));
    SilentService service;
    QVERIFY(silent.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &service,
                                         QDBusConnection::SubPath));
    QVERIFY(silent.registerService(SecretsName));
    KeychainSecretStore impatient(1s);
    const auto read = readBack(impatient, QStringLiteral("never answered"));
    QVERIFY(!read);
    QVERIFY2(read.error().kind == Kind::Denied, qPrintable(read.error().message));
    silent.unregisterObject(QStringLiteral("/org/freedesktop/secrets"),
                            QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("silent"));
}

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "tst_keychainsecretstore.moc"
