#pragma once

#include "dialing/Line.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTimer>

class CommControl;
class LineContext;

// The line through a Hayes modem on a serial port: every serial-port and
// modem operation of the program. The opening of the port for a dial, the
// dial command, the modem's reply ("OK" accepts the call), read as it
// arrives, and the hang-up sequence with its pauses and guard times, each
// step on a timer. The port is the program's one serial control; its number
// and the pauses come from the context's settings.
class ModemLine final : public Line
{
    Q_OBJECT

public:
    ModemLine(LineContext& context, CommControl& comm, QObject* parent = nullptr);

    // The line as the dial cycle sees it.
    QString name() const override;
    QString hangUpText() const override { return QStringLiteral("Hanging up modem"); }
    void openForDial() override;
    void dial(const QString& number) override;
    QString waitingText() const override { return QStringLiteral("Waiting for modem OK"); }
    Progress progress() const override { return m_progress; }
    QString finalWord() const override { return m_finalWord; }
    QString finalWordText() const override;
    void endWaits() override;
    void hangUp() override;
    Result<void, LineFailure> selectConfigured() override;
    void openForHangUp() override;

    // "Comm port " + " 2" + "  not currently available."
    static QString PortNotAvailable(int port);

    enum class OpenResult
    {
        Opened,
        PortNumberRejected,
        NotOpened,
    };
    // rejection: the serial layer's description when the number is refused.
    OpenResult OpenPortForDial(QString* rejection);

    // "ATDT", the number without its dots (at most 100 of them), ";", CR.
    void SendDialCommand(const QString& number);
    static QByteArray DialCommand(const QString& number);

    enum class PollResult
    {
        NothingWaiting,
        ReceivedWithoutOk,
        OkSeen,
    };
    PollResult PollModemReply();

    // Drops and raises DTR, sends "+++" and "ATH" CR with the four pauses of
    // the settings, and closes the port; hungUp() follows. Always runs to its
    // end; each pause is at least one pass of the event loop long. Once the
    // program is told to end, the pauses are cut short but for the quiet
    // EndingGuardMs on each side of "+++", without which a modem takes the
    // escape for data and ignores the "ATH" after it.
    void HangUpModem();
    bool hangingUp() const { return m_hangUpStep != HangUpStep::None; }
    static constexpr int EndingGuardMs = 1100;
    // How often a hang-up held by an open box looks again.
    static constexpr int HeldLookMs = 50;

    // The modem's reply so far. Only the last MaxReplyKept characters are
    // kept, so a modem that streams noise cannot fill the memory; an "OK"
    // split between two reads is still found.
    QByteArray ModemReply() const { return m_reply; }
    static constexpr int MaxReplyKept = 4096;

    // The final result other than OK that a whole line of the modem's reply
    // stands for, as its words: "BUSY" for "busy" or, from a modem set to
    // numeric replies (ATV0), for "7". Blanks around it do not count; any
    // other line gives an empty text.
    static QString FinalWordOf(QByteArrayView line);
    // A line longer than this (leading blanks aside) is no final word; only
    // that much of it is kept, so a flood without line ends costs no memory.
    static constexpr int MaxWordLineKept = 40;

private:
    // Notes the final words among the reply's lines as they end.
    void takeReplyLines(QByteArrayView arrived);
    // The modem sent something while the dial waits for its answer.
    void replyArrived();

    enum class HangUpStep
    {
        None,
        FirstPause,  // then DTR drops and rises
        GuardBefore, // then "+++"
        GuardAfter,  // then "ATH"
        LastPause,   // then the port closes
    };
    // Waits ms before the next step; a guard keeps EndingGuardMs once the
    // program ends.
    void pauseBefore(HangUpStep next, int ms, bool guard);
    void nextHangUpStep();

    LineContext& m_context;
    CommControl& m_comm;
    Progress m_progress = Progress::Waiting;
    // From the dial until the hang-up: the modem's reply is read as it comes.
    bool m_awaitingReply = false;
    HangUpStep m_hangUpStep = HangUpStep::None;
    bool m_guardPause = false;
    QTimer m_pause;
    QByteArray m_reply;
    QByteArray m_replyLine; // the reply's line so far, up to MaxWordLineKept
    bool m_replyLineTooLong = false;
    QString m_finalWord;
};
