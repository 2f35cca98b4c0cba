#pragma once

#include "dialing/Line.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class CommControl;
class LineContext;

// The line through a Hayes modem on a serial port: every serial-port and
// modem operation of the program. The pause that keeps the window alive, the
// opening of the port for a dial, the dial command, the modem's reply ("OK"
// accepts the call) and the hang-up sequence with its guard times. The port is
// the program's one serial control; its number and the pauses come from the
// context's settings.
class ModemLine final : public Line
{
public:
    ModemLine(LineContext& context, CommControl& comm);

    // The line as the dial cycle sees it.
    QString name() const override;
    QString hangUpText() const override { return QStringLiteral("Hanging up modem"); }
    Result<void, LineFailure> openForDial() override;
    void dial(const QString& number) override;
    QString waitingText() const override { return QStringLiteral("Waiting for modem OK"); }
    void waitForNews() override;
    Progress progress() override;
    QString finalWord() const override { return m_finalWord; }
    QString finalWordText() const override;
    void hangUp() override;
    Result<void, LineFailure> selectConfigured() override;
    Result<void, LineFailure> openForHangUp() override;

    // "Comm port " + " 2" + "  not currently available."
    static QString PortNotAvailable(int port);

    // Waits ms milliseconds on a monotonic clock while handling window
    // events; events are handled at least once, also for 0 or less. It sleeps
    // until the next event or the end of the pause rather than spinning.
    void Pause(int ms);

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

    // One pass of event handling for the wait for "OK": handles the pending
    // events, first sleeping until one comes when the modem has sent nothing
    // that is still to be read.
    void ProcessEventsOnce();

    enum class PollResult
    {
        NothingWaiting,
        ReceivedWithoutOk,
        OkSeen,
    };
    PollResult PollModemReply();

    // Drops and raises DTR, sends "+++" and "ATH" CR with the four pauses of
    // the settings, and closes the port. Always runs to its end. Once the
    // program is told to end, the pauses are cut short but for the quiet
    // EndingGuardMs on each side of "+++", without which a modem takes the
    // escape for data and ignores the "ATH" after it.
    void HangUpModem();
    static constexpr int EndingGuardMs = 1100;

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

    LineContext& m_context;
    CommControl& m_comm;
    QByteArray m_reply;
    QByteArray m_replyLine; // the reply's line so far, up to MaxWordLineKept
    bool m_replyLineTooLong = false;
    QString m_finalWord;
};
