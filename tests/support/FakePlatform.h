#pragma once

#include "FakePhoneConnector.h"
#include "platform/CommControl.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/WindowFront.h"
#include "ui/MainView.h"

#include <QElapsedTimer>

#include <functional>
#include <QList>
#include <QStringList>

#include <functional>

// The serial port: records every property change, with the milliseconds since
// it was made, which a pseudo-terminal could not show (lines, settings).
class FakeComm final : public CommControl
{
public:
    FakeComm() { clock.start(); }

    QStringList log;     // "PortOpen=1", "Output=ATDT5;<CR>", ...
    QList<qint64> times; // when each line of the log happened
    QElapsedTimer clock;
    bool openFails = false;
    QByteArray inBuffer;
    // Plays the modem: called with everything the program sends.
    std::function<void(const QByteArray&)> onOutput;
    // Told each time the program reads what came in, with what it took.
    std::function<void(const QByteArray&)> onInput;
    // When set, every line is also written here, as "comm " + line.
    QStringList* sharedLog = nullptr;
    // Characters from the modem; they wake a waiting dial.
    void feed(const QByteArray& data);
    // The log lines that start with prefix, in order.
    QStringList entries(const QString& prefix) const;
    qint64 timeOf(const QString& line) const { return times.value(log.indexOf(line), -1); }

    bool setCommPort(int port, QString* error) override;
    int commPort() const override { return m_port; }
    void setSettings(const QString& settings) override;
    QString settings() const override { return m_settings; }
    void setDTREnable(bool on) override;
    void setRTSEnable(bool on) override;
    void setInputLen(int length) override;
    int inBufferCount() override { return m_open ? int(inBuffer.size()) : 0; }
    void clearInBuffer() override;
    bool setPortOpen(bool open, QString* error) override;
    bool portOpen() const override { return m_open; }
    void output(const QByteArray& data) override;
    QByteArray input() override;

private:
    void record(const QString& line);
    int m_port = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    bool m_open = false;
};

// Doubles of every platform layer. Each call is written, in order, into one
// shared log, so a test sees messages, beeps, help and bell calls interleaved
// exactly as the program made them. Nothing here ever blocks.
class FakePlatform
{
public:
    FakePlatform();

    QStringList log;

    // Dialogs
    // answers of the input box, first first; empty: cancel. The log shows a
    // box as "input|prompt|title|text", or "offer|..." for a text handed over.
    QStringList inputAnswers;
    QList<qint32> colourAnswers; // answers of the colour picker; none: cancel
    // Buttons pressed in boxes that offer a choice, first first; none: Escape.
    // Such a box is in messages() as a message, and its buttons in the log
    // as "buttons|OK|&Undo Import".
    QList<int> choiceAnswers;
    // Runs while a message is "on screen", as a modal box lets handlers run.
    std::function<void(const QString& text)> whileMessageShown;
    // Runs while the input box is "on screen".
    std::function<void()> whileInputShown;
    // How many modal boxes are "on screen" now.
    int modalShown = 0;
    int beeps() const { return int(log.count(QStringLiteral("beep"))); }
    QStringList messages() const; // "title|text|icon" of each message

    // Other layers
    bool otherCopyRunning = false;
    bool editorStarts = true;
    bool bellOn = true;
    int endCount = 0;

    FakeComm comm;
    FakePhoneConnector phones;

    // The session manager's link: its answers go into the log as "session ...".
    struct FakeSessionManager final : SessionManagerLink
    {
        explicit FakeSessionManager(FakePlatform* owner) : p(owner) {}
        FakePlatform* p;
        bool interactionGranted = true; // whether the manager can be asked
        bool requestInteraction() override;
        void interactDone(bool cancelShutdown) override;
        void saveYourselfDone(bool success) override;
    };
    FakeSessionManager session{this};

