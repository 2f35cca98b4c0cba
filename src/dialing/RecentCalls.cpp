#include "RecentCalls.h"

#include "platform/PlainText.h"

#include <QLocale>

RecentCalls::RecentCalls(const CallLog& log, QObject* parent)
    : QAbstractTableModel(parent), m_log(log)
{
    reload();
}

void RecentCalls::reload()
{
    beginResetModel();
    m_calls = m_log.read();
    endResetModel();
}

bool RecentCalls::removeCall(int row)
{
    if (row < 0 || row >= m_calls.size() || !m_log.remove(m_calls[row]))
        return false;
    beginRemoveRows({}, row, row);
    m_calls.removeAt(row);
    endRemoveRows();
    return true;
}

bool RecentCalls::clearCalls()
{
    if (!m_log.clear())
        return false;
    beginResetModel();
    m_calls.clear();
    endResetModel();
    return true;
}

QString RecentCalls::timeText(const CallRecord& call)
{
    return QLocale::system().toString(call.time.toLocalTime(), QLocale::ShortFormat);
}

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

QString RecentCalls::outcomeText(const CallRecord& call)
{
    switch (call.outcome) {
    case CallRecord::Outcome::Dialed:
        return QStringLiteral("Dialed");
    case CallRecord::Outcome::Aborted:
        // The line's own word says more than the abort that followed it.
        return call.detail.isEmpty() ? QStringLiteral("Aborted") : call.detail;
    case CallRecord::Outcome::NotOpened:
        return QStringLiteral("Line not available");
    case CallRecord::Outcome::Failed:
        return call.detail.isEmpty() ? QStringLiteral("Failed") : call.detail;
    case CallRecord::Outcome::Ended:
        return QStringLiteral("Program ended");
    }
    return {};
}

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
    if (role == Qt::ToolTipRole && index.column() == OutcomeColumn)
        return call.detail.isEmpty() ? QVariant() : QVariant(plainTip(call.detail));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TimeColumn:
        return timeText(call);
    case NameColumn:
        return nameText(call);
    case NumberColumn:
        return call.number;
    case OutcomeColumn:
        return outcomeText(call);
    default:
        return {};
    }
}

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
    case OutcomeColumn:
        return QStringLiteral("Outcome");
    default:
        return {};
    }
}
