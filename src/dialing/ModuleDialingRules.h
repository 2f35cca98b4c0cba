#pragma once

#include "dialing/DialingRulesEngine.h"
#include "dialing/DialingRulesModule.h"

#include <QMutex>

#include <optional>

// The dialing rules as the program uses them: the conversion is in the dialing
// rules module, loaded the first time a number is made dialable, so that
// libphonenumber and what it needs cost nothing at the program's start.
//
// The module is looked for once, on first use: where TARNIVEL_DIALINGRULES_MODULE
// names it, else beside the executable (the build folder, a copy unpacked in a
// home folder), else in the install's private library folder. A module that
// failed to load fails the same way for every later number: an import of
// thousands does not retry it thousands of times. A loaded module stays loaded
// for the program's life.
class ModuleDialingRules final : public DialingRulesEngine
{
public:
    Result<DialableNumber> toDialable(const DialingRules& rules,
                                      const QString& input) const override;
    Result<QString> toInternational(const DialingRules& rules,
                                    const QString& heldNumber) const override;
    QStringList regions() const override;

private:
    Result<DialingRulesModule::Entries> entries() const;

    mutable QMutex m_mutex;
    mutable std::optional<Result<DialingRulesModule::Entries>> m_entries;
};
