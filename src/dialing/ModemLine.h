#pragma once

#include <QByteArray>
#include <QString>

class CommControl;
class MainForm;

// Every serial-port and modem operation of the program: the pause that keeps
// the window alive, the opening of the port for a dial, the dial command, the
// modem's reply and the hang-up sequence. The port is the main window's Comm1.
class ModemLine
{
public:
    ModemLine(MainForm& form, CommControl& comm);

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

private:
    MainForm& m_form;
    CommControl& m_comm;
    QByteArray m_reply;
};
