#pragma once

#include <QString>

class CommControl;
class Dialogs;
class PhoneConnector;

// Opens the program's help file and closes the help this program opened.
class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    // Shows the file at its contents page; a file that cannot be shown changes
    // nothing and reports nothing.
    virtual void showContents(const QString& helpFilePath) = 0;
    virtual void quit() = 0;
};

// The system's warning beep, switched on and off for the whole session.
class SystemBell
{
public:
    virtual ~SystemBell() = default;
    virtual void setEnabled(bool on) = 0;
};

// Whether another copy of the program is already running for this user.
class SingleCopy
{
public:
    virtual ~SingleCopy() = default;
    // Claims the right to run; false when another copy holds it.
    virtual bool acquire() = 0;
};

// Ends the program at once: every window closes without further close requests.
class ProgramControl
{
public:
    virtual ~ProgramControl() = default;
    virtual void endNow() = 0;
};

// Starts the user's text editor without waiting for it.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    // False when no editor could be started.
    virtual bool startTextEditor() = 0;
};

// This program's side of its link to the desktop session manager: the
// answers it gives while the manager saves the session or ends it.
class SessionManagerLink
{
public:
    virtual ~SessionManagerLink() = default;
    // Asks to talk to the user during the current save; false when the
    // manager cannot be asked.
    virtual bool requestInteraction() = 0;
    // Ends the talk; cancelShutdown refuses the logout under way.
    virtual void interactDone(bool cancelShutdown) = 0;
    // Ends the current save.
    virtual void saveYourselfDone(bool success) = 0;
};

// What the session manager's requests reach: the program's answer to them.
class SessionRequestHandler
{
public:
    virtual ~SessionRequestHandler() = default;
    // How much the manager lets programs talk to the user during a save.
    enum class Interaction
    {
        None,
        Errors, // only to report a failure
        Any,
    };
    // The manager asks the program to save itself; shutdown tells a logout
    // from a checkpoint.
    virtual void saveYourself(bool shutdown, Interaction interaction) = 0;
    // The manager grants the talk the program asked for.
    virtual void interact() = 0;
    // The logout under way was called off, by this program or another.
    virtual void shutdownCancelled() = 0;
    // The session is over.
    virtual void die() = 0;
};

// The platform layers one run of the program works with. Tests pass doubles.
struct Platform
{
    Dialogs& dialogs;
    HelpViewer& help;
    SystemBell& bell;
    SingleCopy& singleCopy;
    ProgramControl& program;
    ProgramLauncher& launcher;
    CommControl& comm;      // the main window's serial port Comm1
    PhoneConnector& phones; // the paired phones a port can stand for
};
