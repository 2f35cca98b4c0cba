#include "Contact.h"

#include <QStringList>

namespace ContactName {

QString cleaned(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 32 || (u >= 127 && u < 160))
            c = u' ';
    }
    return out.simplified();
}

QString tooManyPhones()
{
    return QStringLiteral("holds more than %1 numbers; Tarnivel takes up to %1 numbers a "
                          "contact.")
        .arg(Contact::MaxPhones);
}

QString tooManyInFile()
{
    return QStringLiteral("It holds more than %1 contacts or numbers; Tarnivel reads files of up "
                          "to %1.")
        .arg(Contact::MaxInFile);
}

QString fromParts(const QString& family, const QString& given, const QString& middle)
{
    QString first = QString(given.simplified() + u' ' + middle.simplified()).simplified();
    QString last = family.simplified();
    if (last.isEmpty())
        return first;
    if (first.isEmpty())
        return last;
    return last + QStringLiteral(", ") + first;
}

QString kindOf(const QString& label)
{
    // A label comes from the file: nothing in it may reach the entry's name.
    QString word = cleaned(label).toLower();
    // The primary number of one export: "* Mobile".
    if (word.startsWith(u"* "))
        word = word.mid(2);
    // Labels of one address book's own: "_$!<Mobile>!$_".
    if (word.startsWith(u"_$!<") && word.endsWith(u">!$_"))
        word = word.mid(4, word.size() - 8);
    word = word.simplified();
    static const QList<std::pair<QStringList, QString>> kinds = {
        {{QStringLiteral("cell"), QStringLiteral("mobile"), QStringLiteral("cellular"),
          QStringLiteral("iphone"), QStringLiteral("mobile phone"), QStringLiteral("cell phone"),
          QStringLiteral("mobile number")},
         QStringLiteral("cell")},
        {{QStringLiteral("home"), QStringLiteral("home phone"), QStringLiteral("private")},
         QStringLiteral("home")},
        {{QStringLiteral("work"), QStringLiteral("business"), QStringLiteral("office"),
          QStringLiteral("work phone"), QStringLiteral("business phone"),
          QStringLiteral("company main phone"), QStringLiteral("company")},
         QStringLiteral("work")},
        {{QStringLiteral("fax"), QStringLiteral("home fax"), QStringLiteral("work fax"),
          QStringLiteral("business fax"), QStringLiteral("other fax"),
          QStringLiteral("fax number")},
         QStringLiteral("fax")},
        {{QStringLiteral("pager"), QStringLiteral("pager number")}, QStringLiteral("pager")},
    };
    for (const auto& [words, kind] : kinds) {
        if (words.contains(word))
            return kind;
    }
    if (word == u"main" || word == u"other" || word == u"voice" || word == u"pref" || word == u"*")
        return {};
    return word;
}

bool isKnownKind(const QString& kind)
{
    return kind == u"home" || kind == u"work" || kind == u"cell" || kind == u"fax" ||
           kind == u"pager";
}

} // namespace ContactName
