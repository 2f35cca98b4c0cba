#include "MainWindow.h"

#include "books/AddressBooksWindow.h"

#include "dialing/DialingRulesEngine.h"
#include "import/DialingRulesDialog.h"
#include "import/ImportUndo.h"
#include "import/ImportWindow.h"
#include "platform/Colour.h"
#include "platform/Dialogs.h"
#include "platform/NumberCharacters.h"
#include "platform/Twips.h"
#include "platform/WindowMenu.h"
#include "platform/WindowStacking.h"
#include "shell/Shell.h"
#include "ui/AboutBox.h"
#include "ui/DirectoryListView.h"
#include "ui/ModalWindowKeeper.h"
#include "ui/Pictures.h"
#include "ui/RollUp.h"
#include "ui/SettingsDialog.h"
#include "ui/TextFit.h"
#include "windows/DirectoryEditorWindow.h"
#include "windows/RecentCallsWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace {

// A plain widget that is a top-level window shows itself to screen readers
// as a window, as a dialog or a main window does.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    // Qt passes the class name from the meta-object, so this match depends on Q_OBJECT and on the
    // string staying equal to the class's name; otherwise the window silently loses its window
    // role.
    if (className == u"MainWindow" && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    // Null sends Qt on to the other factories and its own defaults.
    return nullptr;
}

