#include "PhoneNumberRules.h"

#include "platform/NumberCharacters.h"

#include <QStringList>

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// An extension is at most this many digits.
constexpr int MaxExtensionDigits = 20;

bool dialable(QChar c)
{
    return NumberCharacterHeld(c.unicode());
}

// The input as a message quotes it: shortened, so that a page cannot fill the
// screen with it.
QString quoted(const QString& input)
{
    QString text = input;
    if (text.size() > 40)
        text = text.left(37) + QStringLiteral("...");
    return u'"' + text + u'"';
}

Failure refused(const QString& why)
{
    return {why};
}

Failure notANumber(const QString& input)
{
    return refused(quoted(input) + QStringLiteral(" is not a telephone number."));
}

// The digits of an extension as the modem dials them, its visual separators
// dropped; empty when it holds anything else. Digits of every script count,
// each as its ASCII digit, so that what is shown is what is sent.
QString extensionDigits(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c.isDigit())
            digits += QChar(u'0' + c.digitValue());
        else if (c != u'-' && c != u'.' && c != u'(' && c != u')' && c != u' ')
            return {};
    }
    return digits.size() <= MaxExtensionDigits ? digits : QString();
}

QString decoded(const QString& part)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
}

} // namespace

Result<QString> PhoneNumberRules::toDialable(const DialingRules& rules, const QString& input)
{
    const QString& homeRegion = rules.homeRegion;
    const QString& outsideLine = rules.outsideLine;
    const QString text = input.trimmed();
    if (text.isEmpty())
        return refused(QStringLiteral("No telephone number was given."));
    if (text.size() > DialingRules::MaxInputLength)
        return refused(QStringLiteral("That is too long to be a telephone number."));
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return notANumber(text.simplified());
    }

    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    const std::string region = homeRegion.trimmed().toUpper().toStdString();
    const int homeCode = util.GetCountryCodeForRegion(region);
    if (homeCode == 0) {
        if (homeRegion.isEmpty())
            return refused(QStringLiteral("Tarnivel does not know your home region. Set it in the "
                                          "settings file TARNIVEL.INI, for example "
                                          "HomeRegion=US."));
        return refused(QStringLiteral("HomeRegion=") + homeRegion +
                       QStringLiteral(" in the settings file TARNIVEL.INI is not a region code "
                                      "such as US or DE."));
    }
    for (QChar c : outsideLine) {
        if (!dialable(c))
            return refused(QStringLiteral("OutsideLine=") + outsideLine +
                           QStringLiteral(" in the settings file TARNIVEL.INI holds characters "
                                          "that a modem cannot dial."));
    }

    // A tel: URI: the number, then parameters separated by ";", each of them
    // percent-encoded on its own. A local number's digits follow those of a
    // global phone-context; a domain name as the context means the number is
    // dialed as the home region dials it.
    QString number = text;
    QString extension;
    bool extensionGiven = false;
    if (text.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive)) {
        QString body = text.mid(4);
        // Pages write "tel://" too.
        if (body.startsWith(QStringLiteral("//")))
            body = body.mid(2);
        const QStringList parts = body.split(u';');
        number = decoded(parts.first());
        QString context;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString name = decoded(parts.at(i).section(u'=', 0, 0)).trimmed().toLower();
            const QString value = decoded(parts.at(i).section(u'=', 1));
            if (name == u"ext") {
                extension = extensionDigits(value);
                extensionGiven = true;
                if (extension.isEmpty())
                    return notANumber(text);
            } else if (name == u"phone-context") {
                context = value;
            }
        }
        if (!number.startsWith(u'+') && context.startsWith(u'+'))
            number = context + number;
    }

    PhoneNumber parsed;
    if (util.Parse(number.toStdString(), region, &parsed) != PhoneNumberUtil::NO_PARSING_ERROR)
        return notANumber(text);
    const PhoneNumberUtil::ValidationResult possible = util.IsPossibleNumberWithReason(parsed);
    if (possible != PhoneNumberUtil::IS_POSSIBLE &&
        possible != PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY)
        return notANumber(text);
    if (!extensionGiven && parsed.has_extension()) {
        // The number's own digits come out of the formatter in ASCII; an
        // extension is handed back as written.
        extension = extensionDigits(QString::fromStdString(parsed.extension()));
        if (extension.isEmpty())
            return notANumber(text);
    }
    parsed.clear_extension();

    std::string formatted;
    if (possible == PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY) {
        // Too short to carry its area code: dialed as it is, and only at home.
        if (parsed.country_code() != homeCode)
            return refused(quoted(text) +
                           QStringLiteral(" can be dialed only inside its own area."));
        util.Format(parsed, PhoneNumberUtil::NATIONAL, &formatted);
    } else {
        // The national form at home (inside the North American plan with the
        // trunk 1, which a long-distance call there needs), the international
        // prefix of the home region and the country code abroad.
        util.FormatOutOfCountryCallingNumber(parsed, region, &formatted);
    }

    QString dial;
    for (QChar c : QString::fromStdString(formatted)) {
        if (c == u'~')
            dial += u','; // wait for a second dial tone: a pause does the same
        else if (dialable(c))
            dial += c;
        else if (c.isSpace() || c == u'/')
            dial += u' ';
    }
    dial = dial.simplified();
    if (std::none_of(dial.begin(), dial.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return notANumber(text);
    if (!extension.isEmpty())
        dial += u',' + extension;
    // Nothing leaves here that the modem, the hand-over and the directory
    // file could not carry byte for byte.
    if (!std::all_of(dial.begin(), dial.end(), dialable))
        return notANumber(text);
    return QString(outsideLine + dial);
}

Result<QString> PhoneNumberRules::toInternational(const DialingRules& rules,
                                                  const QString& heldNumber)
{
    QString number = heldNumber.trimmed();
    if (number.isEmpty() || number.size() > DialingRules::MaxInputLength ||
        !std::all_of(number.begin(), number.end(), dialable))
        return notANumber(number.left(DialingRules::MaxInputLength));
    // The outside line belongs to the desk's exchange, not to the phone.
    const QString outsideLine = rules.outsideLine.trimmed();
    if (!outsideLine.isEmpty() && number.startsWith(outsideLine))
        number = number.mid(outsideLine.size()).trimmed();
    if (number.contains(u','))
        return refused(quoted(heldNumber) +
                       QStringLiteral(" holds a pause (,), which a phone cannot wait for."));

    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    const std::string region = rules.homeRegion.trimmed().toUpper().toStdString();
    PhoneNumber parsed;
    if (util.GetCountryCodeForRegion(region) == 0 ||
        util.Parse(number.toStdString(), region, &parsed) != PhoneNumberUtil::NO_PARSING_ERROR ||
        parsed.has_extension() || !util.IsValidNumber(parsed))
        return notANumber(heldNumber);
    std::string formatted;
    util.Format(parsed, PhoneNumberUtil::E164, &formatted);
    return QString::fromStdString(formatted);
}
