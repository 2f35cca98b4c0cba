#include "DialCycle.h"

#include "dialing/DialFront.h"
#include "dialing/Line.h"
#include "directory/DirectoryEntry.h"
#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "shell/Shell.h"

#include <utility>

namespace {

CallRecord requestFrom(CallRecord::Source source, const QString& name = {})
{
    CallRecord call;
    call.source = source;
    call.name = name;
    return call;
}

// How a wait ended, for the log.
const char* said(Line::Progress progress)
{
    switch (progress) {
    case Line::Progress::Waiting:
        return "aborted or ended";
    case Line::Progress::Accepted:
        return "accepted";
    case Line::Progress::Refused:
        return "refused";
    case Line::Progress::Failed:
        return "failed";
    }
    return "";
}

} // namespace

DialCycle::DialCycle(DialFront& form, Shell& shell, Line& line, QObject* parent)
    : QObject(parent), m_form(form), m_shell(shell), m_line(line)
{
    m_timerDial.setSingleShot(true);
    m_timerDial.setInterval(3000);
    connect(&m_timerDial, &QTimer::timeout, this, &DialCycle::TimerDial_Timer);
    connect(&form, &DialFront::dialRequested, this, &DialCycle::DialRequest);
    connect(&form, &DialFront::manualDialRequested, this, &DialCycle::ManualDial);
    connect(&form, &DialFront::modemHangupRequested, this, &DialCycle::HangupModem);
    connect(&form, &DialFront::endRequested, this, &DialCycle::programEnding);
    connect(&line, &Line::opened, this, &DialCycle::lineOpened);
    connect(&line, &Line::news, this, &DialCycle::lookAtWait);
    connect(&line, &Line::hungUp, this, &DialCycle::lineHungUp);
    // Looked at again and again while a modal window holds the cycle: a
    // box's closing sends nothing the cycle could wait on.
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(50);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        if (const auto step = std::exchange(m_heldStep, nullptr))
            (this->*step)();
    });
    form.setDial(this);
}

DialCycle::~DialCycle()
{
    if (&m_form.dial() == this)
        m_form.setDial(nullptr);
}

void DialCycle::requestAbort()
{
    m_abortRequested = true;
    if (m_lineTaken)
        m_line.abort();
    // Looked at once the caller is through: a close asks for the abort first
    // and then says the program is to end after the hang-up, which the call's
    // record tells.
    if (m_stage == Stage::Waiting)
        QMetaObject::invokeMethod(this, &DialCycle::lookAtWait, Qt::QueuedConnection);
}

void DialCycle::programEnding()
{
    if (!lineBusy())
        return;
    m_line.endWaits();
    if (m_stage == Stage::Waiting)
        QMetaObject::invokeMethod(this, &DialCycle::lookAtWait, Qt::QueuedConnection);
}

void DialCycle::markModal()
{
    m_modalAtStep = m_modalProbe ? m_modalProbe() : nullptr;
}

bool DialCycle::held() const
{
    if (!m_modalProbe || m_form.ended())
        return false;
    const void* now = m_modalProbe();
    return now != nullptr && now != m_modalAtStep;
}

void DialCycle::holdThen(void (DialCycle::*step)())
{
    if (!m_heldStep)
        qCDebug(lcDial) << "held by a modal window";
    m_heldStep = step;
    m_holdTimer.start();
}

void DialCycle::setDialInProgress(bool running)
{
    if (running == m_dialInProgress)
        return;
    m_dialInProgress = running;
    Q_EMIT dialInProgressChanged(running);
}

