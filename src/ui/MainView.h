#pragma once

#include "shell/WindowView.h"
#include "ui/OptionsCommand.h"

#include <QString>

#include <optional>

// What the main window's logic asks of the window on screen. The real window
// implements it with widgets; tests use a recording double.
class MainView : public WindowView
{
public:
    // Centres the status panel between the list and the tip panel.
    virtual void layoutStatusPanel() = 0;
    virtual void repaintList() = 0;

    // Shows the Options popup and waits until it closes; returns the command
    // chosen, or none when it closed without a choice.
    virtual std::optional<OptionsCommand> showOptionsPopup() = 0;
    // Shows the About box modally.
    virtual void showAbout() = 0;
    // Shows the settings dialog modally.
    virtual void showSettings() = 0;
    // Shows the directory editor modeless, or brings it to the front.
    virtual void showDirectoryEditor() = 0;
    virtual bool isDirectoryEditorOpen() const = 0;
    // Makes the editor topmost or not; making it topmost loads it first when
    // it is not open.
    virtual void setDirectoryEditorTopmost(bool on) = 0;
    // Moves the editor's focus to its next control, as a Tab keystroke does,
    // and returns once it has moved.
    virtual void tabInDirectoryEditor() = 0;
};

// The view before the window attaches (and in tests of the logic alone): it
// shows nothing and every popup and dialog closes at once without a choice.
class NoMainView final : public MainView
{
public:
    void setTopmost(bool) override {}
    void centreOnScreen() override {}
    void appendWindowMenu(const QList<WindowMenuItem>&) override {}
    void focusList() override {}
    void focusCancelButton() override {}
    void layoutStatusPanel() override {}
    void repaintList() override {}
    bool appearsMinimized() const override { return false; }
    void minimize() override {}
    void restoreNormal() override {}
    std::optional<OptionsCommand> showOptionsPopup() override { return {}; }
    void showAbout() override {}
    void showSettings() override {}
    void showDirectoryEditor() override {}
    bool isDirectoryEditorOpen() const override { return false; }
    void setDirectoryEditorTopmost(bool) override {}
    void tabInDirectoryEditor() override {}
};
