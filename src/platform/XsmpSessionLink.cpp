#include "XsmpSessionLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <X11/SM/SMlib.h>

#include <vector>

namespace {

SmcConn smc(void* connection)
{
    return static_cast<SmcConn>(connection);
}

// libICE ends the whole process when a connection breaks unless told
// otherwise; a vanished session manager is no reason to end the program.
void ignoreIoError(IceConn) {}

// One session property and the storage its values point into.
class Property
{
public:
    Property(const char* name, const char* type, const QList<QByteArray>& values)
        : m_name(name), m_type(type), m_values(values)
    {
        for (QByteArray& value : m_values)
            m_refs.push_back({int(value.size()), value.data()});
        m_prop.name = const_cast<char*>(m_name);
        m_prop.type = const_cast<char*>(m_type);
        m_prop.num_vals = int(m_refs.size());
        m_prop.vals = m_refs.data();
    }
    Q_DISABLE_COPY_MOVE(Property)
    SmProp* prop() { return &m_prop; }

private:
    const char* m_name;
    const char* m_type;
    QList<QByteArray> m_values;
    std::vector<SmPropValue> m_refs;
    SmProp m_prop = {};
};

// Bounds the time a thread may spend in the calls that follow: libSM and
// libICE wait for the manager's answer in plain blocking reads, with no
// time-out of their own, so a manager that accepts the connection and never
// answers would keep the program from ever showing its window. Past the
// limit, a watchdog interrupts the waiting thread's system calls with a
// signal until the calls have returned; an interrupted read is an error to
// libICE, and the connection is given up.
class BoundedWait
{
public:
    explicit BoundedWait(std::chrono::milliseconds limit) : m_waiter(::pthread_self())
    {
        struct sigaction interrupt = {};
        interrupt.sa_handler = [](int) {
        };
        sigemptyset(&interrupt.sa_mask);
        interrupt.sa_flags = 0; // no SA_RESTART: the blocked call returns EINTR
        ::sigaction(Signal, &interrupt, &m_previous);
        m_watchdog = std::thread([this, limit] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, limit, [this] { return m_finished; }))
                return;
            // A signal that comes between two calls is lost; the next one
            // catches the next call.
            while (!m_done.wait_for(lock, std::chrono::milliseconds(50),
                                    [this] { return m_finished; }))
                ::pthread_kill(m_waiter, Signal);
        });
    }
    ~BoundedWait()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_watchdog.join();
        ::sigaction(Signal, &m_previous, nullptr);
    }
    Q_DISABLE_COPY_MOVE(BoundedWait)

private:
    static constexpr int Signal = SIGALRM;
    pthread_t m_waiter;
    struct sigaction m_previous = {};
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_watchdog;
};

QByteArray userName()
{
    if (const passwd* entry = ::getpwuid(::getuid()))
        return QByteArray(entry->pw_name);
    return QByteArray::number(::getuid());
}

} // namespace

struct XsmpCallbacks
{
    static XsmpSessionLink* link(SmPointer data) { return static_cast<XsmpSessionLink*>(data); }

    static void saveYourself(SmcConn, SmPointer data, int, Bool shutdown, int interactStyle, Bool)
    {
        using Interaction = SessionRequestHandler::Interaction;
        const Interaction interaction = interactStyle == SmInteractStyleAny ? Interaction::Any
                                        : interactStyle == SmInteractStyleErrors
                                            ? Interaction::Errors
                                            : Interaction::None;
        link(data)->m_requests->saveYourself(shutdown, interaction);
    }
    static void interact(SmcConn, SmPointer data) { link(data)->m_requests->interact(); }
    static void die(SmcConn, SmPointer data) { link(data)->m_requests->die(); }
    static void saveComplete(SmcConn, SmPointer) {}
    static void shutdownCancelled(SmcConn, SmPointer data)
    {
        link(data)->m_requests->shutdownCancelled();
    }
};

XsmpSessionLink::Address XsmpSessionLink::takeFromEnvironment()
{
    Address address{qgetenv("SESSION_MANAGER"), qgetenv("DESKTOP_AUTOSTART_ID")};
    qunsetenv("SESSION_MANAGER");
    // The id belongs to this start alone; a program started from here must
    // not register with it.
    qunsetenv("DESKTOP_AUTOSTART_ID");
    return address;
}