void DialCycle::DialRequest()
{
    DialFront& f = m_form;
    // The line still hangs up after a Hangup Modem that ended the dial early.
    if (m_dialInProgress || lineBusy()) {
        qCDebug(lcDial) << "a dial was asked for while busy: refused";
        m_requested.reset();
        f.setStatus(f.constants().BusyText);
        return;
    }
    setDialInProgress(true);
    m_abortRequested = false;
    // A number the line cannot dial is refused before anything is taken or
    // waited for: a phone would otherwise be reached only to be told no.
    if (const Result<void> dialable = m_line.checkNumber(m_currentNumber); !dialable) {
        qCDebug(lcDial) << "the line cannot dial that number";
        m_requested.reset();
        f.setStatus(QStringLiteral("Error"));
        f.platform().dialogs.message(f.constants().AppTitle, dialable.error().message,
                                     MessageIcon::Exclamation);
        m_manualDialPending.clear();
        setDialInProgress(false);
        f.setStatus(m_currentNumber);
        return;
    }
    // A request from the list, unless Manual Dial, a link or a redial made it.
    m_call = m_requested.value_or(CallRecord{});
    m_requested.reset();
    // Nobody lifts a handset for a line that places the call itself: it
    // starts at once, saying where the call is to be taken.
    const bool handset = m_line.hasHandset();
    f.setStatus(handset ? f.dialPrompt() : m_line.callPrompt());
    f.setProgressText(m_line.waitingText());
    const int seconds = f.settings.DialWaitSecs;
    m_timerDial.setInterval(!handset ? 0 : seconds == 0 ? 100 : seconds * 1000);
    if (f.mnuMinimize())
        f.view().minimize();
    m_stage = Stage::DialWait;
    qCDebug(lcDial) << "dial wait of" << m_timerDial.interval() << "ms";
    m_timerDial.start();
}

void DialCycle::TimerDial_Timer()
{
    m_timerDial.stop();
    DialNumber();
}

void DialCycle::runEnded()
{
    m_form.view().focusList();
    commandEnded();
}

void DialCycle::commandEnded()
{
    m_stage = Stage::Idle;
    qCDebug(lcDial) << "finished";
    m_shell.CheckDelayedUnload();
    Q_EMIT finished();
    if (std::exchange(m_hangupPending, false) && !m_form.ended())
        HangupModem();
}

void DialCycle::DialNumber()
{
    DialFront& f = m_form;
    m_lastFinalWord.clear();

    if (m_abortRequested) {
        qCDebug(lcDial) << "aborted during the dial wait";
        m_abortRequested = false;
        // A manual dial that ends before its hang-up is over all the same: the
        // next dial from the list must end with its number, not "End manual dialing".
        m_manualDialPending.clear();
        setDialInProgress(false);
        f.setStatus(m_currentNumber);
        runEnded();
        return;
    }

    // Without a handset the call prompt stays while the line is reached: it
    // says what the user does next.
    if (m_line.hasHandset())
        f.setStatus(QStringLiteral("Dialing number"));
    // The call as it reaches the line: its number now (a click on another
    // entry during the wait changed it), and the entry's name where the
    // number is the selected entry's.
    m_call.time = QDateTime::currentDateTime();
    m_call.number = m_currentNumber;
    if (m_call.source == CallRecord::Source::Directory) {
        const DirectoryList& list = f.SSList1();
        const int selected = list.selectedIndex();
        const DirectoryEntry::EditorFields entry =
            selected >= 0 ? DirectoryEntry::SplitEntryForEditor(list.at(selected))
                          : DirectoryEntry::EditorFields{};
        m_call.name =
            DirectoryEntry::trimBlanks(entry.number) == DirectoryEntry::trimBlanks(m_currentNumber)
                ? DirectoryEntry::trimBlanks(entry.name)
                : QString();
    }
    m_lineTaken = true;
    m_stage = Stage::Opening;
    qCDebug(lcDial).noquote() << "opening the line to dial" << m_currentNumber;
    // Goes on in dialOpened, maybe before this returns.
    m_line.openForDial();
}

void DialCycle::lineOpened(const Result<void, LineFailure>& opened)
{
    if (m_stage == Stage::Opening)
        dialOpened(opened);
    else if (m_stage == Stage::CommandOpening)
        commandOpened(opened);
}

