/*
 * Turns the records of a call log into a read-only table of time, name, number, line and outcome.
 * reload() copies the log into m_calls and works out m_names beside it, one name per row, and
 * data() answers from these copies. Removing or clearing calls changes the log first and the rows
 * only once that succeeded, so a failure leaves the table as it was. The free functions in between
 * split the logged line and sort what a modem or phone said, so that a cell's short text and its
 * longer tip come from the same record.
 */
#include "RecentCalls.h"

#include "platform/PlainText.h"

#include <QLocale>

// Reads the log at once, so a view finds its rows as soon as it is attached. Calls logged later
// show only after another reload().
RecentCalls::RecentCalls(const CallLog& log, QObject* parent)
    : QAbstractTableModel(parent), m_log(log)
{
    reload();
}

// The names are worked out inside the reset: a view asks for cells again as soon as
// endResetModel() is signalled, and m_names must match m_calls by then.
void RecentCalls::reload()
{
    beginResetModel();
    m_calls = m_log.read();
    nameRows();
    endResetModel();
}

// A row outside the table is answered with the log's own error and changes nothing.
Result<void> RecentCalls::removeCall(int row)
{
    if (row < 0 || row >= m_calls.size())
        return m_log.unableToChange();
    if (Result<void> removed = m_log.remove(m_calls[row]); !removed)
        return removed;
    beginRemoveRows({}, row, row);
    m_calls.removeAt(row);
    // Worked out again for all rows, not just shortened by one: a newer redial may have taken its
    // name from the call that is gone.
    nameRows();
    endRemoveRows();
    return {};
}

Result<void> RecentCalls::clearCalls()
{
    if (Result<void> cleared = m_log.clear(); !cleared)
        return cleared;
    beginResetModel();
    m_calls.clear();
    m_names.clear();
    endResetModel();
    return {};
}

QString RecentCalls::timeText(const CallRecord& call)
{
    // The record's time is shown in local time and in the format of the system's locale, not of a
    // default locale set in the program.
    return QLocale::system().toString(call.time.toLocalTime(), QLocale::ShortFormat);
}

// Names a call from its own record alone. A nameless redial or directory call gives an empty text;
// for the redial, the overload that takes a row looks further.
QString RecentCalls::nameText(const CallRecord& call)
{
    if (!call.name.isEmpty())
        return call.name;
    switch (call.source) {
    case CallRecord::Source::ManualDial:
        return QStringLiteral("(Manual Dial)");
    case CallRecord::Source::Link:
        return QStringLiteral("(from a link)");
    case CallRecord::Source::Redial:
    case CallRecord::Source::Directory:
        break;
    }
    return {};
}

// Done once per change of the rows and kept, since a nameless redial may have to search all older
// rows, too much to repeat for each cell drawn.
void RecentCalls::nameRows()
{
    m_names.clear();
    m_names.reserve(m_calls.size());
    for (int row = 0; row < m_calls.size(); ++row)
        m_names.append(nameText(row));
}

// Relies on the newest call being in row 0, so that older calls follow further down. With a
// nameless redial of 5550100 in rows 0 and 1 and a manual dial of it in row 2, both redials read
// "(Manual Dial)": row 1 is passed over as a redial itself. Where no such call is left, the text
// is "(Redial)".
QString RecentCalls::nameText(int row) const
{
    if (row < 0 || row >= m_calls.size())
        return {};
    const CallRecord& call = m_calls[row];
    if (!call.name.isEmpty() || call.source != CallRecord::Source::Redial)
        return nameText(call);
    // A redial is logged under the name it was given, none for a number
    // typed or handed over: what that call was is told by the older call
    // it dialed again. A call with a name is not it, since its redial
    // would carry the name.
    for (int older = row + 1; older < m_calls.size(); ++older) {
        const CallRecord& before = m_calls[older];
        if (before.number == call.number && before.name.isEmpty() &&
            before.source != CallRecord::Source::Redial)
            return nameText(before);
    }
    return QStringLiteral("(Redial)");
}

