/*
 * Answers dialing-rules calls through function pointers taken from a shared library that is loaded
 * when first needed. Each public call goes through entries(), which finds the file, loads it and
 * keeps the outcome in m_entries under a mutex. The call then passes its arguments by address and
 * turns what the module wrote back into a Result or a list.
 */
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
    // A path from the environment wins and is not checked here, so a wrong one fails in load()
    // instead of falling back to the places below.
    QString named = qEnvironmentVariable(DialingRulesModule::PathVariable);
    if (!named.isEmpty())
        return named;
    const QDir executable(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral(TARNIVEL_DIALINGRULES_MODULE_NAME);
    QString beside = executable.filePath(name);
    if (QFileInfo(beside).isFile())
        return beside;
    // Not tested for existence, so that a failed load names this path. With the default macros, an
    // executable in /opt/app/bin gives /opt/app/lib/tarnivel/tarnivel-dialingrules.so.
    return QDir::cleanPath(executable.filePath(QStringLiteral(TARNIVEL_LIB_FROM_BIN "/") + name));
}

// The module's entry point. The loader's own words say what went wrong (a
// missing file, a file that is no library, a missing entry point): they are
// the system's, which QLibrary would wrap in its own.
Result<DialingRulesModule::Entries> load(const QString& path)
{
    QString error;
    // RTLD_NOW resolves the module's functions here, so a missing one fails the load and not a
    // later call. The handle stays open on success because the returned pointers lead into the
    // module.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        DialingRulesModule::Entries entries;
        entries.toDialable = reinterpret_cast<DialingRulesModule::DialableEntry>(
            ::dlsym(handle, DialingRulesModule::EntryName));
        // Each lookup runs only if the one before succeeded, so the dlerror() below tells of the
        // first missing entry.
        if (entries.toDialable)
            entries.toInternational = reinterpret_cast<DialingRulesModule::Entry>(
                ::dlsym(handle, DialingRulesModule::InternationalEntryName));
        if (entries.toInternational)
            entries.regions = reinterpret_cast<DialingRulesModule::RegionsEntry>(
                ::dlsym(handle, DialingRulesModule::RegionsEntryName));
        if (entries.regions)
            return entries;
        // Read before dlclose(), which may replace the loader's message.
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

Failure notLoaded(const Failure& why)
{
    return Failure{QStringLiteral("The dialing rules cannot be loaded: ") + why.message};
}

} // namespace

Result<DialingRulesModule::Entries> ModuleDialingRules::entries() const
{
    // Held during the load too, so threads calling together cannot load twice.
    const QMutexLocker lock(&m_mutex);
    if (!m_entries)
        m_entries = load(modulePath());
    return *m_entries;
}

Result<DialableNumber> ModuleDialingRules::toDialable(const DialingRules& rules,
                                                      const QString& input) const
{
    const Result<DialingRulesModule::Entries> loaded = entries();
    if (!loaded)
        return notLoaded(loaded.error());
    DialableNumber dialable;
    QString refusal;
    // Qt objects cross by address, so module and program must agree on their layout. An empty
    // refusal is the only sign of success.
    loaded.value().toDialable(&rules, &input, &dialable.number, &dialable.doubt, &refusal);
    if (!refusal.isEmpty())
        return Failure{refusal};
    return dialable;
}

Result<QString> ModuleDialingRules::toInternational(const DialingRules& rules,
                                                    const QString& heldNumber) const
{
    const Result<DialingRulesModule::Entries> loaded = entries();
    if (!loaded)
        return notLoaded(loaded.error());
    QString number;
    QString refusal;
    loaded.value().toInternational(&rules, &heldNumber, &number, &refusal);
    if (!refusal.isEmpty())
        return Failure{refusal};
    return number;
}

QStringList ModuleDialingRules::regions() const
{
    const Result<DialingRulesModule::Entries> loaded = entries();
    if (!loaded)
        return {};
    // With no way to report a reason, a failed load gives an empty list.
    QStringList codes;
    loaded.value().regions(&codes);
    return codes;
}
