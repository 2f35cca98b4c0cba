#include "DialingRulesChoice.h"

#include "settings/SettingsStore.h"

#include <QLocale>

#include <algorithm>

DialingRulesChoice::DialingRulesChoice(SettingsStore& settings, const QStringList& codes)
    : m_settings(settings), m_rules(DialingRules::fromStore(settings)), m_atStart(m_rules)
{
    // By the region's name, as people look for it; the code beside it.
    QList<Region> known;
    known.reserve(codes.size());
    for (const QString& code : codes) {
        const QLocale::Territory territory = QLocale::codeToTerritory(code);
        const QString name =
            territory == QLocale::AnyTerritory
                ? code
                : QStringLiteral("%1 (%2)").arg(QLocale::territoryToString(territory), code);
        known.append({name, code});
    }
    std::sort(known.begin(), known.end(), [](const Region& a, const Region& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    const QString& current = m_rules.homeRegion;
    if (!codes.contains(current)) {
        // The settings file's own word, even when the rules know no such region.
        m_regions.append({current.isEmpty() ? QStringLiteral("Not set")
                                            : QStringLiteral("%1 (unknown)").arg(current),
                          current});
    }
    m_regions += known;
}

const QString& DialingRulesChoice::iniPath() const
{
    return m_settings.path();
}

int DialingRulesChoice::indexOf(const QString& code) const
{
    for (qsizetype i = 0; i < m_regions.size(); ++i) {
        if (m_regions[i].code == code)
            return int(i);
    }
    return -1;
}

int DialingRulesChoice::find(const QString& typed) const
{
    if (typed.isEmpty())
        return -1;
    for (qsizetype i = 0; i < m_regions.size(); ++i) {
        if (m_regions[i].name.startsWith(typed, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}

DialingRulesChoice::Kept DialingRulesChoice::keep(const QString& homeRegion,
                                                  const QString& outsideLine)
{
    const QString region = homeRegion.trimmed().toUpper();
    if (!DialingRules::dialablePrefix(outsideLine))
        return Kept::Refused;
    if (std::any_of(region.begin(), region.end(), [](QChar c) { return c < u'A' || c > u'Z'; }))
        return Kept::Refused;
    if (region == m_rules.homeRegion && outsideLine == m_rules.outsideLine)
        return Kept::Unchanged;
    // Only the key that changed is written: every other line of the file,
    // the other key's too, stays as it is.
    const bool regionKept =
        region == m_rules.homeRegion || m_settings.setHomeRegion(region.toLatin1()).ok();
    const bool lineKept = outsideLine == m_rules.outsideLine ||
                          m_settings.setOutsideLine(outsideLine.toLatin1()).ok();
    if (regionKept && lineKept) {
        // As the next dial and import read them: an empty region is the locale's.
        m_rules = DialingRules::fromStore(m_settings);
        return Kept::Kept;
    }
    m_rules.homeRegion = region.isEmpty() ? DialingRules::localeRegion() : region;
    m_rules.outsideLine = outsideLine;
    return Kept::NotSaved;
}

DialingRulesChoice::Kept DialingRulesChoice::restore()
{
    return keep(m_atStart.homeRegion, m_atStart.outsideLine);
}
