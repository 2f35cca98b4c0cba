#pragma once

#include "platform/Platform.h"

#include <QObject>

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
class SessionRequests final : public QObject, public SessionRequestHandler
{
public:
    SessionRequests(SessionManagerLink& manager, Shell& shell, QObject* parent = nullptr);

    void saveYourself(bool shutdown, Interaction interaction) override;
    void interact() override;
    void shutdownCancelled() override;
    void die() override;

private:
    SessionManagerLink& m_manager;
    Shell& m_shell;
    bool m_waitingToInteract = false;
};