namespace {

constexpr QLatin1StringView PhonePrefix("bluetooth:");

struct LineParts
{
    QString port;   // "COM1"
    QString device; // "/dev/ttyUSB0", or the phone's address
    bool phone = false;
};

// The log's line field: the port, a blank, and the device the port stood for.
LineParts lineParts(const QString& line)
{
    LineParts parts;
    const QString text = line.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    parts.port = blank < 0 ? text : text.left(blank);
    parts.device = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    if (parts.device.startsWith(PhonePrefix, Qt::CaseInsensitive)) {
        parts.phone = true;
        parts.device = parts.device.mid(PhonePrefix.size()).trimmed();
    }
    return parts;
}

// What the line said of a call that did not go through, whichever line it
// was: a modem's final word, or a phone's sentence for the same answer.
enum class Said
{
    Nothing,
    Busy,
    NoAnswer,
    NoCarrier,
    NoDialTone,
    Refused,
    Other,
};

// The modem's final words, as the modem line keeps them.
Said modemWord(const QString& detail)
{
    static const QList<std::pair<QLatin1StringView, Said>> words = {
        {QLatin1StringView("BUSY"), Said::Busy},
        {QLatin1StringView("NO ANSWER"), Said::NoAnswer},
        {QLatin1StringView("NO CARRIER"), Said::NoCarrier},
        {QLatin1StringView("NO DIALTONE"), Said::NoDialTone},
        {QLatin1StringView("ERROR"), Said::Refused},
    };
    for (const auto& [word, said] : words) {
        if (detail.compare(word, Qt::CaseInsensitive) == 0)
            return said;
    }
    return Said::Nothing;
}

// Other means that something was said which has no short label; saidText() gives an empty text for
// it, as for Nothing, and the caller falls back on the outcome.
Said saidOf(const QString& detail)
{
    if (detail.isEmpty())
        return Said::Nothing;
    if (const Said word = modemWord(detail); word != Said::Nothing)
        return word;
    // The phone's sentences for the same answers (the hands-free dialogue's
    // and the telephony service's).
    if (detail == u"The number is busy.")
        return Said::Busy;
    if (detail == u"Nobody answered the call.")
        return Said::NoAnswer;
    // Tested before the refusal, so a sentence that holds both counts as no carrier.
    if (detail.startsWith(u"The phone ") && detail.contains(u"(NO CARRIER)"))
        return Said::NoCarrier;
    if (detail.startsWith(u"The phone ") && detail.contains(u" refused the call"))
        return Said::Refused;
    return Said::Other;
}

QString saidText(Said said)
{
    switch (said) {
    case Said::Busy:
        return QStringLiteral("Busy");
    case Said::NoAnswer:
        return QStringLiteral("No answer");
    case Said::NoCarrier:
        return QStringLiteral("No carrier");
    case Said::NoDialTone:
        return QStringLiteral("No dial tone");
    case Said::Refused:
        return QStringLiteral("Refused");
    case Said::Nothing:
    case Said::Other:
        break;
    }
    return {};
}

QString saidSentence(Said said)
{
    switch (said) {
    case Said::Busy:
        return QStringLiteral("The number is busy.");
    case Said::NoAnswer:
        return QStringLiteral("Nobody answered the call.");
    case Said::NoCarrier:
        return QStringLiteral("The call could not be placed (no carrier).");
    case Said::NoDialTone:
        return QStringLiteral("There was no dial tone.");
    case Said::Refused:
        return QStringLiteral("The line refused the call.");
    case Said::Nothing:
    case Said::Other:
        break;
    }
    return {};
}

} // namespace

QString RecentCalls::lineText(const CallRecord& call)
{
    const LineParts parts = lineParts(call.line);
    if (parts.phone)
        return parts.device.isEmpty()
                   ? parts.port + QStringLiteral(" (phone)")
                   : QStringLiteral("%1 (phone %2)").arg(parts.port, parts.device);
    if (!parts.device.isEmpty())
        return parts.port + QStringLiteral(" (modem)");
    return parts.port;
}

QString RecentCalls::lineDetail(const CallRecord& call)
{
    const LineParts parts = lineParts(call.line);
    if (parts.phone)
        return parts.device.isEmpty()
                   ? QStringLiteral("%1: a phone, through Bluetooth").arg(parts.port)
                   : QStringLiteral("%1: the phone %2, through Bluetooth")
                         .arg(parts.port, parts.device);
    if (!parts.device.isEmpty())
        return QStringLiteral("%1: the modem on %2").arg(parts.port, parts.device);
    return parts.port;
}

