/*
 * Exposes PhoneNumberRules through C-named entry points that the program looks up by symbol. Each
 * one runs its conversion inside guarded(), which turns an exception into a text, and hands
 * results back through pointers the caller owns. In the two number conversions a refusal that is
 * not empty means that there is no number. None of the pointers is checked for null.
 */
#include "DialingRulesModule.h"
#include "PhoneNumberRules.h"

#include <exception>

namespace {

// Runs conversion, which hands back what the program is told; nothing may
// unwind into the program, which was built without knowing what
// libphonenumber throws.
template <typename Conversion> void guarded(Conversion conversion, QString* refusal)
{
    // The refusal is written only when something was thrown; a conversion that fails in the
    // ordinary way sets it itself, inside the lambda.
    try {
        conversion();
    } catch (const std::exception& e) {
        *refusal = QStringLiteral("The dialing rules failed: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        *refusal = QStringLiteral("The dialing rules failed.");
    }
}

} // namespace

extern "C" Q_DECL_EXPORT void tarnivel_dialingrules_to_dialable_3(const DialingRules* rules,
                                                                  const QString* input,
                                                                  QString* number, QString* doubt,
                                                                  QString* refusal)
{
    // The entry point has the type that the program calls it by.
    [[maybe_unused]] const DialingRulesModule::DialableEntry checked =
        &tarnivel_dialingrules_to_dialable_3;
    *number = QString();
    *doubt = QString();
    *refusal = QString();
    guarded(
        [&] {
            const Result<DialableNumber> result = PhoneNumberRules::toDialable(*rules, *input);
            if (result) {
                *number = result.value().number;
                *doubt = result.value().doubt;
            } else {
                *refusal = result.error().message;
            }
        },
        refusal);
    // An exception can come after number was already assigned, for instance while doubt is copied.
    // Clearing both here keeps a refusal from arriving together with half a result.
    if (!refusal->isEmpty()) {
        *number = QString();
        *doubt = QString();
    }
}

extern "C" Q_DECL_EXPORT void tarnivel_dialingrules_to_international_2(const DialingRules* rules,
                                                                       const QString* input,
                                                                       QString* number,
                                                                       QString* refusal)
{
    [[maybe_unused]] const DialingRulesModule::Entry checked =
        &tarnivel_dialingrules_to_international_2;
    *number = QString();
    *refusal = QString();
    guarded(
        [&] {
            const Result<QString> result = PhoneNumberRules::toInternational(*rules, *input);
            if (result)
                *number = result.value();
            else
                *refusal = result.error().message;
        },
        refusal);
    if (!refusal->isEmpty())
        *number = QString();
}

extern "C" Q_DECL_EXPORT void tarnivel_dialingrules_regions_1(QStringList* regions)
{
    [[maybe_unused]] const DialingRulesModule::RegionsEntry checked =
        &tarnivel_dialingrules_regions_1;
    // This entry point has no refusal parameter, so the text stays local and serves only as a sign
    // of failure; the caller sees an empty list.
    QString failed;
    guarded([&] { *regions = PhoneNumberRules::regions(); }, &failed);
    if (!failed.isEmpty())
        regions->clear();
}
