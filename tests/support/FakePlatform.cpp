/*
 * Carries out the recording side of the platform, serial port and main window doubles. A call is
 * typically written to a log first, then runs the test's hook if one is set, then returns the
 * answer the test prepared or a default. The nested platform doubles reach the log, hooks and
 * answers through their owner pointer, while the port and the main window keep logs of their own.
 */
#include "FakePlatform.h"

// Members are built in declaration order, so the doubles, comm and phones exist before m_platform
// is made from them. The nested doubles just store the owner pointer here, which is why passing an
// unfinished object works.
FakePlatform::FakePlatform()
    : m_dialogs(this), m_help(this), m_bell(this), m_singleCopy(this), m_program(this),
      m_launcher(this), m_platform{m_dialogs, m_help,     m_bell, m_singleCopy,
                                   m_program, m_launcher, comm,   phones}
{}

QString iconName(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QStringLiteral("information");
    case MessageIcon::Exclamation:
        return QStringLiteral("exclamation");
    case MessageIcon::Critical:
        return QStringLiteral("critical");
    // Leaves the switch for the final return, which also covers a value outside the listed ones.
    case MessageIcon::None:
        break;
    }
    return QStringLiteral("none");
}

QStringList FakePlatform::messages() const
{
    QStringList result;
    for (const QString& entry : log) {
        // The prefix "message|" is 8 characters, so "message|Title|Saved|none" becomes
        // "Title|Saved|none".
        if (entry.startsWith(QStringLiteral("message|")))
            result << entry.mid(8);
    }
    return result;
}

void FakePlatform::FakeDialogs::message(const QString& title, const QString& text, MessageIcon icon)
{
    // The three texts go into one arg() call, so a "%1" inside the title or text stays as it is.
    p->log << QStringLiteral("message|%1|%2|%3").arg(title, text, iconName(icon));
    // A count and not a flag, since the hook may lead to another box: it goes 1, 2, 1, 0, and
    // FakeWindowFront reports a modal window until it is back to 0.
    ++p->modalShown;
    if (p->whileMessageShown)
        p->whileMessageShown(text);
    --p->modalShown;
}

int FakePlatform::FakeDialogs::choose(const QString& title, const QString& text, MessageIcon icon,
                                      const QStringList& buttons, int escapeButton,
                                      int defaultButton)
{
    // Going through message() puts the question in messages() and runs whileMessageShown. What
    // that hook logs therefore comes before the "buttons|" entry.
    message(title, text, icon);
    p->log << QStringLiteral("buttons|") + buttons.join(u'|');
    // Said only where it is not the first, as most questions have it.
    if (defaultButton != 0)
        p->log << QStringLiteral("default|") + buttons.value(defaultButton);
    // Read after the hook has run, so the hook can still queue the answer. The number is handed
    // back without a check against the buttons.
    return p->choiceAnswers.isEmpty() ? escapeButton : p->choiceAnswers.takeFirst();
}

QString FakePlatform::FakeDialogs::inputText(const QString& prompt, const QString& title,
                                             const QString& defaultText)
{
    return answerInput(QStringLiteral("input"), prompt, title, defaultText);
}

QString FakePlatform::FakeDialogs::offeredText(const QString& prompt, const QString& title,
                                               const QString& offered)
{
    return answerInput(QStringLiteral("offer"), prompt, title, offered);
}

// Both kinds of input box draw from the same inputAnswers queue, so answers must be queued in the
// order the boxes appear. The hook runs before the answer is taken and may add one.
QString FakePlatform::FakeDialogs::answerInput(const QString& kind, const QString& prompt,
                                               const QString& title, const QString& text)
{
    p->log << QStringLiteral("%1|%2|%3|%4").arg(kind, prompt, title, text);
    ++p->modalShown;
    if (p->whileInputShown)
        p->whileInputShown();
    --p->modalShown;
    return p->inputAnswers.isEmpty() ? QString() : p->inputAnswers.takeFirst();
}

qint32 FakePlatform::FakeDialogs::pickColour(qint32 start)
{
    p->log << QStringLiteral("colour|%1").arg(start);
    // With no answer queued the starting colour comes back, which stands for a cancelled picker.
    return p->colourAnswers.isEmpty() ? start : p->colourAnswers.takeFirst();
}

void FakePlatform::FakeDialogs::beep()
{
    p->log << QStringLiteral("beep");
}

void FakePlatform::FakeHelp::showContents(const QString& path)
{
    p->log << QStringLiteral("help|") + path;
}

void FakePlatform::FakeHelp::quit()
{
    p->log << QStringLiteral("help quit");
}

void FakePlatform::FakeBell::setEnabled(bool on)
{
    p->bellOn = on;
    p->log << (on ? QStringLiteral("bell on") : QStringLiteral("bell off"));
}

bool FakePlatform::FakeSingleCopy::acquire()
{
    return !p->otherCopyRunning;
}

// Returns to its caller, so code after the call still runs in a test; endCount shows whether the
// end was asked for more than once.
void FakePlatform::FakeProgram::endNow()
{
    ++p->endCount;
    p->log << QStringLiteral("end");
}

bool FakePlatform::FakeLauncher::startTextEditor()
{
    // Logged before the result is known to the caller, so a failed start leaves the same entry as
    // a good one.
    p->log << QStringLiteral("editor");
    return p->editorStarts;
}

