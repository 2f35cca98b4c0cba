#pragma once

#include "platform/Platform.h"

#include <QByteArray>
#include <QObject>

#include <chrono>

class QSocketNotifier;

// The program's own client of the X session manager (XSMP over ICE).
//
// The toolkit's client reports every save of the session as a request to end
// and cannot tell a checkpoint from a logout; this one hands each message to
// the program's SessionRequestHandler as it is. It registers with the manager
// without asking to be restarted in the next session (restart style "never"):
// the program is started by the user, not resumed.
class XsmpSessionLink final : public QObject, public SessionManagerLink
{
public:
    // Where the session manager listens, and the client id it gave this start.
    struct Address
    {
        QByteArray managers; // $SESSION_MANAGER
        QByteArray clientId; // $DESKTOP_AUTOSTART_ID
    };
    // Takes the address out of the environment, so that the toolkit, built
    // next, finds no session manager and does not register a client too.
    static Address takeFromEnvironment();
    // Puts the manager's address back for the programs this one starts (the
    // text editor), which may join the session on their own.
    static void giveBackToEnvironment(const Address& address);

    explicit XsmpSessionLink(QObject* parent = nullptr);
    ~XsmpSessionLink() override;
    Q_DISABLE_COPY_MOVE(XsmpSessionLink)

    // How long the manager has to answer the registration.
    static constexpr std::chrono::milliseconds AnswerWait{3000};

    // Registers with the manager and sends every message on to requests.
    // False when there is no manager, it cannot be reached or it has not
    // answered within wait; the program then runs outside the session.
    bool open(const Address& address, SessionRequestHandler* requests,
              std::chrono::milliseconds wait = AnswerWait);
    bool isOpen() const { return m_connection != nullptr; }

    bool requestInteraction() override;
    void interactDone(bool cancelShutdown) override;
    void saveYourselfDone(bool success) override;

private:
    friend struct XsmpCallbacks;

    void setProperties();
    void processMessages();
    void close();

    void* m_connection = nullptr; // SmcConn
    QSocketNotifier* m_notifier = nullptr;
    SessionRequestHandler* m_requests = nullptr;
};
