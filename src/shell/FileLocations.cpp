#include "FileLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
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

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Makes the user's data folder when it is missing, readable by nobody else:
// the directory is the user's address book. Only a folder made here is given
// its permissions, by mkdir itself; nothing already there is changed, and a
// link is never followed to change what it names. The reason when something
// else is in the way, or the folder cannot be made.
QString prepareDataFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    auto inTheWay = [&folder](const QString& what) {
        return QStringLiteral("Tarnivel keeps its files in the folder %1, but %2 is in the way "
                              "there. Move it elsewhere and start Tarnivel again.")
            .arg(folder, what);
    };
    // What is there already; nothing when the folder is missing.
    auto existing = [&]() -> std::optional<QString> {
        struct stat st;
        if (::lstat(native.constData(), &st) != 0) {
            if (errno == ENOENT)
                return std::nullopt;
            return QStringLiteral("Tarnivel keeps its files in the folder %1, which cannot be "
                                  "reached: %2")
                .arg(folder, systemError(errno));
        }
        if (S_ISDIR(st.st_mode))
            return QString();
        if (!S_ISLNK(st.st_mode))
            return inTheWay(QStringLiteral("a file"));
        // A link the user made to a folder elsewhere is that folder.
        struct stat target;
        if (::stat(native.constData(), &target) == 0 && S_ISDIR(target.st_mode))
            return QString();
        return inTheWay(QStringLiteral("a link to something that is not a folder"));
    };
    if (const std::optional<QString> there = existing())
        return *there;
    QDir().mkpath(QFileInfo(folder).path());
    if (::mkdir(native.constData(), S_IRWXU) == 0)
        return {};
    const int code = errno;
    // Made by someone else meanwhile: judged as anything already there.
    if (const std::optional<QString> there = existing())
        return *there;
    return QStringLiteral("Tarnivel keeps its files in the folder %1, which cannot be made: %2")
        .arg(folder, systemError(code));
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
    at.problem = prepareDataFolder(userDataFolder);
    return at;
}

FileLocations FileLocations::forThisProgram(const QString& executableFolder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/tarnivel");
    return resolve(executableFolder, data, QStringLiteral(TARNIVEL_DATA_FROM_BIN));
}
