#pragma once

#include "dialing/DialingRules.h"
#include "platform/Result.h"

#include <QStringList>

// What a number is made into: what the modem dials, and, when the rules
// could make it dialable but cannot vouch for it (an area code their data does
// not know), why it may reach nobody.
struct DialableNumber
{
    QString number;
    QString doubt; // empty when the rules know the number
};

// Turns a telephone number met outside the program (a tel: link, a number
// copied from a page or an address book) into what the modem dials from the
// user's home region: the national form inside that region, the region's
// international prefix and the country code outside it, the outside-line
// prefix in front; a short number of the home region (an emergency or service
// number, a star code) as written. The result holds at least one digit and
// only what the directory editor lets a number hold (NumberCharacterHeld),
// and the # of a dial string's tone or a service code (NumberCharacterDialed).
//
// Two implementations, one chosen where each executable is put together:
// LinkedDialingRules, libphonenumber linked in (tarnivel-open, the tests),
// and ModuleDialingRules, the same code in a module loaded the first time a
// number is made dialable (the program, which must not load libphonenumber
// at its start).
class DialingRulesEngine
{
public:
    virtual ~DialingRulesEngine() = default;

    // input: a tel: URI (RFC 3966: a global number with "+", a local number
    // with a phone-context, visual separators, parameters such as ext=) or a
    // number as people write it. An extension follows the number after a
    // pause comma; a dial string after the number (pauses, digits, * and #,
    // as in "+1 646 555 0100,,1234#") follows it as written. A failure's
    // message says why nothing can be dialed: too short, too long, no such
    // country or area code, not to be dialed from the home region.
    virtual Result<DialableNumber> toDialable(const DialingRules& rules,
                                              const QString& input) const = 0;

    // A number as the directory holds it, as a mobile phone dials it from
    // wherever it is: "+", the country code and the national number (E.164).
    // The outside-line prefix is dropped; a number that is not a valid number
    // from the home region (a short local one, a service code) fails, and so
    // does one that holds a pause. A number written in international form
    // ("+1 212 555 0100", or a tel: link's global number without an
    // extension) needs no home region.
    virtual Result<QString> toInternational(const DialingRules& rules,
                                            const QString& heldNumber) const = 0;

    // The ISO codes of the home regions the rules know, such as "DE" and
    // "US"; empty when the rules cannot be had.
    virtual QStringList regions() const = 0;
};
