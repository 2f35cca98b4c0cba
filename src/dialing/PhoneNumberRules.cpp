#include "PhoneNumberRules.h"

#include "platform/NumberCharacters.h"

#include <QRegularExpression>
#include <QStringList>

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <phonenumbers/shortnumberinfo.h>

#include <algorithm>
#include <set>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;
using i18n::phonenumbers::ShortNumberInfo;

namespace {

// An extension is at most this many digits.
constexpr int MaxExtensionDigits = 20;
// What follows the number to be dialed after it (pauses, digits, tones) is at
// most this many characters.
constexpr int MaxDialStringLength = 40;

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

// The input quoted, then why it is refused.
Failure refused(const QString& input, const QString& why)
{
    return {quoted(input) + u' ' + why};
}

Failure notANumber(const QString& input)
{
    return refused(input, QStringLiteral("is not a telephone number."));
}

Failure tooShort(const QString& input)
{
    return refused(input, QStringLiteral("is too short for a telephone number."));
}

Failure tooLong(const QString& input)
{
    return refused(input, QStringLiteral("is too long for a telephone number of its country."));
}

bool visualSeparator(QChar c)
{
    return c == u'-' || c == u'.' || c == u'(' || c == u')' || c == u' ';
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
        else if (!visualSeparator(c))
            return {};
    }
    return digits.size() <= MaxExtensionDigits ? digits : QString();
}

// Digits, pauses, * and # as the modem dials them: digits of every script as
// ASCII digits, visual separators dropped. Null when it holds anything else
// or nothing.
QString dialString(const QString& text)
{
    QString dial;
    for (QChar c : text) {
        if (c.isDigit())
            dial += QChar(u'0' + c.digitValue());
        else if (c == u',' || c == u'*' || c == u'#')
            dial += c;
        else if (!visualSeparator(c))
            return {};
    }
    return dial;
}

QString decoded(const QString& part)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
}

// Whether code, a number that starts with * or # (separators dropped), is a
// service code that the exchanges of the region with homeCode take from a
// landline. The North American plan's exchanges take vertical service codes,
// a star and two digits (*86, *67); the others' are written in the form of
// *43#, #43# and *#43#, a number between stars where one goes with it
// (*21*0301234567#). libphonenumber knows none of them.
bool serviceCode(const QString& code, int homeCode)
{
    static const QRegularExpression northAmerican(QStringLiteral("^\\*[0-9]{2}$"));
    static const QRegularExpression elsewhere(
        QStringLiteral("^(?:\\*|#|\\*#|##)[0-9]{2,3}(?:\\*[0-9]{1,20})?#$"));
    return (homeCode == 1 ? northAmerican : elsewhere).match(code).hasMatch();
}

// Whether parsed has the shape of its country's numbers: one of the formats
// of its country's data takes it. A number that none takes is left as its
// bare digits by the formatter ("0301234567" in the North American plan,
// whose area codes start with 2 to 9); one that a format takes but no range
// holds is only unknown to the data ("(555) 555-5555").
bool shapedAsItsCountrysNumbers(const PhoneNumberUtil& util, const PhoneNumber& parsed)
{
    std::string significant;
    util.GetNationalSignificantNumber(parsed, &significant);
    std::string national;
    util.Format(parsed, PhoneNumberUtil::NATIONAL, &national);
    return national != significant;
}

} // namespace