    Platform& platform() { return m_platform; }

private:
    struct FakeDialogs final : Dialogs
    {
        explicit FakeDialogs(FakePlatform* owner) : p(owner) {}
        FakePlatform* p;
        void message(const QString& title, const QString& text, MessageIcon icon) override;
        int choose(const QString& title, const QString& text, MessageIcon icon,
                   const QStringList& buttons, int escapeButton, int defaultButton = 0) override;
        QString inputText(const QString& prompt, const QString& title,
                          const QString& defaultText) override;
        QString offeredText(const QString& prompt, const QString& title,
                            const QString& offered) override;
        QString answerInput(const QString& kind, const QString& prompt, const QString& title,
                            const QString& text);
        qint32 pickColour(qint32 start) override;
        void beep() override;
    };
    struct FakeHelp final : HelpViewer
    {
        explicit FakeHelp(FakePlatform* owner) : p(owner) {}
        FakePlatform* p;
        void showContents(const QString& path) override;
        void quit() override;
    };
    struct FakeBell final : SystemBell
    {
        explicit FakeBell(FakePlatform* owner) : p(owner) {}
        FakePlatform* p;
        void setEnabled(bool on) override;
    };
    struct FakeSingleCopy final : SingleCopy
    {
        explicit FakeSingleCopy(FakePlatform* owner) : p(owner) {}
        FakePlatform* p;
        bool acquire() override;
    };
    struct FakeProgram final : ProgramControl
    {
        explicit FakeProgram(FakePlatform* owner) : p(owner) {}
        FakePlatform* p;
        void endNow() override;
    };
    struct FakeLauncher final : ProgramLauncher
    {
        explicit FakeLauncher(FakePlatform* owner) : p(owner) {}
        FakePlatform* p;
        bool startTextEditor() override;
    };

    FakeDialogs m_dialogs;
    FakeHelp m_help;
    FakeBell m_bell;
    FakeSingleCopy m_singleCopy;
    FakeProgram m_program;
    FakeLauncher m_launcher;
    Platform m_platform;
};

QString iconName(MessageIcon icon);

// A main window that records what the logic asks of it.
class FakeMainView final : public MainView
{
public:
    QStringList log;
    QList<WindowMenuItem> windowMenu;
    bool minimized = false;
    bool topmost = false;

    void setTopmost(bool on) override;
    void centreOnScreen() override { log << QStringLiteral("centre"); }
    void appendWindowMenu(const QList<WindowMenuItem>& items) override;
    void focusList() override { log << QStringLiteral("focusList"); }
    void focusCancelButton() override { log << QStringLiteral("focusCancel"); }
    void repaintList() override { log << QStringLiteral("repaintList"); }
    bool appearsMinimized() const override { return minimized; }
    void minimize() override;
    void restoreNormal() override;
    void layoutStatusPanel() override { log << QStringLiteral("layout"); }
    // Answers the Options popup with popupAnswer; runs whilePopupShown first.
    std::optional<OptionsCommand> popupAnswer;
    std::function<void()> whilePopupShown;
    std::optional<OptionsCommand> showOptionsPopup() override;
    std::function<void()> whileAboutShown;
    void showAbout() override;
    std::function<void()> whileSettingsShown;
    void showSettings() override;
    bool editorOpen = false;
    bool editorTopmost = false;
    void showDirectoryEditor() override;
    bool isDirectoryEditorOpen() const override { return editorOpen; }
    void setDirectoryEditorTopmost(bool on) override;
    void tabInDirectoryEditor() override { log << QStringLiteral("editor tab"); }
};

// The window system's part of taking a handed-over number: a modal window is
// up while the dialogs double shows one (or when told), and raising the main
// window is written into the doubles' log, so the order shows.
class FakeWindowFront final : public WindowFront
{
public:
    explicit FakeWindowFront(FakePlatform& platform) : m_platform(platform) {}
    bool modalOfItsOwn = false; // a window the dialogs double does not show
    bool modalWindowOpen() const override { return modalOfItsOwn || m_platform.modalShown > 0; }
    void bringToFront() override { m_platform.log << QStringLiteral("front"); }
    void raiseWithoutFocus() override { m_platform.log << QStringLiteral("raise"); }
    void refuseFocus(bool on) override
    {
        m_platform.log << (on ? QStringLiteral("refuse focus") : QStringLiteral("take focus"));
    }

private:
    FakePlatform& m_platform;
};