// A sunken one-line panel.
QLabel* panel(QWidget* parent, const char* name, bool bold)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setFont(dialogFont(bold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setIndent(4);
    // Without this, QLabel guesses the format, and a status or tip text that looks like markup
    // would be shown as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MainWindow::MainWindow(MainForm& form, Shell& shell, const DialingRulesEngine& rules,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_form(form), m_shell(shell), m_rules(rules)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&windowAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("frmTarnivel"));
    setWindowIcon(picture("tarnivel"));
    setWindowTitle(form.caption());
    const Twips t(this);
    // Linux window managers draw their own frame, so the layout's outer size
    // serves as the client area.
    m_rollUp = new RollUp(*this, form, QSize(t.px(2952), t.px(4296)));
    connect(m_rollUp, &RollUp::restoreAsked, this, &MainWindow::restoreNormal,
            Qt::QueuedConnection);
    setMouseTracking(true);

    m_background = new QFrame(this);
    m_background->setObjectName(QStringLiteral("Panel3D1"));
    m_background->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_background->setGeometry(t.rect(0, 384, 2964, 3924));
    m_controls.insert(m_background, MainForm::Control::Panel3D1);

    struct Button
    {
        const char* name;
        const char* accessible;
        const char* icon;
        int left;
        int width;
        MainForm::Control control;
        void (MainForm::*click)();
    };
    const Button buttons[] = {
        {"cmdDial", "Dial", "dial", 0, 504, MainForm::Control::cmdDial, &MainForm::cmdDial_Click},
        {"cmdPad", "Scratch Pad", "pad", 492, 504, MainForm::Control::cmdPad,
         &MainForm::cmdPad_Click},
        {"cmdAbort", "Abort", "abort", 978, 504, MainForm::Control::cmdAbort,
         &MainForm::cmdAbort_Click},
        {"cmdConfig", "Options", "options", 1476, 504, MainForm::Control::cmdConfig,
         &MainForm::cmdConfig_Click},
        {"cmdHelp", "Help", "help", 1964, 504, MainForm::Control::cmdHelp,
         &MainForm::cmdHelp_Click},
        {"cmdExit", "Exit", "exit", 2458, 500, MainForm::Control::cmdExit, nullptr},
    };
    for (const Button& b : buttons) {
        QPushButton* button = pictureButton(b.name, QString::fromLatin1(b.accessible),
                                            picture(b.icon), QRect(b.left, 0, b.width, 456));
        button->setAccessibleDescription(MainForm::TipText(b.control));
        m_controls.insert(button, b.control);
        if (b.click)
            connect(button, &QPushButton::clicked, &m_form, b.click);
        else
            connect(button, &QPushButton::clicked, this, [this] { m_shell.ExitCommand(); });
    }

    auto* list = new DirectoryListView(this);
    m_list = list;
    list->setObjectName(QStringLiteral("SSList1"));
    list->setAccessibleName(QStringLiteral("Directory"));
    list->setAccessibleDescription(MainForm::TipText(MainForm::Control::SSList1));
    list->setGeometry(t.rect(192, 590, 2580, 2736));
    list->setModel(&form.SSList1());
    // An empty list says how entries get into it.
    list->setEmptyHint(
        QStringLiteral("No entries yet. Add them with Directory Entries... in the "
                       "Options menu, or drop a contacts file (vCard or CSV) here."));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMouseTracking(true);
    list->viewport()->setMouseTracking(true);
    list->viewport()->installEventFilter(this);
    m_controls.insert(list->viewport(), MainForm::Control::SSList1);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
        m_form.SSList1().setSelectedIndex(selected.isEmpty() ? -1 : selected.first().row());
    });
    connect(&form.SSList1(), &DirectoryList::selectionChanged, this,
            &MainWindow::syncSelectionFromModel);
    connect(list, &DirectoryListView::pressedOnSelected, &m_form, &MainForm::SelectionHandler);
    connect(list, &DirectoryListView::rightPressed, this,
            [this] { m_form.RightPressed(MainForm::Control::SSList1); });
    connect(list, &QListView::doubleClicked, &m_form, &MainForm::ListDoubleClicked);
    connect(list, &DirectoryListView::characterTyped, &m_form, &MainForm::ListKeyPressed);
    // A contacts file dropped on the list opens the import window.
    ContactDrop::watch(list->viewport(), ContactDrop::Others::Refuse,
                       [this](const DroppedContacts& dropped) {
                           ImportWindow::open(m_form, m_rules, dropped, this);
                       });

    m_status = panel(this, "Panel3D4", true);
    m_status->setGeometry(t.rect(192, 3396, 2580, 384));
    // A screen reader reads a panel's text as its name, and hears each change.
    m_status->setAccessibleDescription(QStringLiteral("Status"));
    m_tip = panel(this, "Panel3D2", false);
    m_tip->setGeometry(t.rect(192, 3936, 2580, 240));
    m_tip->setAccessibleDescription(QStringLiteral("Tip"));
    m_controls.insert(m_status, MainForm::Control::Panel3D4);
    m_controls.insert(m_tip, MainForm::Control::Panel3D2);

    // The window's cancel button lies below the visible area: Escape presses it.
    m_cancel = new QPushButton(QStringLiteral("Command1"), this);
    m_cancel->setObjectName(QStringLiteral("Command1"));
    m_cancel->setGeometry(t.rect(816, 4848, 996, 420));
    connect(m_cancel, &QPushButton::clicked, &m_form, &MainForm::cmdAbort_Click);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);

    for (QObject* control : m_controls.keys()) {
        if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setMouseTracking(true);
        control->installEventFilter(this);
    }

    buildOptionsMenu();
    m_windowMenu = new WindowMenu(this);
    m_windowMenu->setMinimizedQuery([this] { return appearsMinimized(); });
    // The program's own items, which stay below those start-up appends.
    m_windowMenu->appendOwn(QStringLiteral("R&ecent Calls...\tF9"), CommandRecentCalls,
                            [this] { return m_callLog != nullptr; });
    m_windowMenu->appendOwn(QStringLiteral("Address &Books..."), CommandAddressBooks,
                            [this] { return m_bookRunner != nullptr; });
    m_windowMenu->appendOwn(QStringLiteral("&Dialing Rules..."), CommandDialingRules);
    m_windowMenu->appendOwn(QString::fromLatin1(ImportUndo::MenuText), CommandUndoImport,
                            [this] { return !m_form.directory().lastImport().lines.isEmpty(); });
    // A function key: the list and the hot caption take every letter, with
    // or without Ctrl and Alt.
    auto* recent = new QShortcut(QKeySequence(Qt::Key_F9), this);
    m_rollUp->passKey(Qt::Key_F9);
    connect(recent, &QShortcut::activated, this, &MainWindow::showRecentCalls);
    connect(m_windowMenu, &WindowMenu::commandChosen, this, [this](int command, bool* handled) {
        if (command == CommandUndoImport) {
            ImportUndo::askAndUndo(m_form.directory(), m_form.platform().dialogs,
                                   m_form.constants().AppTitle);
            *handled = true;
            return;
        }
        if (command == CommandRecentCalls) {
            showRecentCalls();
            *handled = true;
            return;
        }
        m_form.WindowMenuCommand(command, *handled);
        if (*handled)
            return;
        // Restore and Minimize go through the program's own notion of minimized.
        if (command == WindowMenu::Restore) {
            restoreNormal();
            *handled = true;
        } else if (command == WindowMenu::Minimize) {
            minimize();
            *handled = true;
        }
    });
    connect(m_windowMenu, &WindowMenu::commandChosen, this, [this](int command, bool* handled) {
        if (command == CommandDialingRules) {
            showDialingRules();
            *handled = true;
        } else if (command == CommandAddressBooks) {
            showAddressBooks();
            *handled = true;
        }
    });
    new ModalWindowKeeper(this);
    auto* watcher = new WindowStacking::StateWatcher(this);
    connect(watcher, &WindowStacking::StateWatcher::stateChanged, m_rollUp,
            &RollUp::windowManagerStateChanged);

    connect(&form, &MainForm::captionChanged, this, &MainWindow::showCaption);
    connect(&form, &MainForm::statusChanged, m_status, &QLabel::setText);
    connect(&form, &MainForm::tipChanged, m_tip, &QLabel::setText);
    connect(&form, &MainForm::listAppearanceChanged, this, &MainWindow::applyListAppearance);
    m_status->setText(form.status());
    m_tip->setText(form.tip());
    applyListAppearance();
    TextFit::shrinkToFit(this);
}

