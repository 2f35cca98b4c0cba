#pragma once

#include "ui/MainForm.h"
#include "ui/MainView.h"
#include "windows/DirectoryEditorWindow.h"

#include <QPointer>
#include <QWidget>

class CallLog;
class DialCycle;
class AddressBooksWindow;
class BookServer;
class BookSyncRunner;
class DialingRulesEngine;
class RecentCallsWindow;
class QAction;
class QLabel;
class QFrame;
class QIcon;
class QListView;
class QMenu;
class QPushButton;
class RollUp;
class Shell;
class WindowMenu;

// The main window frmTarnivel: a thin layer that shows MainForm and passes
// the user's clicks, keys and pointer moves to it.
class MainWindow final : public QWidget, public MainView
{
    Q_OBJECT

public:
    // rules makes the numbers of dropped contacts dialable.
    MainWindow(MainForm& form, Shell& shell, const DialingRulesEngine& rules,
               QWidget* parent = nullptr);

    // MainView
    void setTopmost(bool on) override;
    void centreOnScreen() override;
    void appendWindowMenu(const QList<WindowMenuItem>& items) override;
    void focusList() override;
    void focusCancelButton() override;
    void layoutStatusPanel() override;
    void repaintList() override;
    bool appearsMinimized() const override;
    void minimize() override;
    void restoreNormal() override;
    std::optional<OptionsCommand> showOptionsPopup() override;
    void showAbout() override;
    void showSettings() override;
    void showDirectoryEditor() override;
    bool isDirectoryEditorOpen() const override { return !m_editor.isNull(); }
    void setDirectoryEditorTopmost(bool on) override;
    void tabInDirectoryEditor() override;

    DirectoryEditorWindow* directoryEditor() const { return m_editor; }

    // The calls log and the dial cycle that Recent Calls shows and redials
    // through; without them, Recent Calls cannot be chosen.
    void setRecentCalls(const CallLog* log, DialCycle* dial);
    // Opens Recent Calls, or brings it to the front; from the window menu
    // and its key F9.
    void showRecentCalls();
    RecentCallsWindow* recentCallsWindow() const;
    // Opens Dialing Rules, the home region and outside line; from the window menu.
    void showDialingRules();
    // The address books the directory keeps in step with; the window menu's
    // item shows once they are set.
    void setAddressBooks(BookSyncRunner* runner, BookServer* server);
    void showAddressBooks();
    AddressBooksWindow* addressBooksWindow() const;
    // Opens the directory editor as Directory Entries does, with a name and
    // number in its add pane. A number the directory cannot hold as written
    // goes in the form the dialing rules make dialable from the home region;
    // where they cannot, a message says why and the editor stays shut.
    void offerNewEntry(const QString& name, const QString& number);

    QListView* list() const { return m_list; }
    QMenu* optionsMenu() const { return m_options; }
    WindowMenu* windowMenu() const { return m_windowMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The window menu's own commands, past the start-up's numbers.
    static constexpr int CommandUndoImport = 1000;
    static constexpr int CommandRecentCalls = 1001;
    static constexpr int CommandDialingRules = 1002;
    static constexpr int CommandAddressBooks = 1003;

    QPushButton* pictureButton(const char* name, const QString& accessibleName, const QIcon& icon,
                               QRect twips);
    void buildOptionsMenu();
    void applyListAppearance();
    void syncSelectionFromModel(int position);
    DirectoryEditorWindow* loadDirectoryEditor();

    MainForm& m_form;
    Shell& m_shell;
    const DialingRulesEngine& m_rules;
    QFrame* m_background = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_tip = nullptr;
    QPushButton* m_cancel = nullptr;
    QMenu* m_options = nullptr;
    WindowMenu* m_windowMenu = nullptr;
    QHash<QObject*, MainForm::Control> m_controls;
    QPointer<DirectoryEditorWindow> m_editor;
    QPointer<RecentCallsWindow> m_recentCalls;
    BookSyncRunner* m_bookRunner = nullptr;
    BookServer* m_bookServer = nullptr;
    QPointer<AddressBooksWindow> m_addressBooks;
    const CallLog* m_callLog = nullptr;
    DialCycle* m_dial = nullptr;
    bool m_shownOnce = false;
    RollUp* m_rollUp = nullptr;
    void showCaption(const QString& caption);
};
