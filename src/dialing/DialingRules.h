#pragma once

#include <QByteArray>
#include <QString>

// The user's dialing rules, as the settings file gives them: the home region
// and the outside-line prefix. A DialingRulesEngine applies them to a number.
struct DialingRules
{
    QString homeRegion;  // ISO 3166 code, upper case: "US", "DE"
    QString outsideLine; // dialed before every number, such as "9,"

    // Longer input is refused before it is looked at.
    static constexpr int MaxInputLength = 256;

    // The keys HomeRegion and OutsideLine of [Tarnivel]; a missing or empty
    // HomeRegion takes defaultRegion.
    static DialingRules fromSettings(const QByteArray& contents, const QString& defaultRegion);
    // The same from the settings file at iniPath; a missing file gives the defaults.
    static DialingRules fromSettingsFile(const QString& iniPath);
    // The territory of the user's locale as an ISO code; empty when it names none.
    static QString localeRegion();
};
