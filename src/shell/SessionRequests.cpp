#include "SessionRequests.h"

#include "platform/Platform.h"
#include "shell/Shell.h"

#include <QTimer>

SessionRequests::SessionRequests(SessionManagerLink& manager, Shell& shell, QObject* parent)
    : QObject(parent), m_manager(manager), m_shell(shell)
{}

void SessionRequests::saveYourself(bool shutdown, Interaction interaction)
{
    // The program keeps nothing that a save of the session would need.
    if (!shutdown) {
        m_manager.saveYourselfDone(true);
        return;
    }
    // Refusing a logout is no failure to report, so only a manager that lets
    // programs talk for any reason gets the refusal.
    if (interaction == Interaction::Any && m_manager.requestInteraction()) {
        m_waitingToInteract = true;
        return;
    }
    m_manager.saveYourselfDone(true);
}

void SessionRequests::interact()
{
    if (!m_waitingToInteract)
        return;
    m_waitingToInteract = false;
    m_manager.interactDone(true);
    m_manager.saveYourselfDone(true);
    // The message waits for its OK: show it from the event loop, once the
    // manager has its answer and can tell the other programs.
    QTimer::singleShot(0, this, [this] { m_shell.CloseRequest(Shell::SessionEnding); });
}

void SessionRequests::shutdownCancelled()
{
    // Another program refused the logout before our turn came: the session
    // goes on, and so does the program.
    if (!m_waitingToInteract)
        return;
    m_waitingToInteract = false;
    m_manager.saveYourselfDone(true);
}

void SessionRequests::die()
{
    m_waitingToInteract = false;
    QTimer::singleShot(0, this, [this] { m_shell.CloseRequest(Shell::TaskManager); });
}
