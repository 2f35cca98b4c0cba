#include "books/BookSyncRunner.h"
#include "books/ModuleBookServices.h"
#include "dialing/DialCycle.h"
#include "dialing/DialHandOver.h"
#include "dialing/LineRegistry.h"
#include "dialing/ModemLine.h"
#include "dialing/ModuleDialingRules.h"
#include "dialing/PhoneLine.h"
#include "directory/DirectoryStore.h"
#include "import/ImportHandOver.h"
#include "import/ImportWindow.h"
#include "platform/AtomicFile.h"
#include "platform/BluezPhoneConnector.h"
#include "platform/DesktopPhoneCalls.h"
#include "platform/EditorLauncher.h"
#include "platform/HandOverServer.h"
#include "platform/LockFileSingleCopy.h"
#include "platform/Logging.h"
#include "platform/QtDialogs.h"
#include "platform/QtProgramControl.h"
#include "platform/QtWindowFront.h"
#include "platform/SerialPortComm.h"
#include "platform/TerminationSignals.h"
#include "platform/TextHelpViewer.h"
#include "platform/X11Bell.h"
#include "platform/XsmpSessionLink.h"
#include "settings/SettingsStore.h"
#include "shell/FileLocations.h"
#include "shell/SessionRequests.h"
#include "shell/Shell.h"
#include "ui/MainForm.h"
#include "ui/PopupAccessibility.h"
#include "windows/FormLineContext.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

namespace {

// How long a hang-up begun as the program ends may still take: the modem's
// guard times around its escape, a phone's answer to ending the call.
constexpr int HangUpAtEndMs = 10000;

} // namespace

