#include "dialing/DialCycle.h"
#include "platform/EditorLauncher.h"
#include "platform/LockFileSingleCopy.h"
#include "platform/QtDialogs.h"
#include "platform/QtProgramControl.h"
#include "platform/SerialPortComm.h"
#include "platform/TerminationSignals.h"
#include "platform/TextHelpViewer.h"
#include "platform/X11Bell.h"
#include "shell/Shell.h"
#include "ui/MainForm.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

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

    QApplication app(toolkitArgc, toolkitArgv);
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
    Shell shell(form, QCoreApplication::applicationDirPath());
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

    if (!shell.StartUp(arguments))
        return 0;
    if (form.ended())
        return 0;
    window.show();
    return QApplication::exec();
}
