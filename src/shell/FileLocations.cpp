#include "FileLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#ifndef TARNIVEL_DATA_FROM_BIN
#define TARNIVEL_DATA_FROM_BIN "../share/tarnivel"
#endif

namespace {

const QString HelpFileName = QStringLiteral("TARNIVEL.HLP");

bool writable(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

} // namespace

FileLocations FileLocations::resolve(const QString& executableFolder, const QString& userDataFolder,
                                     const QString& installDataFromBin)
{
    const QDir executable(executableFolder);
    const QString installData = QDir::cleanPath(executable.filePath(installDataFromBin));
    const bool helpBeside = QFileInfo(executable.filePath(HelpFileName)).isFile();
    const bool helpInstalled = QFileInfo(QDir(installData).filePath(HelpFileName)).isFile();

    FileLocations at;
    at.installed = !writable(executableFolder) || (helpInstalled && !helpBeside);
    if (!at.installed) {
        at.dataFolder = executableFolder;
        at.helpFolder = executableFolder;
        return at;
    }
    at.dataFolder = userDataFolder;
    at.helpFolder = helpBeside || !helpInstalled ? executableFolder : installData;
    // Created with the user's permissions, readable by nobody else: the
    // directory is the user's address book. A folder that cannot be made shows
    // up later, in the messages of the writes that need it.
    if (!QFileInfo(userDataFolder).isDir()) {
        QDir().mkpath(userDataFolder);
        QFile::setPermissions(userDataFolder,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return at;
}

FileLocations FileLocations::forThisProgram(const QString& executableFolder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/tarnivel");
    return resolve(executableFolder, data, QStringLiteral(TARNIVEL_DATA_FROM_BIN));
}
