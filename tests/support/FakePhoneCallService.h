#pragma once

#include "platform/PhoneCallService.h"

#include <QMetaObject>
#include <QStringList>

#include <optional>

// A PhoneCallService without a bus: it holds the phones it is given and
// answers each request as told, from the event loop as the real one does.
// By default it holds no phone, so that the program's own link is used.
class FakePhoneCallService final : public PhoneCallService
{
public:
    using PhoneCallService::PhoneCallService;

    // The addresses of the phones a service holds.
    QStringList holds;
    // When set, the dial, or the hang-up, ends in failed() with this message.
    std::optional<QString> dialFailure;
    std::optional<QString> hangUpFailure;
    // When false, a dial is answered only when answerDial() is called.
    bool answerDialAtOnce = true;
    // What was asked, in order: "find <address>", "dial <number>", "hangUpAll".
    QStringList asked;

    void find(const QString& address) override
    {
        asked << QStringLiteral("find ") + address;
        later([this, address] {
            if (holds.contains(address))
                Q_EMIT found(QStringLiteral("the audio server"));
            else
                Q_EMIT notFound();
        });
    }
    void dial(const QString& number) override
    {
        asked << QStringLiteral("dial ") + number;
        if (answerDialAtOnce)
            answerDial();
        else
            m_dialPending = m_request;
    }
    // Answers the dial held back.
    void answerDial()
    {
        later([this] {
            if (dialFailure)
                Q_EMIT failed(*dialFailure);
            else
                Q_EMIT dialed();
        });
    }
    bool dialPending() const { return m_dialPending == m_request; }
    void hangUpAll() override
    {
        asked << QStringLiteral("hangUpAll");
        ++m_request;
        later([this] {
            if (hangUpFailure)
                Q_EMIT failed(*hangUpFailure);
            else
                Q_EMIT hungUp();
        });
    }
    void cancel() override { ++m_request; }

private:
    template <typename F> void later(F answer)
    {
        QMetaObject::invokeMethod(
            this,
            [this, answer, request = m_request] {
                if (request == m_request)
                    answer();
            },
            Qt::QueuedConnection);
    }

    int m_request = 0;
    int m_dialPending = -1;
};
