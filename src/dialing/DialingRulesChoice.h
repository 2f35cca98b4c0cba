#pragma once

#include "dialing/DialingRules.h"

#include <QList>
#include <QString>
#include <QStringList>

class SettingsStore;

// The dialing rules as the user chooses them in a window: the regions to
// choose from by their names, the type-ahead that finds one, and the settings
// file, written once for each choice the user settles on and put back as it
// was when the choice is cancelled.
class DialingRulesChoice
{
public:
    struct Region
    {
        QString name; // "United States (US)"
        QString code; // "US"; empty for a region not set
    };

    enum class Kept
    {
        Unchanged, // as they are already: nothing written
        Kept,      // written to the settings file
        Refused,   // a prefix a modem cannot dial, or no region code: nothing changed
        NotSaved,  // the settings file could not be written: they hold in memory only
    };

    // codes: the regions the rules know; the settings file's own region
    // stands first where they do not know it.
    DialingRulesChoice(SettingsStore& settings, const QStringList& codes);

    const QString& iniPath() const;
    const QList<Region>& regions() const { return m_regions; }
    // The position of the region with code in regions(), or -1.
    int indexOf(const QString& code) const;
    // The first region whose name starts with typed, letter case aside
    // ("united s" finds "United States (US)"); -1 for none.
    int find(const QString& typed) const;

    // The rules that hold now.
    const DialingRules& rules() const { return m_rules; }
    // Sets them; written only when they differ from those that hold.
    Kept keep(const QString& homeRegion, const QString& outsideLine);
    // Puts back the rules that held at the start, when they have changed.
    Kept restore();

private:
    SettingsStore& m_settings;
    QList<Region> m_regions;
    DialingRules m_rules;
    DialingRules m_atStart;
};
