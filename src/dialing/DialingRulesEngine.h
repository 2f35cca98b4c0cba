#pragma once

#include "DialingRules.h"

// The conversion of DialingRules::toDialable, on libphonenumber. It is built
// into the dialing rules module, which the program loads the first time it
// needs it, and into the static library that tarnivel-open and the tests of
// the rules link.
namespace DialingRulesEngine {

DialingRules::Result toDialable(const DialingRules& rules, const QString& input);

} // namespace DialingRulesEngine