// An aborted call with the detail "BUSY" reads "Busy"; with no detail, or one not recognized, it
// reads "Aborted". The detail of a dialed call is not looked at.
QString RecentCalls::outcomeText(const CallRecord& call)
{
    switch (call.outcome) {
    case CallRecord::Outcome::Dialed:
        return QStringLiteral("Dialed");
    case CallRecord::Outcome::Aborted:
    case CallRecord::Outcome::Failed:
        // What the line said tells more than the abort that followed it.
        if (QString said = saidText(saidOf(call.detail)); !said.isEmpty())
            return said;
        return call.outcome == CallRecord::Outcome::Aborted ? QStringLiteral("Aborted")
                                                            : QStringLiteral("Failed");
    case CallRecord::Outcome::NotOpened:
        return QStringLiteral("Line not available");
    case CallRecord::Outcome::Ended:
        return QStringLiteral("Program ended");
    }
    return {};
}

// A failed call with the detail "BUSY" gives "The number is busy. (Modem: BUSY)".
QString RecentCalls::outcomeDetail(const CallRecord& call)
{
    // Only the modem's words are looked up here, not the phone's sentences as saidOf() would,
    // since those are returned whole below, whatever the outcome.
    const Said word = modemWord(call.detail);
    // A phone's own sentence says it all, as the user saw it then.
    if (word == Said::Nothing && !call.detail.isEmpty())
        return call.detail;
    QString sentence;
    switch (call.outcome) {
    case CallRecord::Outcome::Dialed:
        sentence = QStringLiteral("The call was dialed.");
        break;
    case CallRecord::Outcome::Aborted:
    case CallRecord::Outcome::Failed:
        sentence = saidSentence(word);
        if (sentence.isEmpty())
            sentence = call.outcome == CallRecord::Outcome::Aborted
                           ? QStringLiteral("The call was aborted.")
                           : QStringLiteral("The call failed.");
        break;
    case CallRecord::Outcome::NotOpened:
        sentence = QStringLiteral("The line could not be opened.");
        break;
    case CallRecord::Outcome::Ended:
        sentence = QStringLiteral("The program ended during the call.");
        break;
    }
    // A detail that gets this far is one of the modem's words, as any other has been returned
    // above.
    if (!call.detail.isEmpty())
        sentence += QStringLiteral(" (Modem: %1)").arg(call.detail);
    return sentence;
}

// A valid parent is a cell, and the cells of a table have no children: Qt expects 0 rows and
// columns there.
int RecentCalls::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_calls.size());
}

int RecentCalls::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecentCalls::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_calls.size())
        return {};
    const CallRecord& call = m_calls[index.row()];
    // The cells that are short for the whole: the whole in the tip, and for
    // a screen reader, which hears the cell and then its description. Plain
    // text throughout: a phone's reason comes from outside.
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        QString whole;
        if (index.column() == OutcomeColumn)
            whole = outcomeDetail(call);
        else if (index.column() == LineColumn)
            whole = lineDetail(call);
        if (whole.isEmpty())
            return {};
        // Qt may take a tip that looks like markup for rich text, hence plainTip(); the screen
        // reader's description is handed over unchanged.
        return role == Qt::ToolTipRole ? plainTip(whole) : whole;
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TimeColumn:
        return timeText(call);
    case NameColumn:
        // value() gives an empty text for a row without a name entry instead of reading past the
        // end.
        return m_names.value(index.row());
    case NumberColumn:
        return call.number;
    case LineColumn:
        return lineText(call);
    case OutcomeColumn:
        return outcomeText(call);
    default:
        return {};
    }
}

// Rows get no heading, where the base class would number them.
QVariant RecentCalls::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return QStringLiteral("Time");
    case NameColumn:
        return QStringLiteral("Name");
    case NumberColumn:
        return QStringLiteral("Number");
    case LineColumn:
        return QStringLiteral("Line");
    case OutcomeColumn:
        return QStringLiteral("Outcome");
    default:
        return {};
    }
}
