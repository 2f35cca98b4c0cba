#include "DirectoryList.h"

#include "directory/AnsiText.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

DirectoryList::DirectoryList(QObject* parent) : QAbstractListModel(parent)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

namespace {

// Where a character stands in the collation, learnt from the collator itself
// by comparing short strings: characters that differ only in case or accent
// share a rank, characters the collation skips are ignorable, and a character
// whose place one rank cannot tell (one that sorts as two letters, or one no
// directory file can hold) ends what a rank key can say about a line.
class CharacterRanks
{
public:
    static constexpr quint8 Ignorable = 0;
    static constexpr quint8 Unknown = 1;
    static constexpr quint8 FirstRank = 2;

    struct Rank
    {
        quint8 rank = Unknown;
        bool last = false; // the key ends after this rank
    };

    explicit CharacterRanks(const QCollator& collator);

    Rank rank(char16_t c) const
    {
        if (c < m_latin.size())
            return m_latin[c];
        for (const auto& [character, known] : m_other) {
            if (character == c)
                return known;
        }
        return {};
    }

private:
    void set(char16_t c, Rank rank);

    std::array<Rank, 256> m_latin{};
    std::vector<std::pair<char16_t, Rank>> m_other;
};

CharacterRanks::CharacterRanks(const QCollator& collator)
{
    // Every character a directory file can hold.
    QByteArray bytes(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        bytes[b] = char(b);
    const QString characters = AnsiText::decode(bytes);
    std::vector<QString> single;
    single.reserve(characters.size());
    for (const QChar c : characters)
        single.emplace_back(c);

    const QString b = QStringLiteral("b");
    std::vector<qsizetype> order;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (collator.compare(single[i] + b, b) == 0)
            set(characters[i].unicode(), {Ignorable, false});
        else
            order.push_back(i);
    }
    if (order.empty())
        return;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        return collator.compare(single[x], single[y]) < 0;
    });

    // A character shares the first collation weight of its group's first
    // character when, with the lowest character after it, it still sorts before
    // that one with the highest after it; it then differs only in accent or the
    // like. If it also sorts after the group's first with the lowest appended,
    // it sorts as that character and more (a sharp s as "ss"): its rank says no
    // more than the beginning.
    const QString& lowest = single[order.front()];
    const QString& highest = single[order.back()];
    int rank = FirstRank - 1;
    const QString* groupFirst = nullptr;
    const QString* previous = nullptr;
    Rank previousRank;
    for (const qsizetype i : order) {
        const QString& s = single[i];
        Rank r;
        if (previous && collator.compare(*previous, s) == 0) {
            r = previousRank;
        } else if (groupFirst && collator.compare(s + lowest, *groupFirst + highest) < 0) {
            r = {quint8(std::min(rank, 255)), collator.compare(*groupFirst + lowest, s) < 0};
        } else {
            groupFirst = &s;
            ++rank;
            r = {quint8(std::min(rank, 255)), false};
        }
        if (rank > 255)
            r = {};
        set(characters[i].unicode(), r);
        previous = &s;
        previousRank = r;
    }
}

void CharacterRanks::set(char16_t c, Rank rank)
{
    if (c < m_latin.size())
        m_latin[c] = rank;
    else
        m_other.emplace_back(c, rank);
}

// A line's first ranks, packed so that two integer comparisons order lines
// the way the collator orders their beginnings: up to 15 ranks, filled out to
// 16 bytes with 0 when they cover the whole line and with 1 when the line goes
// on beyond what they say, so that such a key sorts after the same ranks
// ending there and before any key that goes on with a rank.
struct RankKey
{
    static constexpr int MaxRanks = 15;

    quint64 high = 0;
    quint64 low = 0;
    qsizetype index = 0;

    RankKey(const CharacterRanks& ranks, const QString& line, qsizetype lineIndex)
        : index(lineIndex)
    {
        std::array<quint8, 16> bytes{};
        int length = 0;
        bool complete = true;
        for (const QChar c : line) {
            const CharacterRanks::Rank r = ranks.rank(c.unicode());
            if (r.rank == CharacterRanks::Ignorable)
                continue;
            if (r.rank == CharacterRanks::Unknown || length == MaxRanks) {
                complete = false;
                break;
            }
            bytes[length++] = r.rank;
            if (r.last) {
                complete = false;
                break;
            }
        }
        if (!complete)
            std::fill(bytes.begin() + length, bytes.end(), quint8(1));
        for (int i = 0; i < 8; ++i) {
            high = high << 8 | bytes[i];
            low = low << 8 | bytes[8 + i];
        }
    }

