/*
 * Forwards the three dialing-rules calls to PhoneNumberRules with arguments and results unchanged;
 * no state is kept here and no module is loaded, so a failure can only be PhoneNumberRules' own.
 */
#include "LinkedDialingRules.h"

#include "PhoneNumberRules.h"

Result<DialableNumber> LinkedDialingRules::toDialable(const DialingRules& rules,
                                                      const QString& input) const
{
    return PhoneNumberRules::toDialable(rules, input);
}

Result<QString> LinkedDialingRules::toInternational(const DialingRules& rules,
                                                    const QString& heldNumber) const
{
    return PhoneNumberRules::toInternational(rules, heldNumber);
}

QStringList LinkedDialingRules::regions() const
{
    return PhoneNumberRules::regions();
}
