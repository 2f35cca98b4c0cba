/*
 * Chooses a module's file by a fixed order of places, then loads it and looks up one symbol,
 * turning a loader failure into a message that starts with the path.
 */
#include "ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

QString ProgramModule::path(const QString& fileName, const char* variable,
                            const QString& libFromBin)
{
    QString named = qEnvironmentVariable(variable);
    if (!named.isEmpty())
        return named;
    const QDir executable(QCoreApplication::applicationDirPath());
    QString beside = executable.filePath(fileName);
    if (QFileInfo(beside).isFile())
        return beside;
    // Returned unchecked, so a missing module is reported by entry() under this path.
    return QDir::cleanPath(executable.filePath(libFromBin + u'/' + fileName));
}

Result<void*> ProgramModule::entry(const QString& path, const char* entry)
{
    QString error;
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        // The handle stays open on success, which keeps the returned pointer valid.
        if (void* found = ::dlsym(handle, entry))
            return found;
        // Read before dlclose(), which could replace the message.
        error = QString::fromLocal8Bit(::dlerror());
        ::dlclose(handle);
    } else {
        error = QString::fromLocal8Bit(::dlerror());
    }
    // A library the module needs names only itself.
    if (!error.startsWith(path))
        error = path + QStringLiteral(": ") + error;
    return Failure{error};
}
