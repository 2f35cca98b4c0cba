#pragma once

#include "dialing/ModemLine.h"

#include <QObject>
#include <QTimer>

class CommControl;
class MainForm;
class Shell;

// One number from the user's request to the modem's hang-up: the prompt, the
// dial wait on TimerDial, the dial command, the wait for "OK" and the
// hang-up; and the two commands of the Options menu that use the modem,
// Manual Dial and Hangup Modem. The running dial and the window's handlers
// talk only through the fields of MainForm.
class DialCycle final : public QObject
{
    Q_OBJECT

public:
    DialCycle(MainForm& form, Shell& shell, CommControl& comm, QObject* parent = nullptr);

    ModemLine& line() { return m_line; }
    QTimer& TimerDial() { return m_timerDial; }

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

    // "Comm port " + " 2" + "  not currently available."
    static QString PortNotAvailable(int port);

private:
    QString ManualDialPrompt() const;
    void ManualDialAnswered(const QString& text);

    MainForm& m_form;
    Shell& m_shell;
    CommControl& m_comm;
    ModemLine m_line;
    QTimer m_timerDial;
};
