#include "open/CompanionArgument.h"

#include <QFileInfo>
#include <QUrl>

namespace CompanionArgument {

std::optional<QString> contactsFileOf(const QString& argument)
{
    if (argument.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
        return std::nullopt;
    if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        // A file on another host is not the user's to import.
        if (!url.isValid() || !url.isLocalFile() ||
            (!url.host().isEmpty() && url.host() != u"localhost"))
            return QString();
        // Qt keeps a named host in front of the path, even this machine's.
        return url.host().isEmpty() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    }
    if (argument.startsWith(u'/') || argument.startsWith(QStringLiteral("./")) ||
        argument.startsWith(QStringLiteral("../")))
        return argument;
    const QString suffix = QFileInfo(argument).suffix().toLower();
    if (suffix == u"vcf" || suffix == u"vcard" || suffix == u"csv")
        return argument;
    // A number as people write it ("030/1234567") is a path only when such a
    // file is there.
    if (QFileInfo::exists(argument) || QFileInfo(argument).isSymLink())
        return argument;
    return std::nullopt;
}

} // namespace CompanionArgument

Result<DialableNumber> CompanionArgument::numberToHandOver(const DialingRulesEngine& engine,
                                                           const DialingRules& rules,
                                                           bool phoneLine, const QString& argument)
{
    Result<DialableNumber> dial = engine.toDialable(rules, argument);
    if (dial || !phoneLine || !rules.homeRegion.trimmed().isEmpty())
        return dial;
    if (const Result<QString> international = engine.toInternational(rules, argument))
        return DialableNumber{international.value(), {}};
    return dial;
}