Result<DialableNumber> PhoneNumberRules::toDialable(const DialingRules& rules, const QString& input)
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
    const QString settingsFile =
        rules.settingsFile.isEmpty() ? QStringLiteral("TARNIVEL.INI") : rules.settingsFile;
    if (homeCode == 0) {
        if (homeRegion.isEmpty())
            return refused(QStringLiteral("Tarnivel does not know your home region. Choose it in "
                                          "Dialing Rules in Tarnivel's window menu (Alt+Space), "
                                          "or add a line such as "
                                          "HomeRegion=US (your country's code) under [Tarnivel] "
                                          "in the settings file ") +
                           settingsFile + u'.');
        return refused(QStringLiteral("HomeRegion=") + homeRegion +
                       QStringLiteral(" in the settings file ") + settingsFile +
                       QStringLiteral(" is not a region code such as US or DE."));
    }
    for (QChar c : outsideLine) {
        if (!dialable(c))
            return refused(QStringLiteral("OutsideLine=") + outsideLine +
                           QStringLiteral(" in the settings file ") + settingsFile +
                           QStringLiteral(" holds characters that a modem cannot dial."));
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

    // What follows the first pause is dialed after the number as it is
    // written: the pauses, digits, * and # that answer an exchange's prompts
    // ("+1 646 555 0100,,123456#").
    QString afterwards;
    if (const qsizetype pause = number.indexOf(u','); pause >= 0) {
        afterwards = dialString(number.mid(pause));
        if (afterwards.isNull())
            return notANumber(text);
        if (afterwards.size() > MaxDialStringLength)
            return refused(text, QStringLiteral("has more after its number than a modem dials "
                                                "(%1 characters).")
                                     .arg(MaxDialStringLength));
        number.truncate(pause);
    }
    auto result = [&](const QString& dial, const QString& doubt = {}) -> Result<DialableNumber> {
        QString all = dial;
        if (!extension.isEmpty())
            all += u',' + extension;
        all += afterwards;
        // Nothing leaves here that the modem and the hand-over could not
        // carry byte for byte.
        if (std::none_of(all.begin(), all.end(), [](QChar c) { return c.isDigit(); }) ||
            !std::all_of(all.begin(), all.end(),
                         [](QChar c) { return NumberCharacterDialed(c.unicode()); }))
            return notANumber(text);
        return DialableNumber{outsideLine + all, doubt};
    };

    // A star code of the home region's exchange, dialed as written.
    if (const QString code = dialString(number.trimmed());
        code.startsWith(u'*') || code.startsWith(u'#')) {
        if (!serviceCode(code, homeCode))
            return refused(text, QStringLiteral("is no service code that can be dialed in %1.")
                                     .arg(QString::fromStdString(region)));
        return result(code);
    }

    PhoneNumber parsed;
    switch (util.ParseAndKeepRawInput(number.toStdString(), region, &parsed)) {
    case PhoneNumberUtil::NO_PARSING_ERROR:
        break;
    case PhoneNumberUtil::INVALID_COUNTRY_CODE_ERROR:
        return refused(text, QStringLiteral("has no such country code."));
    case PhoneNumberUtil::TOO_SHORT_AFTER_IDD:
    case PhoneNumberUtil::TOO_SHORT_NSN:
        return tooShort(text);
    case PhoneNumberUtil::TOO_LONG_NSN:
        return tooLong(text);
    default:
        return notANumber(text);
    }
    if (!extensionGiven && parsed.has_extension()) {
        // The number's own digits come out of the formatter in ASCII; an
        // extension is handed back as written.
        extension = extensionDigits(QString::fromStdString(parsed.extension()));
        if (extension.isEmpty())
            return notANumber(text);
    }
    parsed.clear_extension();

    // Emergency and service numbers (911, 112, 999) are dialed as they are,
    // and only where they belong: those of the home region written without
    // a country code. Abroad they reach nothing.
    static const ShortNumberInfo shortNumbers;
    const bool valid = util.IsValidNumber(parsed);
    if (!valid) {
        std::string digits;
        util.GetNationalSignificantNumber(parsed, &digits);
        if (parsed.country_code() == homeCode &&
            parsed.country_code_source() == PhoneNumber::FROM_DEFAULT_COUNTRY &&
            shortNumbers.IsValidShortNumberForRegion(parsed, region)) {
            // A code that only takes text messages answers no call.
            if (shortNumbers.IsSmsServiceForRegion(parsed, region))
                return refused(text, QStringLiteral("is a text-message service, which cannot be "
                                                    "called."));
            return result(QString::fromStdString(digits));
        }
        if (parsed.country_code() != homeCode && shortNumbers.IsValidShortNumber(parsed))
            return refused(text, QStringLiteral("can be dialed only inside its own country."));
    }

    QString doubt;
    std::string formatted;
    switch (util.IsPossibleNumberWithReason(parsed)) {
    case PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY:
        // Too short to carry its area code: dialed as it is, and only at home.
        if (parsed.country_code() != homeCode)
            return refused(text, QStringLiteral("can be dialed only inside its own area."));
        util.Format(parsed, PhoneNumberUtil::NATIONAL, &formatted);
        break;
    case PhoneNumberUtil::IS_POSSIBLE:
        if (!valid) {
            // Of the right length, but no range of the data holds it.
            if (!shapedAsItsCountrysNumbers(util, parsed))
                return refused(text, QStringLiteral("is not a valid number in its country (no "
                                                    "such area code, or a wrong length for it)."));
            doubt = quoted(text) + QStringLiteral(" is in an area code or number range that the "
                                                  "dialing rules do not know.");
        } else if (parsed.country_code() != homeCode && !util.CanBeInternationallyDialled(parsed)) {
            return refused(text, QStringLiteral("cannot be dialed from outside its own country."));
        }
        // The national form at home (inside the North American plan with the
        // trunk 1, which a long-distance call there needs), the international
        // prefix of the home region and the country code abroad.
        util.FormatOutOfCountryCallingNumber(parsed, region, &formatted);
        break;
    case PhoneNumberUtil::INVALID_COUNTRY_CODE:
        return refused(text, QStringLiteral("has no such country code."));
    case PhoneNumberUtil::TOO_SHORT:
        return tooShort(text);
    case PhoneNumberUtil::TOO_LONG:
        return tooLong(text);
    case PhoneNumberUtil::INVALID_LENGTH:
    default:
        return refused(text, QStringLiteral("has too few or too many digits for its country."));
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
    return result(dial.simplified(), doubt);
}

Result<QString> PhoneNumberRules::toInternational(const DialingRules& rules,
                                                  const QString& heldNumber)
{
    QString number = heldNumber.trimmed();
    if (number.size() > DialingRules::MaxInputLength)
        return notANumber(number.left(DialingRules::MaxInputLength));
    // A link's global number ("tel:+1-212-555-0100"); an extension would be
    // left out, and the phone would reach another line.
    if (number.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive)) {
        QString body = number.mid(4);
        if (body.startsWith(QStringLiteral("//")))
            body = body.mid(2);
        const QStringList parts = body.split(u';');
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (decoded(parts.at(i).section(u'=', 0, 0)).trimmed().toLower() == u"ext")
                return refused(quoted(heldNumber) +
                               QStringLiteral(" has an extension, which a phone cannot dial."));
        }
        number = decoded(parts.first()).trimmed();
        if (!number.startsWith(u'+'))
            return notANumber(heldNumber);
    }
    // Written in international form, a number needs no home region.
    const bool global = number.startsWith(u'+');
    if (number.size() <= (global ? 1 : 0) ||
        !std::all_of(number.begin() + (global ? 1 : 0), number.end(), dialable))
        return notANumber(heldNumber.left(DialingRules::MaxInputLength));
    // The outside line belongs to the desk's exchange, not to the phone.
    const QString outsideLine = rules.outsideLine.trimmed();
    if (!outsideLine.isEmpty() && number.startsWith(outsideLine))
        number = number.mid(outsideLine.size()).trimmed();
    if (number.contains(u','))
        return refused(quoted(heldNumber) +
                       QStringLiteral(" holds a pause (,), which a phone cannot wait for."));

    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    std::string region = rules.homeRegion.trimmed().toUpper().toStdString();
    if (util.GetCountryCodeForRegion(region) == 0 && global)
        region = "ZZ"; // the unknown region: only a number with its country code parses
    PhoneNumber parsed;
    if ((util.GetCountryCodeForRegion(region) == 0 && !global) ||
        util.Parse(number.toStdString(), region, &parsed) != PhoneNumberUtil::NO_PARSING_ERROR ||
        parsed.has_extension() || !util.IsValidNumber(parsed))
        return notANumber(heldNumber);
    std::string formatted;
    util.Format(parsed, PhoneNumberUtil::E164, &formatted);
    return QString::fromStdString(formatted);
}

QStringList PhoneNumberRules::regions()
{
    std::set<std::string> supported;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&supported);
    QStringList codes;
    codes.reserve(qsizetype(supported.size()));
    for (const std::string& code : supported)
        codes << QString::fromStdString(code);
    return codes;
}