// The rectangle is in twips and is converted here. The button shows only an icon, so
// accessibleName is what a screen reader has to announce. Connecting the click and adding the
// button to m_controls are left to the caller.
QPushButton* MainWindow::pictureButton(const char* name, const QString& accessibleName,
                                       const QIcon& icon, QRect twips)
{
    const Twips t(this);
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(accessibleName);
    button->setIcon(icon);
    button->setIconSize(QSize(t.px(390), t.px(390)));
    button->setGeometry(t.rect(twips.x(), twips.y(), twips.width(), twips.height()));
    return button;
}

void MainWindow::buildOptionsMenu()
{
    m_options = new QMenu(QStringLiteral("Options"), this);
    m_options->setAccessibleName(m_options->title()); // what a screen reader calls it
    m_options->setObjectName(QStringLiteral("mnuOptions"));
    // Each item is named for screen readers and tests and carries its command,
    // which the popup hands back.
    auto item = [this](const char* name, const char* caption, OptionsCommand command,
                       bool checkable = false) {
        QAction* action = m_options->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setData(QVariant::fromValue(command));
        action->setCheckable(checkable);
        return action;
    };
    auto separator = [this](const char* name) {
        m_options->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    using C = OptionsCommand;
    QAction* minimize = item("mnuMinimize", "Minimize on &Use", C::Minimize, true);
    QAction* ontop = item("mnuOntop", "Always on &Top", C::Ontop, true);
    QAction* activeCap = item("mnuActiveCap", "Hot &Caption", C::ActiveCap, true);
    separator("line1");
    item("mnuSettings", "&Settings Change...", C::Settings);
    separator("Line2");
    item("mnuDirectory", "&Directory Entries...", C::Directory);
    separator("Line3");
    item("mnuManualDial", "&Manual Dial...", C::ManualDial);
    separator("Line4");
    item("mnuHangup", "&Hangup Modem...", C::Hangup);
    separator("Line5");
    item("mnuAbout", "&About...", C::About);

    // The check marks show the program's values; a click only reports the
    // choice, and the command sets the mark.
    auto showMarks = [this, minimize, ontop, activeCap] {
        minimize->setChecked(m_form.mnuMinimize());
        ontop->setChecked(m_form.mnuOntop());
        activeCap->setChecked(m_form.mnuActiveCap());
    };
    connect(&m_form, &MainForm::checkMarksChanged, this, showMarks);
    connect(m_options, &QMenu::aboutToShow, this, showMarks);
    showMarks();
}

// Starts from the list's present palette and replaces two roles, so the others, such as the
// highlight, stay. A colour set without a group applies to the active, inactive and disabled
// states alike.
void MainWindow::applyListAppearance()
{
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, Colour::toQColor(m_form.listBackcolor()));
    palette.setColor(QPalette::Text, Colour::toQColor(m_form.listForecolor()));
    m_list->setPalette(palette);
    m_list->setFont(dialogFont(m_form.listBold()));
}

