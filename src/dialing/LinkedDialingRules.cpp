#include "LinkedDialingRules.h"

#include "PhoneNumberRules.h"

Result<QString> LinkedDialingRules::toDialable(const DialingRules& rules,
                                               const QString& input) const
{
    return PhoneNumberRules::toDialable(rules, input);
}
