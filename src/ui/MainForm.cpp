/*
 * Keeps the main window's caption, status, tip and check marks, and decides what its buttons, menu
 * commands and keys do. Changes reach the window through signals or calls on m_view. A change of
 * the list's selection runs SelectionHandler, which hands the entry's number to m_dial; a later
 * dial request carries no number of its own and relies on that one. The always-on-top state is
 * passed between the main window, the directory editor and modal boxes, with m_ontopReset
 * remembering that the editor has it.
 */
#include "MainForm.h"

#include "directory/DirectoryEntry.h"
#include "platform/Dialogs.h"

#include <cmath>

MainForm::MainForm(Platform& platform, ProgramConstants constants, SettingsStore& settings,
                   DirectoryStore& directory, QObject* parent)
    : DialFront(settings.values(), parent), m_platform(platform), m_constants(std::move(constants)),
      m_settingsStore(settings), m_directory(directory)
{
    // Any change of the selection arrives here, whether it comes from the list, the editor's close
    // path or a hot caption key.
    connect(&m_directory.list(), &DirectoryList::selectionChanged, this,
            &MainForm::SelectionHandler);
    // The timer only gets its interval here; sayBusyWhile starts it and checkBusy stops it.
    m_busyCheck.setInterval(100);
    connect(&m_busyCheck, &QTimer::timeout, this, &MainForm::checkBusy);
}

void MainForm::setCaption(const QString& text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    Q_EMIT captionChanged(text);
}

void MainForm::setStatus(const QString& text)
{
    // Counts writes of an unchanged text too, so that checkBusy can tell whether somebody has
    // written since the busy notice.
    ++m_statusWrites;
    // The wait for "OK" writes the same text on every pass; only a change
    // repaints, so that the wait can sleep between events.
    if (text == m_status)
        return;
    m_status = text;
    Q_EMIT statusChanged(text);
}

// Shows the busy text until every condition handed in has turned false, then brings the earlier
// status back. If "Ready" was showing, a second notice during the first still keeps "Ready" and
// does not save the busy text in its place.
void MainForm::sayBusyWhile(std::function<bool()> busy)
{
    // A notice still on the panel keeps what was there before the first.
    if (!m_busySaid || m_statusWrites != m_busyWrite)
        m_statusBeforeBusy = m_status;
    setStatus(m_constants.BusyText);
    // Read after setStatus, which has just raised the counter: this is the number of the notice's
    // own write.
    m_busyWrite = m_statusWrites;
    m_busySaid = true;
    m_busyWhile.push_back(std::move(busy));
    // Whatever made the program busy ends in its own way (a box closes, a
    // message is answered, the popup closes): the end is looked for.
    m_busyCheck.start();
}

void MainForm::checkBusy()
{
    // Several notices can overlap. Each finished condition drops out, and the notice stays until
    // the last one has gone or the program has ended.
    std::erase_if(m_busyWhile, [](const std::function<bool()>& busy) { return !busy(); });
    if (!m_busyWhile.empty() && !m_ended)
        return;
    m_busyWhile.clear();
    m_busyCheck.stop();
    // If the notice was write 7 and something else has since made write 8, the newer text stands
    // and the old one is not put back.
    if (m_busySaid && m_statusWrites == m_busyWrite && !m_ended)
        setStatus(m_statusBeforeBusy);
    m_busySaid = false;
}

void MainForm::setTip(const QString& text)
{
    m_tip = text;
    Q_EMIT tipChanged(text);
}

void MainForm::setMnuMinimize(bool on)
{
    m_minimizeChecked = on;
    Q_EMIT checkMarksChanged();
}

void MainForm::setMnuOntop(bool on)
{
    m_ontopChecked = on;
    Q_EMIT checkMarksChanged();
}

void MainForm::setMnuActiveCap(bool on)
{
    m_activeCapChecked = on;
    Q_EMIT checkMarksChanged();
}

void MainForm::setListAppearance(qint32 fore, qint32 back, bool bold)
{
    m_listFore = fore;
    m_listBack = back;
    m_listBold = bold;
    Q_EMIT listAppearanceChanged();
}

// Sets handled to false for a command that is not one of these four, so that the caller can tell
// it was not dealt with.
void MainForm::WindowMenuCommand(int command, bool& handled)
{
    handled = true;
    switch (command) {
    case CommandScratchPad:
        cmdPad_Click();
        return;
    case CommandHelp:
        cmdHelp_Click();
        return;
    case CommandAbout:
        AboutCommand();
        return;
    case CommandHotCaptionInfo:
        HotCaptionInfo();
        return;
    default:
        handled = false;
        return;
    }
}

