#include "KeychainSecretStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

enum class Operation
{
    Read,
    Write,
    Remove,
};

QString verb(Operation operation)
{
    switch (operation) {
    case Operation::Read:
        return QStringLiteral("read");
    case Operation::Write:
        return QStringLiteral("keep");
    case Operation::Remove:
        break;
    }
    return QStringLiteral("forget");
}

// The names under which a secret service answers on the session bus: the
// freedesktop one (GNOME Keyring, KeePassXC, recent KWallets) and KWallet's own.
const QStringList ServiceNames = {
    QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
    QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};

// The library's word on a failure, as it may be shown: on one line, bounded.
QString libraryText(const QString& text)
{
    QString shown = text.left(200);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    shown = shown.trimmed();
    return shown.isEmpty() ? QStringLiteral("no reason given") : shown;
}

SecretFailure noService()
{
    return {SecretFailure::Kind::NoService,
            QStringLiteral("No secret service runs on this desktop (GNOME Keyring or KWallet): "
                           "the password cannot be kept, and Tarnivel will ask for it when a "
                           "sync needs it.")};
}

// One call waiting for its job. It lives as a child of the caller's context,
// so that an answer dies with the context; the job itself has no parent and
// deletes itself once finished, since QtKeychain's own callbacks still refer
// to a job that runs (deleting one under way would leave them a dangling
// pointer).
class Waiter final : public QObject
{
public:
    using Answer = std::function<void(std::optional<SecretFailure>, QString)>;

    Waiter(QObject* context, Operation operation, QString key, Answer answer)
        : QObject(context), m_operation(operation), m_key(std::move(key)),
          m_answer(std::move(answer))
    {}

    void start(QKeychain::Job* job, std::chrono::milliseconds patience)
    {
        m_patience = patience;
        startBound();
        m_finished = connect(job, &QKeychain::Job::finished, this, &Waiter::finished);
        job->start();
    }

    // A call refused before any job: answered on the event loop all the same.
    void refuse(const SecretFailure& failure)
    {
        QTimer::singleShot(0, this, [this, failure] { answer(failure); });
    }

private:
    void startBound()
    {
        auto* bound = new QTimer(this);
        bound->setSingleShot(true);
        connect(bound, &QTimer::timeout, this, [this] {
            const auto seconds = (m_patience.count() + 999) / 1000;
            const QString within = seconds == 1 ? QStringLiteral("a second")
                                                : QStringLiteral("%1 seconds").arg(seconds);
            answer(SecretFailure{
                SecretFailure::Kind::Denied,
                QStringLiteral("The keyring did not answer within %1 (a prompt to unlock it may "
                               "have been left open): Tarnivel could not %2 the password for %3.")
                    .arg(within, verb(m_operation), m_key)});
        });
        bound->start(m_patience);
    }

    void finished(QKeychain::Job* job)
    {
        switch (job->error()) {
        case QKeychain::NoError:
            if (m_operation == Operation::Read)
                answer({}, static_cast<QKeychain::ReadPasswordJob*>(job)->textData());
            else
                answer({});
            return;
        case QKeychain::EntryNotFound:
            // What is to be forgotten is gone already.
            if (m_operation == Operation::Remove)
                answer({});
            else
                answer(SecretFailure{
                    SecretFailure::Kind::NotFound,
                    QStringLiteral("The keyring keeps no password for %1.").arg(m_key)});
            return;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            answer(SecretFailure{SecretFailure::Kind::Denied,
                                 QStringLiteral("The keyring did not let Tarnivel %1 the password "
                                                "for %2: it stayed locked, or access was refused.")
                                     .arg(verb(m_operation), m_key)});
            return;
        case QKeychain::NoBackendAvailable:
            answer(noService());
            return;
        case QKeychain::OtherError:
            // Through libsecret, a service missing from the bus comes as
            // this too; the bus itself says whether one runs.
            checkService(job->errorString());
            return;
        case QKeychain::CouldNotDeleteEntry:
        case QKeychain::NotImplemented:
            break;
        }
        answer(otherFailure(job->errorString()));
    }

    SecretFailure otherFailure(const QString& reason) const
    {
        return {SecretFailure::Kind::Other,
                QStringLiteral("The keyring could not %1 the password "
                               "for %2: %3")
                    .arg(verb(m_operation), m_key, libraryText(reason))};
    }

    void checkService(const QString& reason)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            answer(noService());
            return;
        }
        const QDBusMessage listNames = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
        // Bounded by the call's own patience, which runs on.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(listNames), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, reason, watcher] {
            const QDBusPendingReply<QStringList> names = *watcher;
            bool running = false;
            if (names.isValid()) {
                for (const QString& name : ServiceNames)
                    running = running || names.value().contains(name);
            }
            answer(running ? otherFailure(reason) : noService());
        });
    }

    // Answers once. The caller's done may destroy the context, and this
    // with it, so nothing here is touched after it.
    void answer(std::optional<SecretFailure> failure, QString secret = {})
    {
        if (!m_answer)
            return;
        disconnect(m_finished);
        Answer done = std::exchange(m_answer, nullptr);
        deleteLater();
        done(std::move(failure), std::move(secret));
    }

    Operation m_operation;
    QString m_key;
    Answer m_answer;
    std::chrono::milliseconds m_patience{};
    QMetaObject::Connection m_finished;
};

} // namespace

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds patience) : m_patience(patience)
{}

void KeychainSecretStore::read(const QString& key, QObject* context, ReadDone done)
{
    auto* waiter =
        new Waiter(context, Operation::Read, key,
                   [done = std::move(done)](std::optional<SecretFailure> failure, QString secret) {
                       if (failure)
                           done(std::move(*failure));
                       else
                           done(std::move(secret));
                   });
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(Service));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    waiter->start(job, m_patience);
}

void KeychainSecretStore::write(const QString& key, const QString& secret, QObject* context,
                                Done done)
{
    auto* waiter =
        new Waiter(context, Operation::Write, key,
                   [done = std::move(done)](std::optional<SecretFailure> failure, const QString&) {
                       if (failure)
                           done(std::move(*failure));
                       else
                           done({});
                   });
    // The service takes a secret as a C string: one with a NUL in it would be
    // cut short there, and a later read would give back less.
    if (secret.contains(QChar(u'\0'))) {
        waiter->refuse({SecretFailure::Kind::Other,
                        QStringLiteral("A password with a NUL character in it cannot be kept.")});
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(Service));
    job->setAutoDelete(true);
    // Never the plain-text file QtKeychain would otherwise fall back on.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(secret);
    waiter->start(job, m_patience);
}

void KeychainSecretStore::remove(const QString& key, QObject* context, Done done)
{
    auto* waiter =
        new Waiter(context, Operation::Remove, key,
                   [done = std::move(done)](std::optional<SecretFailure> failure, const QString&) {
                       if (failure)
                           done(std::move(*failure));
                       else
                           done({});
                   });
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(Service));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    waiter->start(job, m_patience);
}
