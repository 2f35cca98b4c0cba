#include "Contact.h"

#include <QRegularExpression>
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
    QString written = cleaned(label);
    // The primary number of one export: "* Mobile".
    if (written.startsWith(u"* "))
        written = written.mid(2);
    // Labels of one address book's own: "_$!<Mobile>!$_", "_$!<HomeFAX>!$_".
    const bool marker = written.startsWith(u"_$!<") && written.endsWith(u">!$_");
    if (marker)
        written = written.mid(4, written.size() - 8);
    written = written.simplified();
    // "Home Phone 2", "Business Phone", "Pager Number": the words that say
    // nothing about the number are left out when it is looked up.
    QString word = written.toLower();
    static const QRegularExpression trailing(QStringLiteral("( (phone|number))?( [0-9]+)?$"));
    word.remove(trailing);
    static const QList<std::pair<QStringList, QString>> kinds = {
        {{QStringLiteral("cell"), QStringLiteral("mobile"), QStringLiteral("cellular"),
          QStringLiteral("iphone"), QStringLiteral("mobile phone"), QStringLiteral("cell phone")},
         QStringLiteral("cell")},
        {{QStringLiteral("home"), QStringLiteral("private")}, QStringLiteral("home")},
        {{QStringLiteral("work"), QStringLiteral("business"), QStringLiteral("office"),
          QStringLiteral("company main"), QStringLiteral("company")},
         QStringLiteral("work")},
        {{QStringLiteral("pager")}, QStringLiteral("pager")},
    };
    for (const auto& [words, kind] : kinds) {
        if (words.contains(word))
            return kind;
    }
    // Any fax, however it is put: "Home Fax", "HomeFAX", "fax 2".
    if (word.contains(u"fax"))
        return QStringLiteral("fax");
    // Words that are types of a number rather than its label.
    if (word.isEmpty() || word == u"voice" || word == u"pref" || word == u"*")
        return {};
    // The address book's own markers become plain words, capitalised as the
    // known kinds are shown ("Main", "Other"); a person's own label stays as
    // they wrote it ("NYC office").
    if (marker && !written.isEmpty())
        written[0] = written[0].toUpper();
    return written;
}

QString kindText(const QString& kind)
{
    if (!isKnownKind(kind))
        return kind;
    QString shown = kind;
    shown[0] = shown[0].toUpper();
    return shown;
}

// How much a kind tells of a number, for keeping one of two that are the
// same number: a known kind, then a person's own label, then a fax, then a
// word that says little, then none.
int kindWeight(const QString& kind)
{
    if (kind.isEmpty())
        return 0;
    const QString word = kind.toLower();
    if (word == u"main" || word == u"other" || word == u"primary" || word == u"general")
        return 1;
    if (word == u"fax")
        return 2;
    return isKnownKind(kind) ? 4 : 3;
}

bool isKnownKind(const QString& kind)
{
    return kind == u"home" || kind == u"work" || kind == u"cell" || kind == u"fax" ||
           kind == u"pager";
}

} // namespace ContactName
