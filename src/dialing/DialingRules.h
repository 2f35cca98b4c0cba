#pragma once

#include <QByteArray>
#include <QString>

class SettingsStore;

// The user's dialing rules, as the settings file gives them: the home region
// and the outside-line prefix. A DialingRulesEngine applies them to a number.
struct DialingRules
{
    QString homeRegion;  // ISO 3166 code, upper case: "US", "DE"
    QString outsideLine; // dialed before every number, such as "9,"
    // Where they are kept, for the messages that tell how to change them;
    // empty: the settings file's own name stands in for it.
    QString settingsFile = {};

    // Longer input is refused before it is looked at.
    static constexpr int MaxInputLength = 256;
    // The longest outside-line prefix the program sets.
    static constexpr int MaxOutsideLine = 16;

    // The keys HomeRegion and OutsideLine of [Tarnivel]; a missing or empty
    // HomeRegion takes defaultRegion.
    static DialingRules fromSettings(const QByteArray& contents, const QString& defaultRegion);
    // The same as the settings file holds them now (they are read at each
    // use, so a hand edit counts at once); a missing file gives the defaults.
    static DialingRules fromStore(const SettingsStore& settings);
    // The same for the settings file at iniPath, for a program with no store.
    static DialingRules fromSettingsFile(const QString& iniPath);
    // Keeps the home region (an ISO code, or empty for the locale's) and the
    // outside-line prefix in the settings file at iniPath, each line of it
    // otherwise as it was. False when the file could not be read or written,
    // or the prefix holds what a modem cannot dial.
    static bool keep(SettingsStore& settings, const QString& homeRegion,
                     const QString& outsideLine);
    static bool keep(const QString& iniPath, const QString& homeRegion, const QString& outsideLine);
    // Whether a modem can dial each character of an outside-line prefix.
    static bool dialablePrefix(const QString& outsideLine);
    // The territory of the user's locale as an ISO code; empty when it names none.
    static QString localeRegion();
};
