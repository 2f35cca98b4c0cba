#pragma once

#include <QString>
#include <QStringList>

class FormFront;

// Start-up and every way the program ends.
class Shell
{
public:
    // The program's files are where the form's constants say.
    explicit Shell(FormFront& form);

    // Runs once, before the main window is shown. False when another copy is
    // running: the program has then shown its message and must end.
    bool StartUp(const QStringList& arguments);

    // Why the main window is asked to close.
    enum CloseReason
    {
        WindowClose = 0,   // close box, Alt+F4, Close in the window menu
        ProgramClose = 1,  // the program closes its own window
        SessionEnding = 2, // the desktop session is ending
        TaskManager = 3,   // SIGTERM or SIGHUP from outside
    };
    // True when the close is accepted (the program then ends).
    bool CloseRequest(CloseReason reason);

    // The Exit button.
    void ExitCommand();
    // Closes the help, switches the warning beep on and ends at once.
    void EndProgram();
    // Ends the program when an exit was put off during a dial.
    void CheckDelayedUnload();

    // Reads the settings file and applies it to the window.
    void LoadSettings();

private:
    FormFront& m_form;
};

// Texts fixed when the program is built.
inline const QString ApplicationTitle = QStringLiteral("Tarnivel Pro");