    bool complete() const { return (low & 0xFF) == 0; }
    int length() const
    {
        if ((low >> 8 & 0xFF) >= 2) // the last rank is there, as for most long lines
            return MaxRanks;
        int n = 0;
        while (n < MaxRanks && (n < 8 ? high >> (56 - 8 * n) : low >> (120 - 8 * n)) % 256 >= 2)
            ++n;
        return n;
    }
    bool operator<(const RankKey& other) const
    {
        return std::tie(high, low, index) < std::tie(other.high, other.low, other.index);
    }
    bool sameRanks(const RankKey& other) const { return high == other.high && low == other.low; }
    // Whether other begins with the first length ranks of this key.
    bool sharesRanks(const RankKey& other, int length) const
    {
        if (length == 0)
            return true;
        if (length <= 8)
            return ((high ^ other.high) >> (64 - 8 * length)) == 0;
        return high == other.high && ((low ^ other.low) >> (64 - 8 * (length - 8))) == 0;
    }
};

} // namespace

std::vector<qsizetype> DirectoryList::sortedOrder(const QStringList& lines) const
{
    // Lines that compare equal keep the order in which they came.
    auto before = [this, &lines](qsizetype a, qsizetype b) {
        const int c = m_collator.compare(lines[a], lines[b]);
        return c < 0 || (c == 0 && a < b);
    };
    std::vector<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    // Learning the ranks takes some 700 comparisons: not worth it for a few lines.
    if (lines.size() < 64) {
        std::sort(order.begin(), order.end(), before);
        return order;
    }

    // Comparing two lines with the collator costs hundreds of instructions, and
    // a sort makes n log n comparisons; so sort on the lines' first ranks
    // instead, and ask the collator only where the ranks cannot decide: lines
    // whose ranks are all equal, and lines that go on past a key that is the
    // beginning of other keys.
    const CharacterRanks ranks(m_collator);
    std::vector<RankKey> keys;
    keys.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        keys.emplace_back(ranks, lines[i], i);
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].index;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        if (keys[i].complete()) {
            while (j < keys.size() && keys[i].sameRanks(keys[j]))
                ++j;
        } else {
            const int length = keys[i].length();
            while (j < keys.size() && keys[i].sharesRanks(keys[j], length))
                ++j;
        }
        if (j - i > 1)
            std::sort(order.begin() + i, order.begin() + j, before);
        i = j;
    }

    // The ranks assume that every character sorts on its own; a locale that
    // sorts two letters as one (as some do with "ch") breaks that. One pass of
    // the collator over the neighbours proves the order, and where it fails
    // the collator sorts everything.
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (!before(order[i - 1], order[i])) {
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(), before);
            break;
        }
    }
    return order;
}

void DirectoryList::load(QStringList lines)
{
    std::vector<qsizetype> order = sortedOrder(lines);
    // Put each line in its place by following the cycles of the order, rather
    // than into a second list: position j takes the line from order[j].
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i) {
        if (order[i] == i)
            continue;
        QString held = std::move(lines[i]);
        qsizetype j = i;
        while (order[j] != i) {
            const qsizetype from = order[j];
            lines[j] = std::move(lines[from]);
            order[j] = j;
            j = from;
        }
        lines[j] = std::move(held);
        order[j] = j;
    }

    beginResetModel();
    if (lines.size() > MaxEntries) {
        m_overflow = lines.sliced(MaxEntries);
        lines.resize(MaxEntries);
    } else {
        m_overflow.clear();
    }
    lines.squeeze();
    m_entries = std::move(lines);
    m_selected = -1;
    endResetModel();
}

void DirectoryList::clear()
{
    beginResetModel();
    m_entries.clear();
    m_overflow.clear();
    m_selected = -1;
    endResetModel();
}

qsizetype DirectoryList::upperBound(const QString& entry) const
{
    const auto it = std::upper_bound(
        m_entries.cbegin(), m_entries.cend(), entry,
        [this](const QString& a, const QString& b) { return m_collator.compare(a, b) < 0; });
    return it - m_entries.cbegin();
}

int DirectoryList::insert(const QString& entry)
{
    if (m_entries.size() >= MaxEntries)
        return -1;
    const int position = int(upperBound(entry));
    beginInsertRows({}, position, position);
    m_entries.insert(position, entry);
    if (m_selected >= position)
        ++m_selected;
    endInsertRows();
    return position;
}

void DirectoryList::removeAt(int position)
{
    if (position < 0 || position >= m_entries.size())
        return;
    beginRemoveRows({}, position, position);
    m_entries.removeAt(position);
    if (m_selected == position)
        m_selected = -1;
    else if (m_selected > position)
        --m_selected;
    endRemoveRows();
}

void DirectoryList::setSelectedIndex(int position)
{
    if (position < -1 || position >= m_entries.size())
        position = -1;
    if (position == m_selected)
        return;
    m_selected = position;
    Q_EMIT selectionChanged(position);
}

QStringList DirectoryList::lines() const
{
    if (m_overflow.isEmpty())
        return m_entries;
    // Both halves are sorted; merge them so that every file written is sorted.
    QStringList merged;
    merged.reserve(m_entries.size() + m_overflow.size());
    std::merge(m_entries.cbegin(), m_entries.cend(), m_overflow.cbegin(), m_overflow.cend(),
               std::back_inserter(merged),
               [this](const QString& a, const QString& b) { return m_collator.compare(a, b) < 0; });
    return merged;
}

int DirectoryList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DirectoryList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_entries[index.row()];
    return {};
}
