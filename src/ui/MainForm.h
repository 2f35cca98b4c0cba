#pragma once

#include "dialing/DialFront.h"
#include "dialing/DialState.h"
#include "directory/DirectoryList.h"
#include "directory/DirectoryStore.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "shell/ProgramConstants.h"
#include "ui/CaptionFront.h"
#include "ui/EditorFront.h"
#include "ui/LetterSearch.h"
#include "ui/MainView.h"
#include "ui/OptionsCommand.h"
#include "ui/SettingsFront.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

// The main window's state without its widgets: the program-wide texts and file
// paths (fixed at start-up), the option check marks and the panel texts. The
// settings and the directory belong to their stores, which it shows.
// The window on screen follows it through its signals and answers it through
// MainView. The dial cycle takes the window's requests through the signals
// of DialFront, which names what the cycle uses here, and shows its state
// through DialState, so nothing here knows the cycle. The other forms of ui
// know it by what each uses (EditorFront, SettingsFront, CaptionFront), the
// layers below the forms as FormFront.
class MainForm final : public DialFront,
                       public EditorFront,
                       public SettingsFront,
                       public CaptionFront
{
    Q_OBJECT

public:
    MainForm(Platform& platform, ProgramConstants constants, SettingsStore& settings,
             DirectoryStore& directory, QObject* parent = nullptr);

    Platform& platform() override { return m_platform; }
    // The window on screen, or a view that does nothing until one attaches.
    MainView& view() const override { return *m_view; }
    void setView(MainView* view) { m_view = view ? view : &m_noView; }
    // The dial cycle's state, or an idle one until a cycle attaches.
    DialState& dial() const override { return *m_dial; }
    void setDial(DialState* dial) override { m_dial = dial ? dial : &m_noDial; }

    SettingsStore& settingsStore() override { return m_settingsStore; }
    DirectoryStore& directory() override { return m_directory; }
    // The directory, shown as the list SSList1.
    DirectoryList& SSList1() override { return m_directory.list(); }

    // The program-wide texts and file paths, the same for the whole run.
    const ProgramConstants& constants() const override { return m_constants; }

    // Fields of the main window.
    // What the status panel says when a dial's wait starts: lift the handset,
    // or turn on the speakerphone, as the settings say.
    QString dialPrompt() const override { return m_dialPrompt; }
    void setDialPrompt(const QString& text) override { m_dialPrompt = text; }
    // While the Options popup is open.
    bool PopupOpen() const override { return m_popupOpen; }
    void setPopupOpen(bool open) { m_popupOpen = open; }
    // Whether the selection handler has run once; its first run repaints the list.
    bool ListPaintedOnce() const { return m_listPaintedOnce; }
    void setListPaintedOnce(bool painted) { m_listPaintedOnce = painted; }
    // What the status panel says on each pass of a dial's wait: the waiting
    // text, or "Busy, please wait..." once a request was refused meanwhile.
    QString progressText() const override { return m_progressText; }
    void setProgressText(const QString& text) override { m_progressText = text; }
    // While the topmost state is lent to the directory editor and must come
    // back when it closes (the mark of mnuOntop).
    bool OntopResetPending() const { return m_ontopReset; }
    void setOntopResetPending(bool on) { m_ontopReset = on; }
    // Set once the program has been told to end; waits stop waiting.
    bool ended() const override { return m_ended; }
    void markEnded() override
    {
        if (std::exchange(m_ended, true))
            return;
        Q_EMIT endRequested();
    }

    QString caption() const { return m_caption; }
    void setCaption(const QString& text) override;
    // The status panel Panel3D4.
    QString status() const { return m_status; }
    void setStatus(const QString& text) override;
    // "Busy, please wait..." for a request refused because something else has
    // the program (a box, a message, the Options popup, a dial): said while
    // busy() holds, then the panel says again what it said before, unless the
    // program has written it meanwhile (a dial writes its own end).
    void sayBusyWhile(std::function<bool()> busy) override;
    // The tip panel Panel3D2.
    QString tip() const { return m_tip; }
    void setTip(const QString& text) override;

    // The check marks of mnuMinimize, mnuOntop and mnuActiveCap: the options'
    // only copy in memory.
    bool mnuMinimize() const override { return m_minimizeChecked; }
    bool mnuOntop() const { return m_ontopChecked; }
    bool mnuActiveCap() const override { return m_activeCapChecked; }
    void setMnuMinimize(bool on) override;
    void setMnuOntop(bool on) override;
    void setMnuActiveCap(bool on) override;

    // The list's text colour, background colour and bold font.
    qint32 listForecolor() const override { return m_listFore; }
    qint32 listBackcolor() const override { return m_listBack; }
    bool listBold() const override { return m_listBold; }
    void setListAppearance(qint32 fore, qint32 back, bool bold) override;

    // Commands chosen from the window menu; handled tells whether the program
    // took the command (otherwise the window's own processing runs).
    void WindowMenuCommand(int command, bool& handled);

    // Runs whenever the list's selection changes, and on a left press on the
    // list: the selected entry's number becomes the dial's CurrentNumber.
    void SelectionHandler() override;

    // The controls that show a tip when the pointer moves over them.
    enum class Control
    {
        cmdDial,
        cmdPad,
        cmdAbort,
        cmdConfig,
        cmdHelp,
        cmdExit,
        SSList1,
        Panel3D4,
        Panel3D2,
        Panel3D1,
        Surface, // the window's own surface
    };
    void MouseMoved(Control over);
    // The tip shown for a control; screen readers get it as the control's
    // description.
    static QString TipText(Control over);
    // A right-button press: the list and the three panels always open the
    // directory editor, the window's surface only while the popup is closed.
    void RightPressed(Control on);

    // Buttons. Each first gives the keyboard focus back to the list.
    void cmdDial_Click();
    void cmdPad_Click();
    void cmdAbort_Click(); // also the hidden Command1, that is Escape
    void cmdConfig_Click();
    void cmdHelp_Click();

    // Commands of the Options popup.
    void OptionsItemChosen(OptionsCommand command);
    void AboutCommand();
    void SettingsCommand();
    // Opens the directory editor, lending it the topmost state while Always
    // on Top is on; EditorClosed takes the state back.
    void DirectoryEntriesCommand();
    void EditorClosed() override;
    // Shows a modal dialog with the topmost state put aside meanwhile.
    void ShowModalAside(const std::function<void()>& showDialog);
    void AlwaysOnTopCommand();
    void MinimizeOnUseCommand();
    void HotCaptionCommand();
    void HotCaptionInfo();

    // A double-click on an entry, or Enter or Space in the list. During a
    // dial every request only answers busy.
    void ListDoubleClicked();
    void ListKeyPressed(int character);
    // Asks for a dial of the dial's CurrentNumber.
    void DialRequest();

    // Runs on every resize event: first show, minimize, restore.
    void ResizeHandler() override;

    // Keys that reach the minimized main window while Hot Caption is on, as
    // key codes: letters 65 to 90, Escape 27, Space 32, Page Up 33, Page Down
    // 34, End 35, Home 36, Left 37, Up 38, Right 39, Down 40.
    void HotCaptionKey(int key, bool shift, bool ctrl, bool alt) override;
    // The letter keys' search through the list.
    const LetterSearch& letterSearch() const { return m_letterSearch; }

    // The status panel's top, in twips, centred between the list and the tip
    // panel: all measures in twips, as the window has them.
    static int StatusPanelTop(double listTop, double listHeight, double statusHeight,
                              double tipTop);

Q_SIGNALS:
    void captionChanged(const QString& text);
    void statusChanged(const QString& text);
    void tipChanged(const QString& text);
    void checkMarksChanged();
    void listAppearanceChanged();

private:
    Platform& m_platform;
    const ProgramConstants m_constants;
    QString m_dialPrompt;
    NoMainView m_noView;
    MainView* m_view = &m_noView;
    LetterSearch m_letterSearch;
    NoDialState m_noDial;
    DialState* m_dial = &m_noDial;
    QString m_progressText;
    bool m_ontopReset = false;
    bool m_popupOpen = false;
    bool m_listPaintedOnce = false;
    SettingsStore& m_settingsStore;
    DirectoryStore& m_directory;
    QString m_caption;
    QString m_status;
    QString m_tip;
    bool m_minimizeChecked = false;
    bool m_ontopChecked = false;
    bool m_activeCapChecked = false;
    // As the list is created, before the settings are applied.
    qint32 m_listFore = 0;
    qint32 m_listBack = 16777215;
    bool m_listBold = true;
    bool m_ended = false;
    // Every write of the status panel counts, so that "Busy, please wait..."
    // is taken back only when it is still the panel's last word.
    quint64 m_statusWrites = 0;
    quint64 m_busyWrite = 0;
    bool m_busySaid = false;
    QString m_statusBeforeBusy;
    std::vector<std::function<bool()>> m_busyWhile;
    QTimer m_busyCheck;
    void checkBusy();

    // The text of the selected entry, or a null text when none is selected.
    QString selectedEntry() const;
    QString captionForSelection() const;
};

inline const QString NormalCaption = QStringLiteral("Tarnivel Pro97");
