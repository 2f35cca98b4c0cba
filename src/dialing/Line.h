#pragma once

#include "platform/Result.h"

#include <QObject>
#include <QString>

// Why the line could not be taken. The message is shown to the user as it
// stands; the kind tells the dial cycle how to go on.
struct LineFailure
{
    enum class Kind
    {
        // The line the settings name is refused outright (a port number out
        // of range); the line keeps the one it had.
        Refused,
        // The line is named well but cannot be reached now.
        Unavailable,
    };
    Kind kind = Kind::Unavailable;
    QString message;
};

// The telephone line the dial cycle dials through. The cycle knows nothing of
// the device behind it: it takes the line, sends the number, waits until the
// line says the call was accepted or refused (or the user gives up), and
// hangs up. Everything about the device (its commands, its replies, its
// timing) lies with the implementation. Nothing waits: what takes time (a
// phone's connection, a modem's answer, the hang-up's pauses) is told by a
// signal once it is over, possibly before the call that started it returns.
class Line : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The line as a call is logged under ("COM1 /dev/ttyS0").
    virtual QString name() const = 0;
    // What the status panel says while the line hangs up ("Hanging up modem").
    virtual QString hangUpText() const = 0;

    // Whether the user takes the call on a handset (or speakerphone) beside
    // the line: the dial then shows the dial prompt and waits the dial wait
    // for the handset to be lifted. A line that places the call elsewhere (a
    // phone that rings out itself) starts at once, saying callPrompt().
    virtual bool hasHandset() const { return true; }
    // What the status panel says as a dial starts on a line without a handset.
    virtual QString callPrompt() const { return {}; }
    // Whether the line can dial the number at all, asked before anything is
    // taken or waited for; the message says why not.
    virtual Result<void> checkNumber(const QString& /*number*/) const { return {}; }

    // Takes the line the settings name and sets it up for a dial; opened()
    // tells how that went.
    virtual void openForDial() = 0;
    // Sends the number to dial on a line openForDial has taken; news() tells
    // of each answer of the line's from then on.
    virtual void dial(const QString& number) = 0;

    // The number as dial() sent it to the line, where the line changes it (a
    // phone is sent a number's international form); empty where the line
    // sends the number as given, or sent nothing.
    virtual QString sentNumber() const { return {}; }

    // What the status panel says while the wait for the line's answer runs.
    virtual QString waitingText() const = 0;
    enum class Progress
    {
        Waiting,
        // The call is through: the user takes it over on the telephone.
        Accepted,
        // The line turned the call down; the cycle hangs up as after Accepted.
        Refused,
        // The call could not be placed (the line refused it, went or fell
        // silent): the cycle hangs up and shows failureMessage().
        Failed,
    };
    // What the line has said since the dial.
    virtual Progress progress() const = 0;
    // Why the call failed, once progress() says Failed.
    virtual QString failureMessage() const { return {}; }
    // The last final word the line said about the call since the dial other
    // than its acceptance ("BUSY", "NO DIALTONE"); empty while it said none.
    // It does not end the wait: the user may still be on the handset, and
    // ends it with Abort. Kept until the next dial, for a record of the call.
    virtual QString finalWord() const { return {}; }
    // What the status panel says once finalWord() is set ("Modem: BUSY").
    virtual QString finalWordText() const { return {}; }

    // The user gave up (or the program is ending) while the line is taken or
    // waited on: a connection under way is given up. The wait itself is
    // ended by the cycle, and hangUp() follows as ever.
    virtual void abort() {}
    // The program has been told to end: waits under way are cut short (a
    // connection is given up, a hang-up goes on without its pauses), as
    // those begun from now on are.
    virtual void endWaits() {}

    // Ends the call and lets the line go; hungUp() follows once it is done.
    // Always runs to its end, also once the program is told to end.
    virtual void hangUp() = 0;

    // For a hang-up asked for outside a dial: points the line at the one the
    // settings name. On failure the line stays with the one it had, and a
    // hang-up can still go on with that.
    virtual Result<void, LineFailure> selectConfigured() = 0;
    // Takes the line as it was last set up, to hang it up; opened() tells
    // how that went.
    virtual void openForHangUp() = 0;

Q_SIGNALS:
    void opened(const Result<void, LineFailure>& result);
    // The line said something about the call: progress() or finalWord() may
    // have changed.
    void news();
    void hungUp();
};
