#pragma once

#include "dialing/DialingRules.h"

#include <QString>
#include <QStringList>

// The dialing rules module: libphonenumber and libprotobuf, with what they
// load, kept out of the program's start. The program opens it the first time a
// number is made dialable and calls its entry points, one per conversion. QStrings cross the
// boundary: the module links the same Qt Core as the program.
namespace DialingRulesModule {

// Refusal empty: number is what the modem dials, and doubt, when not empty,
// why it may reach nobody. The names carry the interface's version, so a
// module left over from another version is refused with a missing symbol
// instead of being called wrongly: the rules' struct crosses as it is.
inline constexpr char EntryName[] = "tarnivel_dialingrules_to_dialable_3";
using DialableEntry = void (*)(const DialingRules* rules, const QString* input, QString* number,
                               QString* doubt, QString* refusal);
// The international form a phone dials; input is a held number.
inline constexpr char InternationalEntryName[] = "tarnivel_dialingrules_to_international_2";
using Entry = void (*)(const DialingRules* rules, const QString* input, QString* number,
                       QString* refusal);
// The region codes the rules know.
inline constexpr char RegionsEntryName[] = "tarnivel_dialingrules_regions_1";
using RegionsEntry = void (*)(QStringList* regions);
struct Entries
{
    DialableEntry toDialable = nullptr;
    Entry toInternational = nullptr;
    RegionsEntry regions = nullptr;
};

// The path of the module that a test names instead of the program's own
// (the lookup beside the executable and in the install's library folder is
// then skipped). An environment variable, not a setter, so that the
// end-to-end tests can point the real program at a missing module as well.
inline constexpr char PathVariable[] = "TARNIVEL_DIALINGRULES_MODULE";

} // namespace DialingRulesModule
