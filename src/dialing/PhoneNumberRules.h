#pragma once

#include "dialing/DialingRulesEngine.h"
#include "platform/Result.h"

// The conversions of DialingRulesEngine, on libphonenumber.
// Compiled once, into the dialing rules module and into the static library
// of LinkedDialingRules.
namespace PhoneNumberRules {

Result<DialableNumber> toDialable(const DialingRules& rules, const QString& input);
Result<QString> toInternational(const DialingRules& rules, const QString& heldNumber);
QStringList regions();

} // namespace PhoneNumberRules
