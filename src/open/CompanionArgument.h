#pragma once

#include "dialing/DialingRulesEngine.h"

#include <QString>

#include <optional>

// What the one argument of tarnivel-open names. A browser hands tel: links
// over as they stand on a page, so a link is always a number, whatever it
// holds ("tel:030/1234567", "tel://+1-212-555-0100", "tel:evil.vcf"); only a
// file: URL or a path names a contacts file.
namespace CompanionArgument {

// The local path of the contacts file the argument names (empty for a file:
// URL of another host, which nothing can read), or nothing when it is a
// number: a tel: link or a number as people write it. A path is absolute,
// starts with "./" or "../", ends in .vcf, .vcard or .csv, or names
// something that is there.
std::optional<QString> contactsFileOf(const QString& argument);

// What is handed over for a number: what the modem dials from the home
// region. Without a home region, a phone line (phoneLine), which dials a
// number in international form as it is, gets a number written so
// ("tel:+1-212-555-0100") as "+12125550100"; a modem still needs the rules.
Result<DialableNumber> numberToHandOver(const DialingRulesEngine& engine, const DialingRules& rules,
                                        bool phoneLine, const QString& argument);

} // namespace CompanionArgument
