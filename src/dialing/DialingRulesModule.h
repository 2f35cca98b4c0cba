#pragma once

#include <QString>

// The dialing rules module: libphonenumber and libprotobuf, with what they
// load, kept out of the program's start. The program opens it the first time a
// number is made dialable and calls its entry points, one per conversion. QStrings cross the
// boundary: the module links the same Qt Core as the program.
namespace DialingRulesModule {

// Refusal empty: number is what the modem dials, and doubt, when not empty,
// why it may reach nobody. The name carries the interface's version, so a
// module left over from another version is refused with a missing symbol
// instead of being called wrongly.
inline constexpr char EntryName[] = "tarnivel_dialingrules_to_dialable_2";
using DialableEntry = void (*)(const QString* homeRegion, const QString* outsideLine,
                               const QString* input, QString* number, QString* doubt,
                               QString* refusal);
// The international form a phone dials; input is a held number.
inline constexpr char InternationalEntryName[] = "tarnivel_dialingrules_to_international_1";
using Entry = void (*)(const QString* homeRegion, const QString* outsideLine, const QString* input,
                       QString* number, QString* refusal);
struct Entries
{
    DialableEntry toDialable = nullptr;
    Entry toInternational = nullptr;
};

// The path of the module that a test names instead of the program's own
// (the lookup beside the executable and in the install's library folder is
// then skipped). An environment variable, not a setter, so that the
// end-to-end tests can point the real program at a missing module as well.
inline constexpr char PathVariable[] = "TARNIVEL_DIALINGRULES_MODULE";

} // namespace DialingRulesModule
