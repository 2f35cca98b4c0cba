#pragma once

#include <QByteArray>
#include <QString>

// Turns a telephone number met outside the program (a tel: link, a number
// copied from a page or an address book) into what the modem dials from the
// user's home region: the national form inside that region, the region's
// international prefix and the country code outside it, the outside-line
// prefix in front. The result holds only what the directory editor lets a
// number hold (digits, blank, - ( ) . * ,).
struct DialingRules
{
    QString homeRegion;  // ISO 3166 code, upper case: "US", "DE"
    QString outsideLine; // dialed before every number, such as "9,"

    struct Result
    {
        QString number;  // what the modem dials, empty when refused
        QString refusal; // why nothing can be dialed, empty when accepted
        bool accepted() const { return refusal.isEmpty(); }
    };

    // Longer input is refused before it is looked at.
    static constexpr int MaxInputLength = 256;

    // The keys HomeRegion and OutsideLine of [Tarnivel]; a missing or empty
    // HomeRegion takes defaultRegion.
    static DialingRules fromSettings(const QByteArray& contents, const QString& defaultRegion);
    // The same from the settings file at iniPath; a missing file gives the defaults.
    static DialingRules fromSettingsFile(const QString& iniPath);
    // The territory of the user's locale as an ISO code; empty when it names none.
    static QString localeRegion();

    // input: a tel: URI (RFC 3966: a global number with "+", a local number
    // with a phone-context, visual separators, parameters such as ext=) or a
    // number as people write it. An extension follows the number after a
    // pause comma.
    Result toDialable(const QString& input) const;
};
