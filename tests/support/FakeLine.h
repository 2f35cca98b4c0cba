#pragma once

#include "dialing/Line.h"

#include <QStringList>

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
        log << QStringLiteral("check ") + number;
        if (!refusedPart.isEmpty() && number.contains(refusedPart))
            return Failure{refusal};
        return {};
    }
    void openForDial() override
    {
        log << QStringLiteral("open");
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
        log << QStringLiteral("dial ") + number;
        dialed << number;
        m_sent = sendsAs;
        if (answerAtDial)
            m_progress = *answerAtDial;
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
    void abort() override { log << QStringLiteral("abort"); }
    void hangUp() override
    {
        log << QStringLiteral("hang up");
        m_taken = false;
        Q_EMIT hungUp();
    }
    Result<void, LineFailure> selectConfigured() override
    {
        log << QStringLiteral("select");
        return {};
    }
    void openForHangUp() override
    {
        log << QStringLiteral("open for hang-up");
        m_taken = true;
        Q_EMIT opened({});
    }

private:
    Progress m_progress = Progress::Waiting;
    QString m_sent;
    bool m_taken = false;
};
