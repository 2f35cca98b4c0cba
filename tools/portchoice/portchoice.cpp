// tarnivel-portchoice FOLDER PORT
//
// What port PORT stands for for the program in FOLDER, found as the program
// finds it: the environment (TARNIVEL_COMn), else [Ports] in the settings
// file the program will use there. Prints one line saying which, and exits
// 0 when neither names a device (the port is free for a stand-in), 1 when
// one does, 2 on a wrong call.

#include "settings/Settings.h"
#include "shell/FileLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool number = false;
    const int port = args.size() == 3 ? args.at(2).toInt(&number) : 0;
    QTextStream out(stdout);
    if (!number || port < 1 || port > 255) {
        QTextStream(stderr) << "usage: tarnivel-portchoice FOLDER PORT (1 to 255)\n";
        return 2;
    }
    const QString variable = QStringLiteral("TARNIVEL_COM%1").arg(port);
    const QString named = qEnvironmentVariable(variable.toLatin1().constData());
    if (!named.isEmpty()) {
        out << "COM" << port << " is " << named << ", named by " << variable << "\n";
        return 1;
    }
    const FileLocations files = FileLocations::forThisProgram(QDir(args.at(1)).absolutePath());
    const QString ini = QDir(files.dataFolder).filePath(QStringLiteral("TARNIVEL.INI"));
    const QString chosen = ReadSettings(ini).PortDevices.value(port);
    if (!chosen.isEmpty()) {
        out << "COM" << port << " is " << chosen << ", chosen in Settings (" << ini << ")\n";
        return 1;
    }
    out << "COM" << port << " names no device in the environment or in " << ini << "\n";
    return 0;
}
