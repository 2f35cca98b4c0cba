#include "DialingRules.h"
#include "DialingRulesModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <dlfcn.h>

#ifndef TARNIVEL_DIALINGRULES_MODULE_NAME
#define TARNIVEL_DIALINGRULES_MODULE_NAME "tarnivel-dialingrules.so"
#endif
#ifndef TARNIVEL_LIB_FROM_BIN
#define TARNIVEL_LIB_FROM_BIN "../lib/tarnivel"
#endif

namespace {

struct Loaded
{
    DialingRulesModule::Entry entry = nullptr;
    QString error;
};

// Beside the executable first (the build folder, a copy unpacked in a home
// folder), then the install's private library folder, by a path relative to
// the executable so that the install tree can move.
QString modulePath()
{
    QString named = qEnvironmentVariable(DialingRulesModule::PathVariable);
    if (!named.isEmpty())
        return named;
    const QDir executable(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral(TARNIVEL_DIALINGRULES_MODULE_NAME);
    QString beside = executable.filePath(name);
    if (QFileInfo(beside).isFile())
        return beside;
    return QDir::cleanPath(executable.filePath(QStringLiteral(TARNIVEL_LIB_FROM_BIN "/") + name));
}

// Each path is tried once: a module that failed to load fails the same way
// for the next number, and an import of thousands should not retry it
// thousands of times. A loaded module stays loaded for the program's life.
Loaded load(const QString& path)
{
    static QMutex mutex;
    static QHash<QString, Loaded> tried;
    const QMutexLocker lock(&mutex);
    if (const auto found = tried.constFind(path); found != tried.cend())
        return *found;

    Loaded loaded;
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        loaded.entry = reinterpret_cast<DialingRulesModule::Entry>(
            ::dlsym(handle, DialingRulesModule::EntryName));
        if (!loaded.entry) {
            loaded.error = QString::fromLocal8Bit(::dlerror());
            ::dlclose(handle);
        }
    } else {
        loaded.error = QString::fromLocal8Bit(::dlerror());
    }
    // A library the module needs names only itself.
    if (!loaded.entry && !loaded.error.startsWith(path))
        loaded.error = path + QStringLiteral(": ") + loaded.error;
    tried.insert(path, loaded);
    return loaded;
}

} // namespace

// The rules as the program uses them: the conversion is in the dialing rules
// module, loaded the first time a number is made dialable.
DialingRules::Result DialingRules::toDialable(const QString& input) const
{
    const Loaded rules = load(modulePath());
    if (!rules.entry)
        return {QString(), QStringLiteral("The dialing rules cannot be loaded: ") + rules.error};
    Result result;
    rules.entry(&homeRegion, &outsideLine, &input, &result.number, &result.refusal);
    return result;
}