// Shows the model's selection in the view. A position without a row, such as -1, gives an invalid
// index and clears the selection.
void MainWindow::syncSelectionFromModel(int position)
{
    QItemSelectionModel* selection = m_list->selectionModel();
    const QModelIndex index = m_form.SSList1().index(position);
    if (!index.isValid()) {
        // The focus frame stays where it was: Space selects that entry again.
        selection->clearSelection();
        return;
    }
    // Skipping a row that is already selected stops the echo of the user's own click. The scroll
    // below runs in either case, so a selected entry that was out of view is brought back.
    if (!selection->isSelected(index))
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

void MainWindow::setTopmost(bool on)
{
    WindowStacking::setKeepAbove(this, on);
}

// Centres on the whole screen, including space that desktop panels occupy, and does nothing if
// there is no screen. The frame is not counted in width() and height().
void MainWindow::centreOnScreen()
{
    const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    const QRect area = target->geometry();
    // The screen's own origin is added for desktops with several: on a 1920 wide screen that
    // starts at x = 1920, a 200 wide window goes to 1920 + 860 = 2780.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void MainWindow::appendWindowMenu(const QList<WindowMenuItem>& items)
{
    for (const WindowMenuItem& item : items)
        m_windowMenu->append(item.text, item.command);
}

void MainWindow::focusList()
{
    m_list->setFocus(Qt::OtherFocusReason);
}

// With the focus on this unseen button, Space presses it and aborts, as Escape does.
void MainWindow::focusCancelButton()
{
    m_cancel->setFocus(Qt::OtherFocusReason);
}

// StatusPanelTop reckons in twips, so the pixel geometry is converted for it and its result
// converted back. The panel moves only up or down.
void MainWindow::layoutStatusPanel()
{
    const Twips t(this);
    const QRect list = m_list->geometry();
    const int top =
        MainForm::StatusPanelTop(t.fromPx(list.y()), t.fromPx(list.height()),
                                 t.fromPx(m_status->height()), t.fromPx(m_tip->geometry().y()));
    m_status->move(m_status->x(), t.px(top));
}

void MainWindow::repaintList()
{
    // repaint() paints before it returns, where update() would wait for the event loop, so the
    // list is current even if the caller stays busy. The viewport is the part that carries the
    // rows.
    m_list->viewport()->repaint();
}

bool MainWindow::appearsMinimized() const
{
    return m_rollUp->isRolledUp() || isMinimized();
}

void MainWindow::minimize()
{
    if (m_form.mnuActiveCap())
        m_rollUp->rollUp();
    else
        showMinimized();
}

void MainWindow::restoreNormal()
{
    // Back to the normal state first: the window manager then puts back the
    // size it had before a maximize, and the roll-down grows it from there.
    if (isMinimized() || isMaximized())
        showNormal();
    // Called in every case, also for a window that was only minimized or maximized and never
    // rolled up.
    m_rollUp->rollDown();
}

void MainWindow::showCaption(const QString& caption)
{
    setWindowTitle(caption);
    m_rollUp->captionChanged();
}

std::optional<OptionsCommand> MainWindow::showOptionsPopup()
{
    // Centred on the client area's top-left corner, its top edge at the top.
    QPoint at = mapToGlobal(QPoint(0, 0));
    at.rx() -= m_options->sizeHint().width() / 2;
    QAction* chosen = m_options->exec(at);
    if (!chosen || !chosen->data().canConvert<OptionsCommand>())
        return std::nullopt;
    return chosen->data().value<OptionsCommand>();
}

void MainWindow::showSettings()
{
    SettingsDialog dialog(m_form, this);
    dialog.exec();
}

void MainWindow::showAbout()
{
    AboutBox box(this);
    box.exec();
}

DirectoryEditorWindow* MainWindow::loadDirectoryEditor()
{
    if (!m_editor)
        m_editor = new DirectoryEditorWindow(m_form, m_form, m_rules, this);
    return m_editor;
}

void MainWindow::showDirectoryEditor()
{
    // An editor that is open comes to the front and keeps its boxes, also
    // when the window manager has minimized it (its frame may offer that
    // though the editor asks for no minimize button).
    DirectoryEditorWindow* editor = loadDirectoryEditor();
    // Only the minimized bit is cleared, so an editor that was maximized before comes back
    // maximized.
    if (editor->isMinimized())
        editor->setWindowState(editor->windowState() & ~Qt::WindowMinimized);
    editor->show();
    editor->raise();
    editor->activateWindow();
}

// The pointers are kept without ownership, so both objects must outlive their use here. A Recent
// Calls window that is already open is not told of a later change.
void MainWindow::setRecentCalls(const CallLog* log, DialCycle* dial)
{
    m_callLog = log;
    m_dial = dial;
}

RecentCallsWindow* MainWindow::recentCallsWindow() const
{
    return m_recentCalls;
}

void MainWindow::showRecentCalls()
{
    if (!m_callLog || !m_dial)
        return;
    if (!m_recentCalls) {
        m_recentCalls = new RecentCallsWindow(m_form, *m_dial, *m_callLog, *this);
        // The window's Add to Directory comes back here, to the directory
        // editor the main window owns.
        connect(&m_recentCalls->form(), &RecentCallsForm::newEntryOffered, this,
                &MainWindow::offerNewEntry);
        m_recentCalls->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        m_recentCalls->reload();
    }
    m_recentCalls->show();
    m_recentCalls->raise();
    m_recentCalls->activateWindow();
}

void MainWindow::setAddressBooks(BookSyncRunner* runner, BookServer* server)
{
    m_bookRunner = runner;
    m_bookServer = server;
}

AddressBooksWindow* MainWindow::addressBooksWindow() const
{
    return m_addressBooks;
}

void MainWindow::showAddressBooks()
{
    if (!m_bookRunner || !m_bookServer)
        return;
    // Kept once made: it answers the questions of the syncs the user started
    // from it, even after it is closed.
    if (!m_addressBooks) {
        m_addressBooks =
            new AddressBooksWindow(*m_bookRunner, *m_bookServer, m_form.platform().dialogs,
                                   m_form.constants().AppTitle, this);
    }
    m_addressBooks->show();
    m_addressBooks->raise();
    m_addressBooks->activateWindow();
}

void MainWindow::showDialingRules()
{
    DialingRulesDialog dialog(m_form, m_rules, this);
    dialog.exec();
}

void MainWindow::offerNewEntry(const QString& name, const QString& number)
{
    // A number the directory cannot hold as written (a phone's "+44 ...")
    // goes in the form the dialing rules make dialable from the home region,
    // or not at all: leaving out what a box refuses would make another number.
    QString held = number.trimmed();
    const bool holdable = std::all_of(held.begin(), held.end(),
                                      [](QChar c) { return NumberCharacterHeld(c.unicode()); });
    if (!holdable) {
        const Result<DialableNumber> dialable =
            m_rules.toDialable(DialingRules::fromStore(m_form.settingsStore()), held);
        const bool fits =
            dialable && std::all_of(dialable.value().number.begin(), dialable.value().number.end(),
                                    [](QChar c) { return NumberCharacterHeld(c.unicode()); });
        if (!fits) {
            m_form.platform().dialogs.message(
                m_form.constants().AppTitle,
                QStringLiteral("\"%1\" cannot be kept in the directory as it is written, which "
                               "holds only digits, blanks and - ( ) . * ,: %2")
                    .arg(held.left(40),
                         dialable ? QStringLiteral("it holds a character that cannot be kept.")
                                  : dialable.error().message),
                MessageIcon::Exclamation);
            return;
        }
        held = dialable.value().number;
    }
    m_form.DirectoryEntriesCommand();
    if (m_editor)
        m_editor->editor().offerNewEntry(name, held);
}

// Turning it on creates the editor if need be, so that it can carry the setting before it is
// shown. Turning it off touches only an editor that exists.
void MainWindow::setDirectoryEditorTopmost(bool on)
{
    if (on)
        loadDirectoryEditor();
    if (m_editor)
        WindowStacking::setKeepAbove(m_editor, on);
}

void MainWindow::tabInDirectoryEditor()
{
    if (!m_editor)
        return;
    // A Tab key press delivered at once: the editor moves its focus to the
    // next control in its tab order before this returns.
    QWidget* focused = m_editor->focusWidget() ? m_editor->focusWidget() : m_editor.data();
    // The event may live on the stack because sendEvent delivers it at once and takes no
    // ownership; postEvent would need one on the heap. If no child has had the focus, the editor
    // itself receives it.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(focused, &tab);
}

// Sees the events of the widgets in m_controls before they do. Moves are reported and passed on,
// so the control still works as usual; a right press is reported and stopped, so neither the
// control nor mousePressEvent handles it again.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const auto control = m_controls.constFind(watched);
    if (control != m_controls.cend()) {
        if (event->type() == QEvent::MouseMove) {
            m_form.MouseMoved(*control);
        } else if (event->type() == QEvent::MouseButtonPress &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
                   *control != MainForm::Control::SSList1) {
            m_form.RightPressed(*control);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Events that a control leaves unhandled come up to the window too; only those
// over the window's own surface count as the surface's.
void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Qt has already mapped the position of an event that came up from a child to this window's
    // coordinates, so childAt finds that child and the move is not reported a second time as the
    // surface's.
    if (!childAt(event->position().toPoint()))
        m_form.MouseMoved(MainForm::Control::Surface);
    QWidget::mouseMoveEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && !childAt(event->position().toPoint()))
        m_form.RightPressed(MainForm::Control::Surface);
    QWidget::mousePressEvent(event);
}

// The shell decides; ignoring the event keeps the window open. The Exit button does not come this
// way but calls ExitCommand itself.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_shell.CloseRequest(Shell::WindowClose))
        event->accept();
    else
        event->ignore();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again after each hide, but this set-up belongs to the first. The flag is
    // set before the calls, so state changes they cause already pass the test in changeEvent.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_rollUp->windowShown();
        m_form.ResizeHandler();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_rollUp->windowResized(event->size(), event->oldSize());
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // State changes before the first show are left alone, since showEvent makes the first
    // ResizeHandler call.
    if (event->type() != QEvent::WindowStateChange || !m_shownOnce)
        return;
    qCDebug(lcRollUp) << "window state" << windowState();
    // Minimized with a modal window of the program's up: both come back (the
    // modal window's keeper brings them).
    if (isMinimized() && QApplication::activeModalWidget())
        return;
    // Tested after the modal case, so the window does not roll up beneath an open dialog. This
    // return and the one for maximize skip ResizeHandler, because the state is about to be undone.
    if (isMinimized() && m_form.mnuActiveCap()) {
        // Minimized with Hot Caption on: rolled up instead, so that the
        // window keeps the keyboard; the window manager's iconify is undone
        // once it is over.
        QTimer::singleShot(0, m_rollUp, &RollUp::rollUp);
        return;
    }
    if (isMaximized()) {
        // Only the rolled-up window can be maximized: that asks for a restore.
        QTimer::singleShot(0, this, &MainWindow::restoreNormal);
        return;
    }
    // Reached on a return to the normal state, and on a plain minimize with Hot Caption off and no
    // modal window up.
    m_form.ResizeHandler();
}
