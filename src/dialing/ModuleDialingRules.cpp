#include "ModuleDialingRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#ifndef TARNIVEL_DIALINGRULES_MODULE_NAME
#define TARNIVEL_DIALINGRULES_MODULE_NAME "tarnivel-dialingrules.so"
#endif
#ifndef TARNIVEL_LIB_FROM_BIN
#define TARNIVEL_LIB_FROM_BIN "../lib/tarnivel"
#endif

namespace {

// Beside the executable first, then the install's private library folder, by
// a path relative to the executable so that the install tree can move.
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

// The module's entry point. The loader's own words say what went wrong (a
// missing file, a file that is no library, a missing entry point): they are
// the system's, which QLibrary would wrap in its own.
Result<DialingRulesModule::Entry> load(const QString& path)
{
    DialingRulesModule::Entry entry = nullptr;
    QString error;
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        entry = reinterpret_cast<DialingRulesModule::Entry>(
            ::dlsym(handle, DialingRulesModule::EntryName));
        if (entry)
            return entry;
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

} // namespace

Result<DialingRulesModule::Entry> ModuleDialingRules::entry() const
{
    const QMutexLocker lock(&m_mutex);
    if (!m_entry)
        m_entry = load(modulePath());
    return *m_entry;
}

Result<QString> ModuleDialingRules::toDialable(const DialingRules& rules,
                                               const QString& input) const
{
    const Result<DialingRulesModule::Entry> rulesEntry = entry();
    if (!rulesEntry)
        return Failure{QStringLiteral("The dialing rules cannot be loaded: ") +
                       rulesEntry.error().message};
    QString number;
    QString refusal;
    rulesEntry.value()(&rules.homeRegion, &rules.outsideLine, &input, &number, &refusal);
    if (!refusal.isEmpty())
        return Failure{refusal};
    return number;
}