void DialCycle::dialOpened(const Result<void, LineFailure>& opened)
{
    DialFront& f = m_form;
    // Named once it is taken: the port in the settings chose it.
    m_call.line = m_line.name();
    if (!opened) {
        qCDebug(lcDial).noquote() << "the line" << m_call.line << "did not open";
        m_lineTaken = false;
        m_stage = Stage::Idle;
        record(CallRecord::Outcome::NotOpened, opened.error().message);
        f.setStatus(QStringLiteral("Error"));
        f.platform().dialogs.message(f.constants().AppTitle, opened.error().message,
                                     MessageIcon::Exclamation);
        if (opened.error().kind == LineFailure::Kind::Refused) {
            m_manualDialPending.clear();
            setDialInProgress(false);
            f.view().restoreNormal();
        } else {
            f.view().restoreNormal();
            m_manualDialPending.clear();
            setDialInProgress(false);
            f.setStatus(m_currentNumber);
        }
        runEnded();
        return;
    }

    // What the line says while the number goes out is looked at once it is out.
    m_stage = Stage::Dialing;
    m_line.dial(m_currentNumber);
    // The call is kept under the number the line was sent, so that a redial
    // sends the same.
    if (const QString sent = m_line.sentNumber(); !sent.isEmpty())
        m_call.number = sent;

    // No time-out: the wait ends when the line accepts or refuses the call,
    // on an abort, or when the program is told to end.
    m_stage = Stage::Waiting;
    qCDebug(lcDial).noquote() << "waiting on" << m_call.line;
    markModal();
    lookAtWait();
}

void DialCycle::lookAtWait()
{
    if (m_stage != Stage::Waiting)
        return;
    if (held()) {
        holdThen(&DialCycle::lookAtWait);
        return;
    }
    DialFront& f = m_form;
    if (m_abortRequested || f.ended()) {
        m_abortRequested = false;
        endWait(Line::Progress::Waiting);
        return;
    }
    if (const Line::Progress progress = m_line.progress(); progress != Line::Progress::Waiting) {
        endWait(progress);
        return;
    }
    // What the line said about the call (the modem's BUSY) stays shown
    // until the cycle ends; the wait goes on, since the user may still be
    // on the handset.
    const QString said = m_line.finalWordText();
    f.setStatus(said.isEmpty() ? f.progressText() : said);
}

void DialCycle::endWait(Line::Progress progress)
{
    DialFront& f = m_form;
    m_progress = progress;
    m_lastFinalWord = m_line.finalWord();
    f.setProgressText(m_line.waitingText());
    // Known before the hang-up, which may take seconds and during which the
    // program may be killed: a log then still holds the call.
    if (progress == Line::Progress::Accepted)
        record(CallRecord::Outcome::Dialed, m_lastFinalWord);
    else if (progress == Line::Progress::Failed)
        record(CallRecord::Outcome::Failed, m_line.failureMessage());
    else if (f.ended() || m_delayedUnload)
        record(CallRecord::Outcome::Ended, m_lastFinalWord);
    else
        record(CallRecord::Outcome::Aborted, m_lastFinalWord);
    m_lineTaken = false;
    m_stage = Stage::HangingUp;
    qCDebug(lcDial) << "hanging up:" << said(progress);
    markModal();
    // Goes on in dialHungUp.
    m_line.hangUp();
}

void DialCycle::lineHungUp()
{
    if ((m_stage == Stage::HangingUp || m_stage == Stage::CommandHangingUp) && held()) {
        holdThen(&DialCycle::lineHungUp);
        return;
    }
    if (m_stage == Stage::HangingUp)
        dialHungUp();
    else if (m_stage == Stage::CommandHangingUp) {
        DialFront& f = m_form;
        if (m_delayedUnload)
            f.setStatus(m_line.hangUpText());
        else
            f.setStatus(QStringLiteral("Select directory entry"));
        setDialInProgress(false);
        commandEnded();
    }
}

void DialCycle::dialHungUp()
{
    DialFront& f = m_form;
    if (m_progress == Line::Progress::Failed) {
        // Said as a line that cannot be opened is said, and ended the same way.
        f.setStatus(QStringLiteral("Error"));
        f.platform().dialogs.message(f.constants().AppTitle, m_line.failureMessage(),
                                     MessageIcon::Exclamation);
        f.view().restoreNormal();
        m_manualDialPending.clear();
        setDialInProgress(false);
        f.setStatus(m_currentNumber);
        runEnded();
        return;
    }

    if (!m_manualDialPending.isEmpty()) {
        f.setStatus(QStringLiteral("End manual dialing"));
        m_manualDialPending.clear();
    } else {
        f.setStatus(m_currentNumber);
    }
    setDialInProgress(false);
    runEnded();
}

