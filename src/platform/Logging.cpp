/*
 * Turns raw phone and modem bytes into text fit for a log line, and defines the log categories,
 * whose debug messages stay off until a rule enables them. Both filters first look for markers of
 * personal data and return a fixed note on a match; otherwise the bytes go through printable().
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcPhoneBus, "tarnivel.phone.bus", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPhoneDialogue, "tarnivel.phone.dialogue", QtInfoMsg)
Q_LOGGING_CATEGORY(lcModem, "tarnivel.modem", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDial, "tarnivel.dial", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHandOver, "tarnivel.handover", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "tarnivel.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBooks, "tarnivel.books", QtInfoMsg)

namespace Logging {

// The limit counts input bytes, so escapes can make the result longer. A backslash is escaped too,
// as \x5C, so a literal one can't pass for an escape.
QByteArray printable(const QByteArray& bytes, int limit)
{
    QByteArray shown;
    const qsizetype end = std::min<qsizetype>(bytes.size(), limit);
    for (qsizetype i = 0; i < end; ++i) {
        // Unsigned, so that 0xE9 gives \xE9 and not a negative number.
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\')
            shown += char(c);
        else
            shown += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
    }
    if (bytes.size() > end)
        shown += "...(" + QByteArray::number(bytes.size()) + " bytes)";
    return shown;
}

QByteArray modemBytes(const QByteArray& bytes)
{
    // One tag anywhere withholds the whole chunk, since it may hold several lines.
    const QByteArray upper = bytes.toUpper();
    if (upper.contains("NMBR") || upper.contains("NAME") || upper.contains("+CLIP") ||
        upper.contains("MESG"))
        return "(a caller's id, " + QByteArray::number(bytes.size()) + " bytes, left out)";
    return printable(bytes);
}

QByteArray phoneLine(const QByteArray& line)
{
    // Caller id, a waiting call, the phone's own number, the list of calls
    // and a phonebook entry carry other people's numbers and names.
    static constexpr const char* Private[] = {"+CLIP", "+CCWA", "+CNUM", "+CLCC", "+CPBR",
                                              "+CPBF", "+BINP", "+COLP", "+CSCA", "+CMGR"};
    const QByteArray trimmed = line.trimmed().toUpper();
    for (const char* prefix : Private) {
        if (trimmed.startsWith(prefix))
            return QByteArray(prefix) + ": (left out)";
    }
    // Untrimmed, so a line end shows as \x0D\x0A.
    return printable(line);
}

} // namespace Logging
