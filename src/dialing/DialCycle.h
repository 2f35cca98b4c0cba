#pragma once

#include "dialing/CallLog.h"
#include "ui/DialState.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class Line;
class MainForm;
class Shell;

// One number from the user's request to the line's hang-up: the prompt, the
// dial wait on TimerDial, the dial, the wait for the line to accept the call
// and the hang-up; and the two commands of the Options menu that use the
// line, Manual Dial and Hangup Modem. The cycle owns the dial's state (whether
// a dial runs, its number, an abort or an exit asked for meanwhile); the
// window's logic sees it through DialState and asks for dials through its
// signals. What the line is, the cycle does not know.
class DialCycle final : public QObject, public DialState
{
    Q_OBJECT

public:
    DialCycle(MainForm& form, Shell& shell, Line& line, QObject* parent = nullptr);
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
    // Dials number, which is CurrentNumber itself, read again at the end.
    void DialNumber(QString& number);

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

Q_SIGNALS:
    void dialInProgressChanged(bool running);

private:
    QString ManualDialPrompt() const;
    void ManualDialAnswered(const QString& text);
    void setDialInProgress(bool running);
    // The call being dialed, told to the recorder with its outcome.
    void record(CallRecord::Outcome outcome, const QString& detail);

    MainForm& m_form;
    Shell& m_shell;
    Line& m_line;
    QTimer m_timerDial;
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
    CallRecorder m_recorder;
};
