#pragma once

#include "dialing/Line.h"

#include <QStringList>
#include <QTimer>

#include <functional>

#include <optional>

// A line as a test sets it: it opens or fails as told, and answers the dial
// once answer() is called (from a timer, say). Its openings and hang-ups are
// told at once. What the cycle asked of it is kept in order: "check N",
// "open", "dial N", "abort", "hang up", "select", "open for hang-up".
class FakeLine : public Line
{
public:
    QString lineName = QStringLiteral("Test line");
    QString hangingUp = QStringLiteral("Hanging up test line");
    bool handset = true;
    QString prompt;
    // Numbers holding this are refused by checkNumber(), saying refusal.
    QString refusedPart;
    QString refusal = QStringLiteral("Not on this line.");
    // When set, openForDial() fails so.
    std::optional<LineFailure> openFailure;
    // When set, selectConfigured() and openForHangUp() fail so.
    std::optional<LineFailure> selectFailure;
    std::optional<LineFailure> hangUpOpenFailure;
    // The form each number is sent in; empty: as given.
    QString sendsAs;
    QString waiting = QStringLiteral("Waiting for test line");
    // The final word the line says while it waits, and its status text.
    QString word;
    QString failure = QStringLiteral("The test line failed.");
    mutable QStringList log;
    // The numbers dial() was given, in order.
    QStringList dialed;
    // When set, the far end answers so as soon as it has the number.
    std::optional<Progress> answerAtDial;
    // Told each number once it is dialed (to answer it later, say).
    std::function<void(const QString&)> onDial;
    // When 0 or more, a hang-up is over only that many milliseconds after it
    // began, from the event loop, as a modem's pauses make it; its end is
    // noted "hung up". Otherwise it is over at once.
    int hangUpMs = -1;
    QStringList* sharedLog = nullptr;

    // The line's answer to the dial under way.
    void answer(Progress progress)
    {
        m_progress = progress;
        Q_EMIT news();
    }
    bool taken() const { return m_taken; }

    QString name() const override { return lineName; }
    QString hangUpText() const override { return hangingUp; }
    bool hasHandset() const override { return handset; }
    QString callPrompt() const override { return prompt; }
    Result<void> checkNumber(const QString& number) const override
    {
        note(QStringLiteral("check ") + number);
        if (!refusedPart.isEmpty() && number.contains(refusedPart))
            return Failure{refusal};
        return {};
    }
    void openForDial() override
    {
        note(QStringLiteral("open"));
        m_progress = Progress::Waiting;
        m_sent.clear();
        if (openFailure) {
            Q_EMIT opened(*openFailure);
            return;
        }
        m_taken = true;
        Q_EMIT opened({});
    }
    void dial(const QString& number) override
    {
        note(QStringLiteral("dial ") + number);
        dialed << number;
        m_sent = sendsAs;
        if (answerAtDial)
            m_progress = *answerAtDial;
        if (onDial)
            onDial(number);
    }
    QString sentNumber() const override { return m_sent; }
    QString waitingText() const override { return waiting; }
    Progress progress() const override { return m_progress; }
    QString failureMessage() const override { return failure; }
    QString finalWord() const override { return word; }
    QString finalWordText() const override
    {
        return word.isEmpty() ? QString() : QStringLiteral("Line: ") + word;
    }
    void abort() override { note(QStringLiteral("abort")); }
    void hangUp() override
    {
        note(QStringLiteral("hang up"));
        m_taken = false;
        if (hangUpMs < 0) {
            Q_EMIT hungUp();
            return;
        }
        QTimer::singleShot(hangUpMs, this, [this] {
            note(QStringLiteral("hung up"));
            Q_EMIT hungUp();
        });
    }
    Result<void, LineFailure> selectConfigured() override
    {
        note(QStringLiteral("select"));
        if (selectFailure)
            return *selectFailure;
        return {};
    }
    void openForHangUp() override
    {
        note(QStringLiteral("open for hang-up"));
        if (hangUpOpenFailure) {
            Q_EMIT opened(*hangUpOpenFailure);
            return;
        }
        m_taken = true;
        Q_EMIT opened({});
    }

private:
    void note(const QString& what) const
    {
        log << what;
        if (sharedLog)
            *sharedLog << QStringLiteral("line ") + what;
    }

    Progress m_progress = Progress::Waiting;
    QString m_sent;
    bool m_taken = false;
};
