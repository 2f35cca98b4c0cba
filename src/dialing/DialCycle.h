#pragma once

#include "dialing/CallLog.h"
#include "dialing/DialState.h"
#include "dialing/Line.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class DialFront;
class Shell;

// One number from the user's request to the line's hang-up: the prompt, the
// dial wait on TimerDial, the dial, the wait for the line to accept the call
// and the hang-up; and the two commands of the Options menu that use the
// line, Manual Dial and Hangup Modem. The cycle owns the dial's state (whether
// a dial runs, its number, an abort or an exit asked for meanwhile); the
// window's logic sees it through DialState and asks for dials through its
// signals. What the line is, the cycle does not know.
//
// Nothing in it waits: each step starts the line on something and goes on
// when the line's signal says it is over (taken, answered, hung up), on the
// user's Abort, or when the program is told to end.
class DialCycle final : public QObject, public DialState
{
    Q_OBJECT

public:
    DialCycle(DialFront& form, Shell& shell, Line& line, QObject* parent = nullptr);
    ~DialCycle() override;

    QTimer& TimerDial() { return m_timerDial; }

    // DialState
    bool DialInProgress() const override { return m_dialInProgress; }
    QString CurrentNumber() const override { return m_currentNumber; }
    void setCurrentNumber(const QString& number) override { m_currentNumber = number; }
    void requestAbort() override;
    bool DelayedUnload() const override { return m_delayedUnload; }
    void setDelayedUnload(bool on) override { m_delayedUnload = on; }

    // An abort asked for and not yet taken up by a dial.
    bool AbortRequested() const { return m_abortRequested; }
    // What the Manual Dial box offers next: the last answer as typed.
    QString LastManualNumber() const { return m_lastManualNumber; }
    void setLastManualNumber(const QString& number) { m_lastManualNumber = number; }
    // A manual dial runs, and ends with its own status.
    bool ManualDialPending() const { return !m_manualDialPending.isEmpty(); }
    // The line's last final word of the last dial run other than its
    // acceptance ("BUSY", "NO DIALTONE"); empty when it said none or nothing
    // was dialed. Set before dialInProgressChanged(false) ends the run, for a
    // record of the call.
    QString LastFinalWord() const { return m_lastFinalWord; }

    void DialRequest();
    // TimerDial has fired.
    void TimerDial_Timer();
    // Dials CurrentNumber, read again at the end.
    void DialNumber();
    // The line is taken for a dial or Hangup Modem, from its opening to the
    // end of its hang-up: the program, told to end, still lets it finish.
    bool lineBusy() const { return m_stage != Stage::Idle && m_stage != Stage::DialWait; }

    // Manual Dial: the input box offers LastManualNumber.
    void ManualDial();
    // The same box offering a number handed over by another program; it says
    // so, and waits for the user to turn to it.
    void ManualDialHandedOver(const QString& number);
    void HangupModem();
    // Dials a recent call's number again, through the dial request as a
    // directory entry is dialed; while a dial runs, the request is busy, as
    // any other. False when nothing was dialed.
    bool Redial(const CallRecord& call);

    // Told of each dial that reached the line, once its end is known.
    using CallRecorder = std::function<void(const CallRecord& call)>;
    void setCallRecorder(CallRecorder recorder) { m_recorder = std::move(recorder); }

    // The topmost modal window now, as an opaque mark (null where none is
    // up). A modal window that comes up while the cycle waits for the line's
    // answer or for its hang-up holds the cycle where it stands until it
    // closes: the user reads "Program will exit after modem hangup." (or any
    // box opened meanwhile) before the wait goes on, and the program never
    // ends under an open message. One that was up already when the step
    // began holds nothing. A program told to end is never held.
    using ModalProbe = std::function<const void*()>;
    void setModalProbe(ModalProbe probe) { m_modalProbe = std::move(probe); }
    // Whether such a window holds the cycle now; the line's context asks it
    // too, so that a hang-up's next step waits as well.
    bool heldByModal() const { return held(); }

Q_SIGNALS:
    void dialInProgressChanged(bool running);
    // A dial or Hangup Modem has run to its end, its hang-up done.
    void finished();

private:
    enum class Stage
    {
        Idle,
        DialWait,
        Opening,
        Dialing, // the number goes out
        Waiting, // for the line's answer
        HangingUp,
        // Hangup Modem's own
        CommandOpening,
        CommandHangingUp,
    };
    void lineOpened(const Result<void, LineFailure>& opened);
    void dialOpened(const Result<void, LineFailure>& opened);
    void commandOpened(const Result<void, LineFailure>& opened);
    // Looks at the line's answer, the user's abort and the program's end.
    void lookAtWait();
    void endWait(Line::Progress progress);
    void lineHungUp();
    void dialHungUp();
    // The dial's run is over: the window turns back to the list.
    void runEnded();
    // A dial or Hangup Modem is over: an exit asked for meanwhile follows.
    void commandEnded();
    void programEnding();
    // A wait or a hang-up begins: the modal window up now holds nothing.
    void markModal();
    bool held() const;
    // Runs step again once no modal window holds the cycle.
    void holdThen(void (DialCycle::*step)());

    QString ManualDialPrompt() const;
    void ManualDialAnswered(const QString& text);
    void setDialInProgress(bool running);
    // The call being dialed, told to the recorder with its outcome.
    void record(CallRecord::Outcome outcome, const QString& detail);

    DialFront& m_form;
    Shell& m_shell;
    Line& m_line;
    QTimer m_timerDial;
    Stage m_stage = Stage::Idle;
    // How the dial's wait ended, for what follows its hang-up.
    Line::Progress m_progress = Line::Progress::Waiting;
    // Hangup Modem asked for while a dial had the line: it follows the dial's end.
    bool m_hangupPending = false;
    bool m_dialInProgress = false;
    bool m_abortRequested = false;
    // From the line's opening for a dial to its hang-up: an abort is told to it.
    bool m_lineTaken = false;
    bool m_delayedUnload = false;
    QString m_currentNumber;
    QString m_lastManualNumber;
    QString m_manualDialPending;
    QString m_lastFinalWord;
    // Where the next dial request comes from, when not from the list.
    std::optional<CallRecord> m_requested;
    CallRecord m_call; // the dial under way, for its record
    ModalProbe m_modalProbe;
    const void* m_modalAtStep = nullptr;
    QTimer m_holdTimer;
    void (DialCycle::*m_heldStep)() = nullptr;
    CallRecorder m_recorder;
};
