#include "DialCycle.h"

#include "directory/DirectoryEntry.h"
#include "platform/CommControl.h"
#include "platform/Dialogs.h"
#include "shell/Shell.h"
#include "ui/MainForm.h"
#include "ui/MainView.h"

DialCycle::DialCycle(MainForm& form, Shell& shell, CommControl& comm, QObject* parent)
    : QObject(parent), m_form(form), m_shell(shell), m_comm(comm), m_line(form, comm)
{
    m_timerDial.setSingleShot(true);
    m_timerDial.setInterval(3000);
    connect(&m_timerDial, &QTimer::timeout, this, &DialCycle::TimerDial_Timer);
    connect(&form, &MainForm::dialRequested, this, &DialCycle::DialRequest);
    connect(&form, &MainForm::manualDialRequested, this, &DialCycle::ManualDial);
    connect(&form, &MainForm::modemHangupRequested, this, &DialCycle::HangupModem);
}

QString DialCycle::PortNotAvailable(int port)
{
    // A number is written with a leading blank when it is not negative.
    const QString number = port >= 0 ? u' ' + QString::number(port) : QString::number(port);
    return QStringLiteral("Comm port ") + number + QStringLiteral("  not currently available.");
}

void DialCycle::DialRequest()
{
    MainForm& f = m_form;
    if (f.DialInProgress) {
        f.setStatus(f.BusyText);
        return;
    }
    f.DialInProgress = true;
    f.AbortRequested = false;
    f.setStatus(f.DialPrompt);
    f.ProgressText = f.WaitingText;
    const int seconds = f.settings.DialWaitSecs;
    m_timerDial.setInterval(seconds == 0 ? 100 : seconds * 1000);
    if (f.mnuMinimize())
        f.view().minimize();
    m_timerDial.start();
}

void DialCycle::TimerDial_Timer()
{
    m_timerDial.stop();
    DialNumber(m_form.CurrentNumber);
    m_form.view().focusList();
    m_shell.CheckDelayedUnload();
}

void DialCycle::DialNumber(QString& number)
{
    MainForm& f = m_form;
    Dialogs& dialogs = f.platform().dialogs;
    // A manual dial that ends before its hang-up is over all the same: the
    // next dial from the list must end with its number, not "End manual dialing".
    auto endEarly = [&f] {
        f.ManualDialPending.clear();
        f.DialInProgress = false;
    };

    if (f.AbortRequested) {
        f.AbortRequested = false;
        endEarly();
        f.setStatus(number);
        return;
    }

    f.setStatus(QStringLiteral("Dialing number"));
    QString rejection;
    switch (m_line.OpenPortForDial(&rejection)) {
    case ModemLine::OpenResult::PortNumberRejected:
        f.setStatus(QStringLiteral("Error"));
        dialogs.message(f.AppTitle, rejection + u'.', MessageIcon::Exclamation);
        endEarly();
        f.view().restoreNormal();
        return;
    case ModemLine::OpenResult::NotOpened:
        f.setStatus(QStringLiteral("Error"));
        dialogs.message(f.AppTitle, PortNotAvailable(f.settings.CommPort),
                        MessageIcon::Exclamation);
        f.view().restoreNormal();
        endEarly();
        f.setStatus(number);
        return;
    case ModemLine::OpenResult::Opened:
        break;
    }

    m_line.SendDialCommand(number);

    // No time-out: the wait ends on "OK", on an abort, or when the program is
    // told to end. Each pass sleeps until something happens (the modem sends,
    // the user clicks, a timer fires) instead of spinning.
    for (;;) {
        if (f.AbortRequested || f.ended()) {
            f.AbortRequested = false;
            break;
        }
        m_line.ProcessEventsOnce();
        if (m_line.PollModemReply() == ModemLine::PollResult::OkSeen)
            break;
        f.setStatus(f.ProgressText);
        if (f.AbortRequested) {
            f.AbortRequested = false;
            break;
        }
    }

    f.ProgressText = f.WaitingText;
    m_line.HangUpModem();

    if (!f.ManualDialPending.isEmpty()) {
        f.setStatus(QStringLiteral("End manual dialing"));
        f.ManualDialPending.clear();
    } else {
        f.setStatus(number);
    }
    f.DialInProgress = false;
}

QString DialCycle::ManualDialPrompt() const
{
    return QStringLiteral("1.  Enter telephone number.") + m_form.LineBreak +
           QStringLiteral("2.  Click OK button to dial.");
}

void DialCycle::ManualDial()
{
    ManualDialAnswered(m_form.platform().dialogs.inputText(
        ManualDialPrompt(), QStringLiteral("Dial Number Manually    "), m_form.LastManualNumber));
}

void DialCycle::ManualDialHandedOver(const QString& number)
{
    const QString prompt = QStringLiteral("This number came from a link or another program.") +
                           m_form.LineBreak + m_form.LineBreak + ManualDialPrompt();
    ManualDialAnswered(m_form.platform().dialogs.offeredText(
        prompt, QStringLiteral("Dial Number Manually    "), number));
}

void DialCycle::ManualDialAnswered(const QString& text)
{
    MainForm& f = m_form;
    f.LastManualNumber = text;
    f.ManualDialPending = text;
    if (text.isEmpty())
        return;
    f.CurrentNumber = DirectoryEntry::trimBlanks(text);
    f.view().focusCancelButton();
    f.SSList1().setSelectedIndex(-1);
    DialRequest();
}

void DialCycle::HangupModem()
{
    MainForm& f = m_form;
    Dialogs& dialogs = f.platform().dialogs;
    f.DialInProgress = true;
    f.AbortRequested = true;
    m_timerDial.stop();
    QString rejection;
    if (!m_comm.setCommPort(f.settings.CommPort, &rejection)) {
        // The port keeps the number it had, and the command goes on with it.
        f.setStatus(QStringLiteral("Error"));
        dialogs.message(ApplicationTitle + QString(8, u' '), rejection + u'.',
                        MessageIcon::Exclamation);
        f.DialInProgress = false;
    }
    f.ProgressText = f.BusyText;

    if (!m_comm.setPortOpen(true, nullptr)) {
        f.setStatus(QStringLiteral("Error"));
        dialogs.message(f.AppTitle, PortNotAvailable(f.settings.CommPort),
                        MessageIcon::Information);
        f.DialInProgress = false;
        if (!f.CurrentNumber.isEmpty())
            f.setStatus(f.CurrentNumber);
        return;
    }

    m_line.HangUpModem();
    if (f.DelayedUnload == DelayedUnloadMarker)
        f.setStatus(QStringLiteral("Hanging up modem"));
    else
        f.setStatus(QStringLiteral("Select directory entry"));
    f.DialInProgress = false;
    m_shell.CheckDelayedUnload();
}