void FakeMainView::setTopmost(bool on)
{
    topmost = on;
    log << (on ? QStringLiteral("topmost") : QStringLiteral("not topmost"));
}

void FakeMainView::appendWindowMenu(const QList<WindowMenuItem>& items)
{
    // Items add up over repeated calls; nothing here empties the list.
    windowMenu += items;
    log << QStringLiteral("windowMenu");
}

void FakeMainView::minimize()
{
    minimized = true;
    log << QStringLiteral("minimize");
}

void FakeMainView::restoreNormal()
{
    minimized = false;
    log << QStringLiteral("restore");
}

std::optional<OptionsCommand> FakeMainView::showOptionsPopup()
{
    log << QStringLiteral("popup");
    if (whilePopupShown)
        whilePopupShown();
    // The answer is not used up: later popups give the same one until the test changes it. The
    // hook may set it, as it runs first.
    return popupAnswer;
}

void FakeMainView::showAbout()
{
    log << QStringLiteral("about");
    if (whileAboutShown)
        whileAboutShown();
}

// Adds to log and times together, because timeOf() uses a line's index in one to look up the
// other.
void FakeComm::record(const QString& line)
{
    log << line;
    times << clock.elapsed();
    if (sharedLog)
        *sharedLog << QStringLiteral("comm ") + line;
}

void FakeComm::feed(const QByteArray& data)
{
    // The bytes must be in the buffer before the signal, as a handler may read them at once. They
    // are kept even while the port is closed, though inBufferCount() then says 0.
    inBuffer += data;
    Q_EMIT received();
}

QStringList FakeComm::entries(const QString& prefix) const
{
    QStringList found;
    for (const QString& line : log) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

bool FakeComm::setCommPort(int port, QString* error)
{
    // A refused port leaves the earlier number in place. The error pointer may be null.
    if (port < 1 || port > HighestPort) {
        if (error)
            *error = QStringLiteral("Port number %1 is refused").arg(port);
        record(QStringLiteral("CommPort refused"));
        return false;
    }
    m_port = port;
    record(QStringLiteral("CommPort=%1").arg(port));
    return true;
}

void FakeComm::setSettings(const QString& settings)
{
    m_settings = settings;
    record(QStringLiteral("Settings=") + settings);
}

void FakeComm::setDTREnable(bool on)
{
    record(QStringLiteral("DTREnable=%1").arg(on ? 1 : 0));
}

void FakeComm::setRTSEnable(bool on)
{
    record(QStringLiteral("RTSEnable=%1").arg(on ? 1 : 0));
}

void FakeComm::setInputLen(int length)
{
    record(QStringLiteral("InputLen=%1").arg(length));
}

void FakeComm::clearInBuffer()
{
    inBuffer.clear();
    record(QStringLiteral("InBufferCount=0"));
}

bool FakeComm::setPortOpen(bool open, QString* error)
{
    // Only opening can fail; the open state then stays as it was, and closing still works with
    // openFails set.
    if (open && openFails) {
        if (error)
            *error = QStringLiteral("No such file or directory");
        record(QStringLiteral("PortOpen failed"));
        return false;
    }
    m_open = open;
    // With the starting values this reads "PortOpen=1 at 9600,n,8,1 on COM1", so a test sees which
    // settings were in force at the opening.
    record(open ? QStringLiteral("PortOpen=1 at %1 on COM%2").arg(m_settings).arg(m_port)
                : QStringLiteral("PortOpen=0"));
    return true;
}

void FakeComm::output(const QByteArray& data)
{
    // Makes the carriage return visible: the bytes of "ATDT5;" and a return are logged as
    // "Output=ATDT5;<CR>". Recording comes before onOutput, so whatever the played modem causes is
    // logged after the command.
    record(QStringLiteral("Output=") +
           QString::fromLatin1(data).replace(u'\r', QStringLiteral("<CR>")));
    if (onOutput)
        onOutput(data);
}

QByteArray FakeComm::input()
{
    // Takes the whole buffer, whatever InputLen was set to. It is emptied before onInput runs, so
    // bytes the hook feeds wait for the next read.
    QByteArray taken = std::exchange(inBuffer, {});
    if (onInput)
        onInput(taken);
    return taken;
}

void FakeMainView::showDirectoryEditor()
{
    editorOpen = true;
    log << QStringLiteral("editor");
}

void FakeMainView::setDirectoryEditorTopmost(bool on)
{
    // Putting the editor on top also opens it; taking it off the top leaves it open or closed as
    // it was.
    editorOpen = editorOpen || on;
    editorTopmost = on;
    log << (on ? QStringLiteral("editor topmost") : QStringLiteral("editor not topmost"));
}

void FakeMainView::showSettings()
{
    log << QStringLiteral("settings");
    if (whileSettingsShown)
        whileSettingsShown();
}

bool FakePlatform::FakeSessionManager::requestInteraction()
{
    p->log << QStringLiteral("session interact request");
    // The request is logged whether or not it is granted.
    return interactionGranted;
}

void FakePlatform::FakeSessionManager::interactDone(bool cancelShutdown)
{
    p->log << (cancelShutdown ? QStringLiteral("session interact done, cancel shutdown")
                              : QStringLiteral("session interact done"));
}

void FakePlatform::FakeSessionManager::saveYourselfDone(bool success)
{
    p->log << (success ? QStringLiteral("session save done")
                       : QStringLiteral("session save failed"));
}
