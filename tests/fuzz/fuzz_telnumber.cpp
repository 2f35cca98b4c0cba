// libFuzzer target: any text as a number handed over by another program, and
// any line as a hand-over request. A number is either refused with a reason or
// turned into one the hand-over carries; a request either gives
// nothing or a number that a request built from it gives back.

#include "dialing/LinkedDialingRules.h"
#include "platform/HandOver.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString input = QString::fromUtf8(bytes);
    const LinkedDialingRules engine;
    for (const char* region : {"US", "DE", "GB", "JP"}) {
        DialingRules rules;
        rules.homeRegion = QString::fromLatin1(region);
        rules.outsideLine = QStringLiteral("9,");
        const Result<DialableNumber> result = engine.toDialable(rules, input);
        if (result ? result.value().number.isEmpty() : result.error().message.isEmpty())
            std::abort();
        if (result && !HandOver::isDialableNumber(result.value().number))
            std::abort();
    }
    const QString number = HandOver::numberOfRequest(bytes);
    if (!number.isEmpty() &&
        HandOver::numberOfRequest(HandOver::request(number).chopped(1)) != number)
        std::abort();
    return 0;
}
