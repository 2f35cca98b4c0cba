#include "DialingRulesModule.h"
#include "PhoneNumberRules.h"

#include <exception>

namespace {

template <typename Conversion>
void convert(Conversion conversion, const QString* homeRegion, const QString* outsideLine,
             const QString* input, QString* number, QString* refusal)
{
    // Nothing may unwind into the program, which was built without knowing
    // what libphonenumber throws.
    try {
        const Result<QString> result = conversion(DialingRules{*homeRegion, *outsideLine}, *input);
        *number = result ? result.value() : QString();
        *refusal = result ? QString() : result.error().message;
    } catch (const std::exception& e) {
        *number = QString();
        *refusal = QStringLiteral("The dialing rules failed: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        *number = QString();
        *refusal = QStringLiteral("The dialing rules failed.");
    }
}

} // namespace

extern "C" Q_DECL_EXPORT void tarnivel_dialingrules_to_dialable_1(const QString* homeRegion,
                                                                  const QString* outsideLine,
                                                                  const QString* input,
                                                                  QString* number, QString* refusal)
{
    // The entry point has the type that the program calls it by.
    [[maybe_unused]] const DialingRulesModule::Entry checked = &tarnivel_dialingrules_to_dialable_1;
    convert(&PhoneNumberRules::toDialable, homeRegion, outsideLine, input, number, refusal);
}

extern "C" Q_DECL_EXPORT void
tarnivel_dialingrules_to_international_1(const QString* homeRegion, const QString* outsideLine,
                                         const QString* input, QString* number, QString* refusal)
{
    [[maybe_unused]] const DialingRulesModule::Entry checked =
        &tarnivel_dialingrules_to_international_1;
    convert(&PhoneNumberRules::toInternational, homeRegion, outsideLine, input, number, refusal);
}
