#pragma once

#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

// A SecretStore in memory: it keeps what it is given in secrets, or behaves
// as a desktop without a secret service, or as a keyring that refuses. Each
// call takes effect at once and answers from the event loop, as the real
// one's do, and not at all once its context is gone; with answerAtOnce off
// the answers wait for answerPending(), as a keyring's prompt holds them.
class FakeSecretStore final : public SecretStore
{
public:
    enum class Mode
    {
        Working,
        NoService,
        Denied,
    };
    struct Call
    {
        enum class Kind
        {
            Read,
            Write,
            Remove,
        };
        Kind kind;
        QString key;
        QString secret; // what a write was given

        bool operator==(const Call&) const = default;
    };

    Mode mode = Mode::Working;
    QMap<QString, QString> secrets;
    // Every call, in order.
    QList<Call> calls;
    bool answerAtOnce = true;

    qsizetype count(Call::Kind kind) const
    {
        return std::count_if(calls.cbegin(), calls.cend(),
                             [kind](const Call& call) { return call.kind == kind; });
    }

    void read(const QString& key, QObject* context, ReadDone done) override
    {
        calls.append({Call::Kind::Read, key, {}});
        Result<QString, SecretFailure> result = QString();
        if (const auto failure = modeFailure())
            result = *failure;
        else if (!secrets.contains(key))
            result =
                SecretFailure{SecretFailure::Kind::NotFound,
                              QStringLiteral("The keyring keeps no password for %1.").arg(key)};
        else
            result = secrets.value(key);
        answer(context, [done = std::move(done), result] { done(result); });
    }

    void write(const QString& key, const QString& secret, QObject* context, Done done) override
    {
        calls.append({Call::Kind::Write, key, secret});
        const auto failure = modeFailure();
        if (!failure)
            secrets.insert(key, secret);
        answer(context, [done = std::move(done), failure] { done(voidResult(failure)); });
    }

    void remove(const QString& key, QObject* context, Done done) override
    {
        calls.append({Call::Kind::Remove, key, {}});
        const auto failure = modeFailure();
        if (!failure)
            secrets.remove(key);
        answer(context, [done = std::move(done), failure] { done(voidResult(failure)); });
    }

    // Gives the answers held back while answerAtOnce was off, in order.
    void answerPending()
    {
        const auto pending = std::exchange(m_pending, {});
        for (const auto& [context, deliver] : pending) {
            if (context)
                QTimer::singleShot(0, context, deliver);
        }
    }
    qsizetype pendingAnswers() const { return m_pending.size(); }

private:
    std::optional<SecretFailure> modeFailure() const
    {
        switch (mode) {
        case Mode::Working:
            break;
        case Mode::NoService:
            return SecretFailure{SecretFailure::Kind::NoService,
                                 QStringLiteral("No secret service runs on this desktop.")};
        case Mode::Denied:
            return SecretFailure{SecretFailure::Kind::Denied,
                                 QStringLiteral("The keyring stayed locked.")};
        }
        return std::nullopt;
    }

    static Result<void, SecretFailure> voidResult(const std::optional<SecretFailure>& failure)
    {
        if (failure)
            return *failure;
        return {};
    }

    void answer(QObject* context, std::function<void()> deliver)
    {
        // As the real store, an answer without a context still comes.
        QObject* on = context ? context : QCoreApplication::instance();
        if (answerAtOnce)
            QTimer::singleShot(0, on, std::move(deliver));
        else
            m_pending.append({QPointer<QObject>(on), std::move(deliver)});
    }

    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_pending;
};
