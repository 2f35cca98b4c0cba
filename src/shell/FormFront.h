#pragma once

#include "shell/DialStatus.h"
#include "shell/WindowView.h"

#include <QObject>
#include <QString>

#include <functional>

class DirectoryStore;
struct Platform;
class SettingsStore;
struct ProgramConstants;

// What start-up, the ends of the program, the hand-overs and the windows that
// open from them ask of the main window's logic: its stores and platform, its
// panels and marks, the window on screen and the dial's status. MainForm is
// the one implementation; the layers below the forms know only this.
class FormFront : public QObject
{
public:
    using QObject::QObject;

    virtual Platform& platform() = 0;
    // The program-wide texts and file paths, the same for the whole run.
    virtual const ProgramConstants& constants() const = 0;
    virtual SettingsStore& settingsStore() = 0;
    virtual DirectoryStore& directory() = 0;

    // The window on screen, or a view that does nothing until one attaches.
    virtual WindowView& view() const = 0;
    // The dial's status, or an idle one until a dial cycle attaches.
    virtual DialStatus& dial() const = 0;

    // Set once the program has been told to end; waits stop waiting.
    virtual bool ended() const = 0;
    virtual void markEnded() = 0;
    // While the Options popup is open.
    virtual bool PopupOpen() const = 0;

    virtual void setCaption(const QString& text) = 0;
    // The status panel Panel3D4.
    virtual void setStatus(const QString& text) = 0;
    // "Busy, please wait..." in the status panel while busy() holds.
    virtual void sayBusyWhile(std::function<bool()> busy) = 0;
    // The tip panel Panel3D2.
    virtual void setTip(const QString& text) = 0;
    // What the status panel says when a dial's wait starts.
    virtual void setDialPrompt(const QString& text) = 0;
    // What the status panel says on each pass of a dial's wait.
    virtual void setProgressText(const QString& text) = 0;

    // The check marks of mnuMinimize, mnuOntop and mnuActiveCap.
    virtual void setMnuMinimize(bool on) = 0;
    virtual void setMnuOntop(bool on) = 0;
    virtual void setMnuActiveCap(bool on) = 0;
    // The list's text colour, background colour and bold font.
    virtual void setListAppearance(qint32 fore, qint32 back, bool bold) = 0;

    // The program's own commands in the main window's window menu.
    static constexpr int CommandScratchPad = 100;
    static constexpr int CommandHelp = 200;
    static constexpr int CommandAbout = 300;
    static constexpr int CommandHotCaptionInfo = 400;
};
