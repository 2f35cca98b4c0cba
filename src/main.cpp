#include "dialing/DialCycle.h"
#include "dialing/DialHandOver.h"
#include "import/ImportHandOver.h"
#include "import/ImportWindow.h"
#include "platform/EditorLauncher.h"
#include "platform/HandOverServer.h"
#include "platform/LockFileSingleCopy.h"
#include "platform/QtDialogs.h"
#include "platform/QtProgramControl.h"
#include "platform/QtWindowFront.h"
#include "platform/SerialPortComm.h"
#include "platform/TerminationSignals.h"
#include "platform/TextHelpViewer.h"
#include "platform/X11Bell.h"
#include "shell/FileLocations.h"
#include "shell/Shell.h"
#include "ui/MainForm.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDebug>
#include <QSessionManager>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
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
    Platform platform{dialogs, help, bell, singleCopy, program, launcher, comm};

    MainForm form(platform);
    comm.setChosenDevices([&form](int port) { return form.settings.PortDevices.value(port); });
    const FileLocations files =
        FileLocations::forThisProgram(QCoreApplication::applicationDirPath());
    Shell shell(form, files.dataFolder, files.helpFolder);
    MainWindow window(form, shell);
    form.setView(&window);
    DialCycle dialCycle(form, shell, comm);
    form.setDialCycle(&dialCycle);
    dialogs.setParentWindow(&window);

    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::terminationRequested, &window,
                     [&shell] { shell.CloseRequest(Shell::TaskManager); });

    // The desktop session ending: refuse where the session lets us, then ask
    // the user to log out again; where it does not, end at once.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &window, [&shell](QSessionManager& manager) {
            if (manager.allowsInteraction()) {
                manager.cancel();
                manager.release();
                QTimer::singleShot(0, [&shell] { shell.CloseRequest(Shell::SessionEnding); });
            } else {
                shell.CloseRequest(Shell::TaskManager);
            }
        });

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (!shell.StartUp(arguments))
        return 0;
    if (form.ended())
        return 0;
    window.show();

    // Numbers handed over by tarnivel-open (a tel: link, another program)
    // through a socket in the user's own runtime folder. Without it the
    // program runs as ever; only the reason is told.
    QtWindowFront front(&window);
    DialHandOver handOver(form, dialCycle, front);
    HandOverServer handOverServer(handOver);
    // Contacts files handed over the same way open the import window.
    ImportHandOver importHandOver(form, front, [&form, &window](const QString& path) {
        ImportWindow::openFile(form, path, &window);
    });
    handOverServer.setFileTarget(&importHandOver);
    if (QString why; !handOverServer.listen(HandOver::defaultSocketPath(), &why))
        qWarning().noquote() << "tarnivel: numbers from other programs cannot be taken:" << why;

    return QApplication::exec();
}
