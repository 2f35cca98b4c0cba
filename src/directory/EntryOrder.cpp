#include "EntryOrder.h"

#include "directory/AnsiText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <vector>

EntryOrder::EntryOrder()
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

namespace {

// A line's characters decoded into a buffer on the stack (on the heap only
// for long lines), to hand to the collator without a string of its own.
class Decoded
{
public:
    Decoded() = default;
    explicit Decoded(QByteArrayView bytes) { set(bytes); }
    void set(QByteArrayView bytes)
    {
        m_chars.resize(bytes.size());
        AnsiText::decode(bytes, m_chars.data());
    }
    QStringView view() const { return QStringView(m_chars.data(), m_chars.size()); }

private:
    QVarLengthArray<char16_t, 256> m_chars;
};

// Where each byte's character stands in the collation, learnt from the
// collator itself by comparing short strings: characters that differ only in
// case or accent share a rank, characters the collation skips are ignorable,
// and a character whose place one rank cannot tell (one that sorts as two
// letters) ends what a rank key can say about a line.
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

    Rank rank(char byte) const { return m_ranks[static_cast<unsigned char>(byte)]; }

private:
    std::array<Rank, 256> m_ranks{};
};

CharacterRanks::CharacterRanks(const QCollator& collator)
{
    // The character of every byte.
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
            m_ranks[i] = {Ignorable, false};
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
        m_ranks[i] = r;
        previous = &s;
        previousRank = r;
    }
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

    explicit RankKey(qsizetype lineIndex) : index(lineIndex) {}
    RankKey(const CharacterRanks& ranks, QByteArrayView line, qsizetype lineIndex)
        : index(lineIndex)
    {
        std::array<quint8, 16> bytes{};
        int length = 0;
        bool complete = true;
        for (const char c : line) {
            const CharacterRanks::Rank r = ranks.rank(c);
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

QByteArrayView bytesOf(QByteArrayView text, const EntryOrder::Span& span)
{
    return text.sliced(span.offset, span.length);
}

} // namespace

int EntryOrder::compare(QByteArrayView a, QByteArrayView b) const
{
    const Decoded x(a), y(b);
    return m_collator.compare(x.view(), y.view());
}

void EntryOrder::sort(QByteArrayView text, QList<Span>& lines) const
{
    const qsizetype n = lines.size();
    // Lines that compare equal keep the order in which they came.
    auto before = [this, text, &lines](const RankKey& a, const RankKey& b) {
        const int c = compare(bytesOf(text, lines[a.index]), bytesOf(text, lines[b.index]));
        return c < 0 || (c == 0 && a.index < b.index);
    };
    std::vector<RankKey> keys;
    keys.reserve(n);
    // Learning the ranks takes some 700 comparisons: not worth it for a few lines.
    if (n < 64) {
        for (qsizetype i = 0; i < n; ++i)
            keys.emplace_back(i);
        std::sort(keys.begin(), keys.end(), before);
    } else {
        // Comparing two lines with the collator costs hundreds of instructions,
        // and a sort makes n log n comparisons; so sort on the lines' first
        // ranks instead, and ask the collator only where the ranks cannot
        // decide: lines whose ranks are all equal, and lines that go on past a
        // key that is the beginning of other keys.
        const CharacterRanks ranks(m_collator);
        for (qsizetype i = 0; i < n; ++i)
            keys.emplace_back(ranks, bytesOf(text, lines[i]), i);
        std::sort(keys.begin(), keys.end());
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
                std::sort(keys.begin() + std::ptrdiff_t(i), keys.begin() + std::ptrdiff_t(j),
                          before);
            i = j;
        }

        // The ranks assume that every character sorts on its own; a locale
        // that sorts two letters as one (as some do with "ch") breaks that. One
        // pass of the collator over the neighbours proves the order, and where
        // it fails the collator sorts everything, each line decoded once.
        std::array<Decoded, 2> neighbours;
        neighbours[0].set(bytesOf(text, lines[keys[0].index]));
        for (std::size_t i = 1; i < keys.size(); ++i) {
            neighbours[i % 2].set(bytesOf(text, lines[keys[i].index]));
            const int c =
                m_collator.compare(neighbours[(i - 1) % 2].view(), neighbours[i % 2].view());
            if (c > 0 || (c == 0 && keys[i - 1].index > keys[i].index)) {
                QStringList decoded;
                decoded.reserve(n);
                for (const Span& span : lines)
                    decoded.append(AnsiText::decode(bytesOf(text, span)));
                for (qsizetype k = 0; k < n; ++k)
                    keys[k] = RankKey(k);
                std::sort(keys.begin(), keys.end(),
                          [this, &decoded](const RankKey& a, const RankKey& b) {
                              const int c = m_collator.compare(decoded[a.index], decoded[b.index]);
                              return c < 0 || (c == 0 && a.index < b.index);
                          });
                break;
            }
        }
    }

    // Put each line in its place by following the cycles of the order: position
    // j takes the line from keys[j].index.
    for (qsizetype i = 0; i < n; ++i) {
        if (keys[i].index == i)
            continue;
        const Span held = lines[i];
        qsizetype j = i;
        while (keys[j].index != i) {
            const qsizetype from = keys[j].index;
            lines[j] = lines[from];
            keys[j].index = j;
            j = from;
        }
        lines[j] = held;
        keys[j].index = j;
    }
}
