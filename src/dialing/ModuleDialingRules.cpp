/*
 * Converts numbers and lists regions by calling three functions looked up in a separately loaded
 * module. Each public method first takes the table of entry points from entries(), which does the
 * lookup once and keeps its outcome, good or bad. Arguments and results cross the module's
 * boundary as pointers to objects the caller owns, and a refusal text left empty means success.
 * When the module cannot be loaded, the two conversions return a failure, while the list of
 * regions is merely empty.
 */
#include "ModuleDialingRules.h"

#include "platform/ProgramModule.h"

#ifndef TARNIVEL_DIALINGRULES_MODULE_NAME
#define TARNIVEL_DIALINGRULES_MODULE_NAME "tarnivel-dialingrules.so"
#endif
#ifndef TARNIVEL_LIB_FROM_BIN
#define TARNIVEL_LIB_FROM_BIN "../lib/tarnivel"
#endif

namespace {

// The module's entry points, all from the one module.
Result<DialingRulesModule::Entries> load(const QString& path)
{
    DialingRulesModule::Entries entries;
    // One result carries the chain: a lookup runs only if the one before it succeeded, so the
    // first failure falls through to the check at the end and a partly filled table is never
    // returned.
    Result<void*> found = ProgramModule::entry(path, DialingRulesModule::EntryName);
    if (found) {
        entries.toDialable = reinterpret_cast<DialingRulesModule::DialableEntry>(found.value());
        found = ProgramModule::entry(path, DialingRulesModule::InternationalEntryName);
    }
    if (found) {
        entries.toInternational = reinterpret_cast<DialingRulesModule::Entry>(found.value());
        found = ProgramModule::entry(path, DialingRulesModule::RegionsEntryName);
    }
    if (!found)
        return found.error();
    entries.regions = reinterpret_cast<DialingRulesModule::RegionsEntry>(found.value());
    return entries;
}

Failure notLoaded(const Failure& why)
{
    return Failure{QStringLiteral("The dialing rules cannot be loaded: ") + why.message};
}

} // namespace

Result<DialingRulesModule::Entries> ModuleDialingRules::entries() const
{
    // Held during the load as well: of two threads asking at first use, the second waits and then
    // gets the kept outcome instead of loading again.
    const QMutexLocker lock(&m_mutex);
    if (!m_entries)
        m_entries = load(ProgramModule::path(QStringLiteral(TARNIVEL_DIALINGRULES_MODULE_NAME),
                                             DialingRulesModule::PathVariable,
                                             QStringLiteral(TARNIVEL_LIB_FROM_BIN)));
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
    QStringList codes;
    loaded.value().regions(&codes);
    return codes;
}
