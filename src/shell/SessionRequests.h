#pragma once

#include <QObject>

class SessionManagerLink;
class Shell;

// What the desktop session manager's requests lead to.
//
// The manager asks every program to save itself both when it only records the
// session (a checkpoint) and when the session ends (a logout). A checkpoint
// changes nothing here. A logout during which the manager lets programs talk
// to the user is refused, and then reaches the close request as the session
// ending (which shows "Please exit Windows again." and runs Exit). A logout
// that allows no talk is let through, and the program ends when the manager
// tells it to (the task manager's close: at once, even during a dial).
class SessionRequests final : public QObject
{
public:
    // How much the manager lets programs talk to the user during a save.
    enum class Interaction
    {
        None,
        Errors, // only to report a failure
        Any,
    };

    SessionRequests(SessionManagerLink& manager, Shell& shell, QObject* parent = nullptr);

    // The manager asks the program to save itself; shutdown tells a logout
    // from a checkpoint.
    void saveYourself(bool shutdown, Interaction interaction);
    // The manager grants the talk the program asked for.
    void interact();
    // The logout under way was called off, by this program or another.
    void shutdownCancelled();
    // The session is over.
    void die();

private:
    SessionManagerLink& m_manager;
    Shell& m_shell;
    bool m_waitingToInteract = false;
};