// A null string means that nothing is selected; callers test for it with isNull.
QString MainForm::selectedEntry() const
{
    const int selected = m_directory.list().selectedIndex();
    return selected < 0 ? QString() : m_directory.list().at(selected);
}

QString MainForm::captionForSelection() const
{
    if (m_view->appearsMinimized() && m_activeCapChecked)
        return selectedEntry().left(30);
    return NormalCaption;
}

void MainForm::SelectionHandler()
{
    const QString entry = selectedEntry();
    // A cleared selection changes nothing: the caption, the status and the dial's number stay
    // those of the last entry.
    if (entry.isNull())
        return;
    setCaption(captionForSelection());
    if (const auto number = DirectoryEntry::ParseEntryNumber(entry)) {
        m_dial->setCurrentNumber(*number);
        setStatus(*number);
    } else {
        m_platform.dialogs.beep();
        setStatus(QStringLiteral("Invalid directory entry"));
    }
    // Only the first selection to get this far repaints the list from here.
    if (!m_listPaintedOnce)
        m_view->repaintList();
    m_listPaintedOnce = true;
}

void MainForm::MouseMoved(Control over)
{
    setTip(TipText(over));
}

QString MainForm::TipText(Control over)
{
    switch (over) {
    case Control::cmdDial:
        return QStringLiteral("Dial highlighted entry");
    case Control::cmdPad:
        return QStringLiteral("Scratch pad for notes");
    case Control::cmdAbort:
        return QStringLiteral("Abort this outgoing call");
    case Control::cmdConfig:
        return QStringLiteral("Change options and settings");
    case Control::cmdHelp:
        return QStringLiteral("Help for Tarnivel Pro97");
    case Control::cmdExit:
        return QStringLiteral("Exit program and terminate");
    case Control::SSList1:
        return QStringLiteral("Double-click entry to dial");
    case Control::Panel3D4:
        return QStringLiteral("Reports program status");
    case Control::Panel3D2:
        return QStringLiteral("Move mouse for tips here");
    case Control::Panel3D1:
    case Control::Surface:
        // The bare surface and the list's surrounding panel share the tip below. There is no
        // default case, so a compiler can warn when a new control is left out.
        break;
    }
    return QStringLiteral("Right-click to change entries");
}

void MainForm::RightPressed(Control on)
{
    switch (on) {
    case Control::SSList1:
    case Control::Panel3D1:
    case Control::Panel3D2:
    case Control::Panel3D4:
        DirectoryEntriesCommand();
        return;
    case Control::Surface:
        // m_popupOpen is true just while showOptionsPopup runs, so a right press on the surface
        // during that time does not open the editor.
        if (!m_popupOpen)
            DirectoryEntriesCommand();
        return;
    default:
        return;
    }
}

void MainForm::cmdDial_Click()
{
    m_view->focusList();
    if (m_directory.list().selectedIndex() >= 0) {
        ListDoubleClicked();
        return;
    }
    m_platform.dialogs.beep();
    // During a dial the beep is the whole answer, and the status text is left alone.
    if (!m_dial->DialInProgress())
        setStatus(QStringLiteral("Select entry to dial"));
}

void MainForm::ListDoubleClicked()
{
    // An entry without a separator has no number of its own; the dial's
    // CurrentNumber would still hold the previous entry's, so it is not dialed. A request
    // during a dial is answered busy before anything else is looked at.
    const QString entry = selectedEntry();
    if (!m_dial->DialInProgress() && !entry.isNull() && !DirectoryEntry::ParseEntryNumber(entry)) {
        m_platform.dialogs.beep();
        setStatus(QStringLiteral("Invalid directory entry"));
        return;
    }
    DialRequest();
}

void MainForm::ListKeyPressed(int character)
{
    // 13 and 32 are the codes that DirectoryListView reports for Enter and Space; other characters
    // do nothing here.
    if ((character == 13 || character == 32) && m_directory.list().selectedIndex() != -1)
        ListDoubleClicked();
}

void MainForm::DialRequest()
{
    Q_EMIT dialRequested();
}

void MainForm::cmdPad_Click()
{
    m_view->focusList();
    if (!m_platform.launcher.startTextEditor())
        m_platform.dialogs.message(m_constants.AppTitle,
                                   QStringLiteral("Unable to locate NOTEPAD.EXE in system path."),
                                   MessageIcon::None);
}

void MainForm::cmdAbort_Click()
{
    m_view->focusList();
    // This only asks. The dial stops at its next step, so it may still be in progress when this
    // returns.
    if (m_dial->DialInProgress())
        m_dial->requestAbort();
}

