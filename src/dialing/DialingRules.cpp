/*
 * Reads the dialing rules from the settings text and writes them back. fromSettingsFile() hands
 * the file's bytes and the locale's region to fromSettings(), so a file that cannot be read goes
 * through the same path as an empty one. keep() checks both values before it writes either.
 */
#include "DialingRules.h"

#include "platform/NumberCharacters.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

DialingRules DialingRules::fromSettings(const QByteArray& contents, const QString& defaultRegion)
{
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

DialingRules DialingRules::fromSettingsFile(const QString& iniPath)
{
    QByteArray contents;
    QFile file(iniPath);
    // Only an ordinary file is read: opening a pipe would wait for a writer.
    if (QFileInfo(iniPath).isFile() && file.open(QIODevice::ReadOnly))
        contents = file.readAll();
    DialingRules rules = fromSettings(contents, localeRegion());
    rules.settingsFile = iniPath;
    return rules;
}

bool DialingRules::dialablePrefix(const QString& outsideLine)
{
    // An empty prefix passes, and so does one of exactly MaxOutsideLine characters.
    for (const QChar c : outsideLine) {
        if (!NumberCharacterHeld(c.unicode()))
            return false;
    }
    return outsideLine.size() <= MaxOutsideLine;
}

bool DialingRules::keep(const QString& iniPath, const QString& homeRegion,
                        const QString& outsideLine)
{
    if (!dialablePrefix(outsideLine))
        return false;
    const QByteArray region = homeRegion.trimmed().toUpper().toLatin1();
    // An empty region skips this loop and is stored empty, which fromSettings() later replaces
    // with the default region. " us " has become "US" by here and passes; "U1" is refused.
    for (const char c : region) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    return WriteSettingText(iniPath, "HomeRegion", region) &&
           WriteSettingText(iniPath, "OutsideLine", outsideLine.toLatin1());
}

QString DialingRules::localeRegion()
{
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory || territory == QLocale::World)
        return {};
    return QLocale::territoryToCode(territory);
}