void XsmpSessionLink::giveBackToEnvironment(const Address& address)
{
    if (!address.managers.isEmpty())
        qputenv("SESSION_MANAGER", address.managers);
}

XsmpSessionLink::XsmpSessionLink(QObject* parent) : QObject(parent) {}

XsmpSessionLink::~XsmpSessionLink()
{
    close();
}

bool XsmpSessionLink::open(const Address& address, SessionRequestHandler* requests,
                           std::chrono::milliseconds wait)
{
    if (m_connection || address.managers.isEmpty() || !requests)
        return false;
    m_requests = requests;
    IceSetIOErrorHandler(ignoreIoError);

    SmcCallbacks callbacks = {};
    callbacks.save_yourself.callback = XsmpCallbacks::saveYourself;
    callbacks.save_yourself.client_data = this;
    callbacks.die.callback = XsmpCallbacks::die;
    callbacks.die.client_data = this;
    callbacks.save_complete.callback = XsmpCallbacks::saveComplete;
    callbacks.save_complete.client_data = this;
    callbacks.shutdown_cancelled.callback = XsmpCallbacks::shutdownCancelled;
    callbacks.shutdown_cancelled.client_data = this;

    QByteArray managers = address.managers;
    QByteArray previousId = address.clientId;
    char* clientId = nullptr;
    char error[256] = {};
    SmcConn connection = nullptr;
    {
        const BoundedWait bounded(wait);
        connection =
            SmcOpenConnection(managers.data(), nullptr, SmProtoMajor, SmProtoMinor,
                              SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                  SmcShutdownCancelledProcMask,
                              &callbacks, previousId.isEmpty() ? nullptr : previousId.data(),
                              &clientId, int(sizeof error), error);
    }
    if (!connection)
        return false;
    ::free(clientId);
    m_connection = connection;

    // The manager asks for a first save as soon as a client has registered;
    // the properties it wants must be set before that save is answered.
    setProperties();

    const int fd = IceConnectionNumber(SmcGetIceConnection(connection));
    // The text editor started from here must not inherit the connection.
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XsmpSessionLink::processMessages);
    return true;
}

void XsmpSessionLink::setProperties()
{
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    char never = SmRestartNever;
    Property programProp(SmProgram, SmARRAY8, {program});
    Property restart(SmRestartCommand, SmLISTofARRAY8, {program});
    Property clone(SmCloneCommand, SmLISTofARRAY8, {program});
    Property user(SmUserID, SmARRAY8, {userName()});
    Property folder(SmCurrentDirectory, SmARRAY8, {QFile::encodeName(QDir::currentPath())});
    Property process(SmProcessID, SmARRAY8, {QByteArray::number(qint64(::getpid()))});
    Property style(SmRestartStyleHint, SmCARD8, {QByteArray(&never, 1)});
    SmProp* props[] = {programProp.prop(), restart.prop(), clone.prop(), user.prop(),
                       folder.prop(),      process.prop(), style.prop()};
    SmcSetProperties(smc(m_connection), int(std::size(props)), props);
}

void XsmpSessionLink::processMessages()
{
    if (!m_connection)
        return;
    Bool replyReady = False;
    if (IceProcessMessages(SmcGetIceConnection(smc(m_connection)), nullptr, &replyReady) ==
        IceProcessMessagesIOError) {
        // The manager went away: the program goes on outside the session.
        close();
    }
}

void XsmpSessionLink::close()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_connection) {
        SmcCloseConnection(smc(m_connection), 0, nullptr);
        m_connection = nullptr;
    }
}

bool XsmpSessionLink::requestInteraction()
{
    if (!m_connection)
        return false;
    return SmcInteractRequest(smc(m_connection), SmDialogNormal, XsmpCallbacks::interact, this) !=
           0;
}

void XsmpSessionLink::interactDone(bool cancelShutdown)
{
    if (m_connection)
        SmcInteractDone(smc(m_connection), cancelShutdown ? True : False);
}

void XsmpSessionLink::saveYourselfDone(bool success)
{
    if (m_connection)
        SmcSaveYourselfDone(smc(m_connection), success ? True : False);
}