void MainForm::cmdConfig_Click()
{
    m_view->focusList();
    if (m_dial->DialInProgress()) {
        m_platform.dialogs.beep();
        setStatus(m_constants.BusyText);
        m_progressText = m_constants.BusyText;
        return;
    }
    m_popupOpen = true;
    // Empty when the popup was closed without a choice.
    const std::optional<OptionsCommand> chosen = m_view->showOptionsPopup();
    m_popupOpen = false;
    // The chosen command runs once the popup has closed.
    if (chosen)
        OptionsItemChosen(*chosen);
}

void MainForm::cmdHelp_Click()
{
    m_view->focusList();
    m_platform.help.showContents(m_constants.HelpFilePath);
}

void MainForm::OptionsItemChosen(OptionsCommand command)
{
    switch (command) {
    case OptionsCommand::Minimize:
        MinimizeOnUseCommand();
        return;
    case OptionsCommand::Ontop:
        AlwaysOnTopCommand();
        return;
    case OptionsCommand::ActiveCap:
        HotCaptionCommand();
        return;
    case OptionsCommand::Settings:
        SettingsCommand();
        return;
    case OptionsCommand::Directory:
        DirectoryEntriesCommand();
        return;
    case OptionsCommand::About:
        AboutCommand();
        return;
    case OptionsCommand::ManualDial:
        Q_EMIT manualDialRequested();
        return;
    case OptionsCommand::Hangup:
        Q_EMIT modemHangupRequested();
        return;
    }
}

void MainForm::AboutCommand()
{
    ShowModalAside([this] { m_view->showAbout(); });
}

void MainForm::SettingsCommand()
{
    ShowModalAside([this] { m_view->showSettings(); });
}

// Runs a modal box with always-on-top switched off, so that neither the main window nor the editor
// covers it, and switches it on again afterwards. The saved setting is not touched.
void MainForm::ShowModalAside(const std::function<void()>& showDialog)
{
    if (!m_ontopChecked) {
        showDialog();
        return;
    }
    // The mark goes off along with the window's state because ResizeHandler applies the mark: a
    // resize while the box is open would otherwise raise the main window again.
    setMnuOntop(false);
    m_view->setTopmost(false);
    if (m_view->isDirectoryEditorOpen())
        m_view->setDirectoryEditorTopmost(false);
    showDialog();
    // Who gets the topmost state is decided after the box has closed, by whether the editor is
    // still open then.
    setMnuOntop(true);
    // While the editor holds the lent state, it gets it back; otherwise the
    // main window does.
    if (OntopResetPending() && m_view->isDirectoryEditorOpen())
        m_view->setDirectoryEditorTopmost(true);
    else
        m_view->setTopmost(true);
}

// With always-on-top on, the main window lends that state to the editor, which would otherwise
// open behind it.
void MainForm::DirectoryEntriesCommand()
{
    if (m_ontopChecked) {
        m_view->setTopmost(false);
        m_view->setDirectoryEditorTopmost(true);
        // Set before the editor is shown, so that EditorClosed finds it however soon the editor
        // closes.
        m_ontopReset = true;
        m_view->showDirectoryEditor();
        m_view->tabInDirectoryEditor();
    } else {
        // Drops any earlier lending, so that closing the editor does not turn the option on.
        m_ontopReset = false;
        m_view->showDirectoryEditor();
    }
}

// Called at the end of the editor's close path. An editor opened with always-on-top off has
// borrowed nothing, and nothing changes.
void MainForm::EditorClosed()
{
    if (!OntopResetPending())
        return;
    setMnuOntop(true);
    m_view->setTopmost(true);
    m_ontopReset = false;
}

void MainForm::AlwaysOnTopCommand()
{
    setMnuOntop(!m_ontopChecked);
    m_view->setTopmost(m_ontopChecked);
    // The user's own choice ends any lending to the editor, so that closing
    // the editor does not switch the option back on behind the user's back.
    m_ontopReset = false;
    // ShowModalAside and EditorClosed change the mark without this call, so their temporary
    // switching does not reach the settings.
    m_settingsStore.setAlwaysOnTop(m_ontopChecked);
}

void MainForm::MinimizeOnUseCommand()
{
    setMnuMinimize(!m_minimizeChecked);
    m_settingsStore.setMinimizeOnUse(m_minimizeChecked);
}

void MainForm::HotCaptionCommand()
{
    if (m_activeCapChecked) {
        setMnuActiveCap(false);
    } else {
        setMnuActiveCap(true);
        m_platform.dialogs.message(m_constants.HotCaptionTitle + QStringLiteral("ON") +
                                       QString(8, u' '),
                                   m_constants.HotCaptionHelp, MessageIcon::None);
    }
    m_settingsStore.setActiveCaption(m_activeCapChecked);
}