QString DialCycle::ManualDialPrompt() const
{
    return QStringLiteral("1.  Enter telephone number.") + m_form.constants().LineBreak +
           QStringLiteral("2.  Click OK button to dial.");
}

void DialCycle::ManualDial()
{
    ManualDialAnswered(m_form.platform().dialogs.inputText(
        ManualDialPrompt(), QStringLiteral("Dial Number Manually    "), m_lastManualNumber));
}

void DialCycle::ManualDialHandedOver(const QString& number)
{
    const QString prompt = QStringLiteral("This number came from a link or another program.") +
                           m_form.constants().LineBreak + m_form.constants().LineBreak +
                           ManualDialPrompt();
    const QString answer = m_form.platform().dialogs.offeredText(
        prompt, QStringLiteral("Dial Number Manually    "), number);
    m_requested = requestFrom(CallRecord::Source::Link);
    ManualDialAnswered(answer);
    m_requested.reset();
}

bool DialCycle::Redial(const CallRecord& call)
{
    if (call.number.isEmpty())
        return false;
    if (m_dialInProgress) {
        DialRequest(); // says busy
        return false;
    }
    // As a number dialed by hand: no entry of the list stays selected, and
    // the run ends with the number.
    m_currentNumber = call.number;
    m_form.view().focusCancelButton();
    m_form.SSList1().setSelectedIndex(-1);
    m_requested = requestFrom(CallRecord::Source::Redial, call.name);
    DialRequest();
    return true;
}

void DialCycle::record(CallRecord::Outcome outcome, const QString& detail)
{
    m_call.outcome = outcome;
    m_call.detail = detail;
    if (m_recorder)
        m_recorder(m_call);
}

void DialCycle::ManualDialAnswered(const QString& text)
{
    m_lastManualNumber = text;
    m_manualDialPending = text;
    if (text.isEmpty())
        return;
    if (!m_requested)
        m_requested = requestFrom(CallRecord::Source::ManualDial);
    m_currentNumber = DirectoryEntry::trimBlanks(text);
    m_form.view().focusCancelButton();
    m_form.SSList1().setSelectedIndex(-1);
    DialRequest();
}

void DialCycle::HangupModem()
{
    DialFront& f = m_form;
    Dialogs& dialogs = f.platform().dialogs;
    // A dial that has the line ends first, as an abort ends it; the command
    // then hangs up on its own, as it does after a hang-up already under way.
    if (lineBusy()) {
        m_hangupPending = true;
        requestAbort();
        return;
    }
    setDialInProgress(true);
    m_abortRequested = true;
    m_timerDial.stop();
    if (const Result<void, LineFailure> selected = m_line.selectConfigured(); !selected) {
        // The line keeps the one it had, and the command goes on with it.
        f.setStatus(QStringLiteral("Error"));
        dialogs.message(ApplicationTitle + QString(8, u' '), selected.error().message,
                        MessageIcon::Exclamation);
        setDialInProgress(false);
    }
    f.setProgressText(f.constants().BusyText);
    m_stage = Stage::CommandOpening;
    qCDebug(lcDial) << "opening the line to hang it up";
    // Goes on in commandOpened.
    m_line.openForHangUp();
}

void DialCycle::commandOpened(const Result<void, LineFailure>& opened)
{
    DialFront& f = m_form;
    if (!opened) {
        qCDebug(lcDial) << "the line did not open to hang up; finished";
        m_stage = Stage::Idle;
        f.setStatus(QStringLiteral("Error"));
        f.platform().dialogs.message(f.constants().AppTitle, opened.error().message,
                                     MessageIcon::Information);
        setDialInProgress(false);
        if (!m_currentNumber.isEmpty())
            f.setStatus(m_currentNumber);
        Q_EMIT finished();
        if (std::exchange(m_hangupPending, false) && !f.ended())
            HangupModem();
        return;
    }
    m_stage = Stage::CommandHangingUp;
    qCDebug(lcDial) << "hanging up";
    markModal();
    m_line.hangUp();
}
