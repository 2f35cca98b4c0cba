#pragma once

#include "directory/DirectoryList.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "shell/FormFront.h"
#include "shell/ProgramConstants.h"

#include <QObject>
#include <QString>

class DialState;

// What the dial cycle asks of the main window's logic, beyond what FormFront
// gives: the settings, the directory's list, the prompt and the waiting text
// of the status panel, the Minimize on Use mark, the dial's state to attach,
// and the window's three requests for a dial. MainForm implements it.
class DialFront : public FormFront
{
    Q_OBJECT

public:
    DialFront(Settings& values, QObject* parent) : FormFront(parent), settings(values) {}

    // The settings in memory, as the store holds them.
    Settings& settings;

    // Attaches the dial cycle's state; nullptr detaches it.
    virtual void setDial(DialState* dial) = 0;
    // The directory, shown as the list SSList1.
    virtual DirectoryList& SSList1() = 0;
    // What the status panel says when a dial's wait starts.
    virtual QString dialPrompt() const = 0;
    // What the status panel says on each pass of a dial's wait.
    virtual QString progressText() const = 0;
    // The mark of Minimize on Use.
    virtual bool mnuMinimize() const = 0;

Q_SIGNALS:
    // What the dial cycle does for the window: it connects to these.
    void dialRequested();
    void manualDialRequested();
    void modemHangupRequested();
    // The program has been told to end: a dial under way ends, and hangs up.
    void endRequested();
};