void MainForm::HotCaptionInfo()
{
    if (m_activeCapChecked) {
        m_platform.dialogs.message(m_constants.HotCaptionTitle + QStringLiteral("ON"),
                                   m_constants.HotCaptionHelp, MessageIcon::None);
    } else {
        m_platform.dialogs.message(
            m_constants.HotCaptionTitle + QStringLiteral("OFF"),
            QStringLiteral("Activate hot caption feature by clicking options button and "
                           "selecting 'Hot Caption'.  ") +
                m_constants.HotCaptionHelp,
            MessageIcon::None);
    }
}

void MainForm::ResizeHandler()
{
    m_view->setTopmost(m_ontopChecked);

    // Switched on first and off again only for a minimized window with Hot Caption on, so that
    // restoring the window or dropping the option brings the bell back at the next resize.
    m_platform.bell.setEnabled(true);
    if (m_view->appearsMinimized() && m_activeCapChecked) {
        m_platform.bell.setEnabled(false);
        const QString entry = selectedEntry();
        // With no entry selected the caption gets a fixed text; captionForSelection would give an
        // empty one.
        setCaption(entry.isNull() ? QStringLiteral("Tarnivel Hot\u00A0Caption") : entry.left(30));
    } else {
        setCaption(NormalCaption);
    }

    m_view->focusList();
    m_view->layoutStatusPanel();
}

// Moves the selection, dials or aborts while the window is minimized. Shift, Ctrl and Alt matter
// for Space only; letters and movement keys ignore them.
void MainForm::HotCaptionKey(int key, bool shift, bool ctrl, bool alt)
{
    if (!m_activeCapChecked || !m_view->appearsMinimized())
        return;
    const bool letter = key >= 'A' && key <= 'Z';
    // Space to Down are the unbroken range 32 to 40. Everything else but Escape and the letters
    // ends here, which is why the default case below can take its key for a letter.
    if (!letter && key != KeyEscape && (key < KeySpace || key > KeyDown))
        return;
    // s is -1 when nothing is selected, and the tests below count on it: in an empty list n - 1 is
    // -1 as well, so Page Down, End, Right and Down return there.
    const int s = m_directory.list().selectedIndex();
    const int n = m_directory.list().count();
    if (key == KeySpace && !shift && !ctrl && !alt && s != -1)
        ListDoubleClicked();

    int next = s;
    switch (key) {
    case KeyEscape:
        cmdAbort_Click();
        return;
    case KeySpace:
        return;
    case KeyPageUp:
        if (s == 0 || n == 0)
            return;
        // From 14 to 4, and from 7 to 0. With nothing selected it goes to the first entry.
        next = s > 9 ? s - 10 : 0;
        break;
    case KeyPageDown:
        if (s == n - 1)
            return;
        // With 25 entries, 12 goes to 22, while 18 would reach 28 and stops at 24.
        next = s + 10 > n - 1 ? n - 1 : s + 10;
        break;
    case KeyEnd:
        if (s == n - 1)
            return;
        next = n - 1;
        break;
    case KeyHome:
        if (s == 0 || n == 0)
            return;
        next = 0;
        break;
    case KeyLeft:
    case KeyUp:
        if (s <= 0)
            return;
        next = s - 1;
        break;
    case KeyRight:
    case KeyDown:
        if (s >= n - 1)
            return;
        // With nothing selected, -1 + 1 picks the first entry.
        next = s + 1;
        break;
    default:
        if (n > 0) {
            m_letterSearch.find(m_directory.list(), key);
            // The letter may leave the selection where it was, and the list then need not report a
            // change; calling the handler directly refreshes the caption and the number anyway.
            SelectionHandler();
        }
        return;
    }
    // The change of selection runs SelectionHandler, which updates the caption and the number to
    // dial.
    m_directory.list().setSelectedIndex(next);
}

// Centres the status panel between the list's bottom and the tip panel. For a list at 10 with
// height 100, a status height of 20 and a tip at 145, the bottom is 110 and the gap 15; half of it
// is 7, so the top is 117 and 8 remain below the panel.
int MainForm::StatusPanelTop(double listTop, double listHeight, double statusHeight, double tipTop)
{
    // std::nearbyint rounds a half to the even neighbour; the halving drops the
    // remainder.
    const double bottom = listTop + listHeight;
    // A gap of 14.5 becomes 14 and one of 15.5 becomes 16. When the panels overlap the gap is
    // negative and the status panel moves up over the list: -5 gives -2.
    const int gap = int(std::nearbyint(tipTop - (bottom + statusHeight)));
    return int(std::nearbyint(bottom)) + gap / 2;
}
