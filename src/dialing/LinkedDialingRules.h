#pragma once

#include "dialing/DialingRulesEngine.h"

// The dialing rules linked into the executable: for tarnivel-open, which
// needs them for every link it takes, and for the tests.
class LinkedDialingRules final : public DialingRulesEngine
{
public:
    Result<DialableNumber> toDialable(const DialingRules& rules,
                                      const QString& input) const override;
    Result<QString> toInternational(const DialingRules& rules,
                                    const QString& heldNumber) const override;
    QStringList regions() const override;
};
