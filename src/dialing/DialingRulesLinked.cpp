#include "DialingRules.h"
#include "DialingRulesEngine.h"

// The rules linked into the executable, for tarnivel-open, which needs them
// for every link it takes, and for the tests of the rules themselves.
DialingRules::Result DialingRules::toDialable(const QString& input) const
{
    return DialingRulesEngine::toDialable(*this, input);
}
