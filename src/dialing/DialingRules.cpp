/*
 * Reads the home region and outside-line prefix into a DialingRules value and writes them back
 * once both pass their checks. Reading starts from raw file bytes or from a SettingsStore; either
 * way the region is upper-cased and an empty one replaced by a fallback. The overloads taking a
 * path build a store of their own and pass it on.
 */
#include "DialingRules.h"

#include "platform/NumberCharacters.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"

#include <QLocale>

DialingRules DialingRules::fromSettings(const QByteArray& contents, const QString& defaultRegion)
{
    // The found flag is dropped, so a missing key is treated like an empty one.
    auto text = [&contents](const char* key) {
        bool found = false;
        return QString::fromLatin1(ProfileFile::readValue(contents, SettingsSection, key, &found));
    };
    DialingRules rules;
    rules.homeRegion = text("HomeRegion").toUpper();
    if (rules.homeRegion.isEmpty())
        rules.homeRegion = defaultRegion.toUpper();
    rules.outsideLine = text("OutsideLine");
    return rules;
}

DialingRules DialingRules::fromStore(const SettingsStore& settings)
{
    const SettingsStore::ReadAtEachUse now = settings.readAtEachUse();
    DialingRules rules;
    rules.homeRegion = now.homeRegion.toUpper();
    if (rules.homeRegion.isEmpty())
        rules.homeRegion = localeRegion().toUpper();
    rules.outsideLine = now.outsideLine;
    rules.settingsFile = settings.path();
    return rules;
}

DialingRules DialingRules::fromSettingsFile(const QString& iniPath)
{
    return fromStore(SettingsStore(iniPath));
}

bool DialingRules::dialablePrefix(const QString& outsideLine)
{
    // An empty prefix passes, meaning none is dialed.
    for (const QChar c : outsideLine) {
        if (!NumberCharacterHeld(c.unicode()))
            return false;
    }
    return outsideLine.size() <= MaxOutsideLine;
}

bool DialingRules::keep(SettingsStore& settings, const QString& homeRegion,
                        const QString& outsideLine)
{
    // Both values are checked before either is written, so refused input leaves the settings
    // untouched.
    if (!dialablePrefix(outsideLine))
        return false;
    // " de " is kept as "DE"; an empty region passes the loop and is read back by fromStore as the
    // locale's.
    const QByteArray region = homeRegion.trimmed().toUpper().toLatin1();
    for (const char c : region) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    // The prefix is written only once the region was kept.
    return settings.setHomeRegion(region).ok() &&
           settings.setOutsideLine(outsideLine.toLatin1()).ok();
}

bool DialingRules::keep(const QString& iniPath, const QString& homeRegion,
                        const QString& outsideLine)
{
    SettingsStore settings(iniPath);
    return keep(settings, homeRegion, outsideLine);
}

QString DialingRules::localeRegion()
{
    const QLocale::Territory territory = QLocale::system().territory();
    // Neither value names a single country, so the region stays empty.
    if (territory == QLocale::AnyTerritory || territory == QLocale::World)
        return {};
    return QLocale::territoryToCode(territory);
}