int main(int argc, char* argv[])
{
    // Every argument only draws the two command-line messages. The toolkit
    // sees the program's name alone, so none of its own options (-reverse,
    // -style, -platform, -display, -geometry, -session ...) changes anything;
    // the display and platform still come from the environment.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};

    // The program answers the session manager itself (XsmpSessionLink), so
    // the toolkit, built next, must not find the manager and register too.
    // Always on Top, the rolled-up hot caption and the bell speak X11: on a
    // Wayland desktop the program runs through XWayland unless the user chose
    // a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The lines' logs (off unless QT_LOGGING_RULES turns them on) carry times.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QString::fromLatin1(Logging::Pattern));
    // Started by tarnivel-open for a link or a file: the user is at work in
    // another program, and the windows come up without taking the keyboard.
    // Not handed down to the programs this one starts.
    const bool startedForHandOver = qgetenv("TARNIVEL_STARTED_FOR_HANDOVER") == "1";
    qunsetenv("TARNIVEL_STARTED_FOR_HANDOVER");
    const XsmpSessionLink::Address session = XsmpSessionLink::takeFromEnvironment();
    QApplication app(toolkitArgc, toolkitArgv);
    XsmpSessionLink::giveBackToEnvironment(session);
    // Before a screen reader first asks for the program's accessible tree.
    PopupAccessibility::install();
    // The pictures are compiled into the windows' static library.
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("tarnivel"));
    QApplication::setApplicationDisplayName(QString());
    // The program ends only through its own exit paths.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDialogs dialogs;
    TextHelpViewer help;
    X11Bell bell;
    LockFileSingleCopy singleCopy;
    QtProgramControl program;
    EditorLauncher launcher;
    SerialPortComm comm;
    BluezPhoneConnector phones;
    Platform platform{dialogs, help, bell, singleCopy, program, launcher, comm, phones};

    const FileLocations files =
        FileLocations::forThisProgram(QCoreApplication::applicationDirPath());
    if (!files.problem.isEmpty()) {
        // Nothing of the user's could be read or kept: say what is in the way.
        dialogs.message(QStringLiteral("Tarnivel Pro97"), files.problem, MessageIcon::Exclamation);
        return 1;
    }
    const ProgramConstants constants =
        ProgramConstants::inFolders(files.dataFolder, files.helpFolder);
    // The settings and the directory, each with one owner that every form
    // and the dial take them from.
    SettingsStore settings(constants.IniFilePath);
    DirectoryStore directory(dialogs, constants.AppTitle, constants.DirectoryFilePath,
                             constants.MirrorFilePath);
    MainForm form(platform, constants, settings, directory);
    comm.setChosenDevices(
        [&settings](int port) { return settings.values().PortDevices.value(port); });
    Shell shell(form);
    // The dialing rules of the import: from their module, loaded the first
    // time a number is made dialable, so that the start loads no libphonenumber.
    const ModuleDialingRules dialingRules;
    MainWindow window(form, shell, dialingRules);
    form.setView(&window);
    help.setOwner(&window);
    // The telephone line, found by the device the port stands for: a modem
    // on a serial device, or a paired mobile phone ("bluetooth:...").
    FormLineContext lineContext(form, settings);
    ModemLine modem(lineContext, comm);
    DesktopPhoneCalls phoneCalls;
    PhoneLine phone(lineContext, phones, phoneCalls, dialingRules);
    LineRegistry line(lineContext);
    line.add({}, modem);
    line.add(PhoneLine::Scheme, phone);
    DialCycle dialCycle(form, shell, line);
    // A message or another modal window that comes up during the wait for the
    // line holds the dial until it is closed.
    dialCycle.setModalProbe(
        [] { return static_cast<const void*>(QApplication::activeModalWidget()); });
    lineContext.setHeld([&dialCycle] { return dialCycle.heldByModal(); });
    // Each call that reaches the line goes into the log of recent calls,
    // beside the settings file; the start never reads it.
    const CallLog callLog(files.dataFolder, settings);
    dialCycle.setCallRecorder([&callLog](const CallRecord& call) {
        if (!callLog.append(call) && callLog.enabled())
            qWarning().noquote() << "tarnivel: the call could not be added to" << callLog.path();
    });
    window.setRecentCalls(&callLog, &dialCycle);
    // The address books on servers, read in the background and never
    // written; what they brought is kept beside the directory, their
    // passwords in the desktop's secret service. Their network and keyring
    // clients come from a module loaded on first use. A dial goes first.
    ModuleBookServices bookServices;
    BookSyncRunner books(settings, directory, bookServices, bookServices, dialingRules,
                         BookLedger::pathBeside(constants.DirectoryFilePath));
    books.setDialProbe([&dialCycle] { return dialCycle.DialInProgress() || dialCycle.lineBusy(); });
    window.setAddressBooks(&books, &bookServices);
    dialogs.setParentWindow(&window);

    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::terminationRequested, &window,
                     [&shell] { shell.CloseRequest(Shell::TaskManager); });

    XsmpSessionLink sessionLink;
    SessionRequests sessionRequests(sessionLink, shell);
    sessionLink.open(session, &sessionRequests);

    if (!shell.StartUp(arguments))
        return 0;
    if (form.ended())
        return 0;
    // What a trim of the log, or a save of what the address books brought,
    // left when the program was killed in it; neither file is read.
    AtomicFile::removeLeftovers(
        {callLog.path(), BookLedger::pathBeside(constants.DirectoryFilePath)});
    // Mapped with a user time of 0, which tells the window manager not to
    // give it the keyboard; the user turns to it as to any other window.
    window.setAttribute(Qt::WA_ShowWithoutActivating, startedForHandOver);
    window.show();
    window.setAttribute(Qt::WA_ShowWithoutActivating, false);
    books.startSchedule();

    // Numbers handed over by tarnivel-open (a tel: link, another program)
    // through a socket in the user's own runtime folder. Without it the
    // program runs as ever; only the reason is told.
    QtWindowFront front(&window);
    DialHandOver handOver(form, dialCycle, front);
    HandOverServer handOverServer(handOver);
    // Contacts files handed over the same way open the import window.
    ImportHandOver importHandOver(
        form, front, [&form, &dialingRules, &window](ContactSource source) {
            return ImportWindow::openOffered(form, dialingRules, std::move(source), &window);
        });
    handOverServer.setFileTarget(&importHandOver);
    if (QString why; !handOverServer.listen(HandOver::defaultSocketPath(), &why))
        qWarning().noquote() << "tarnivel: numbers from other programs cannot be taken:" << why;

    const int exitCode = QApplication::exec();
    // Told to end during a call (a termination signal, the session ending),
    // the program still hangs up before it goes: the line's steps run on
    // here, within a bound, so that a line that never answers cannot keep
    // it.
    if (dialCycle.lineBusy()) {
        QEventLoop hangingUp;
        QObject::connect(&dialCycle, &DialCycle::finished, &hangingUp, &QEventLoop::quit);
        QTimer::singleShot(HangUpAtEndMs, &hangingUp, &QEventLoop::quit);
        hangingUp.exec();
    }
    return exitCode;
}
