#include "AnsiText.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Characters of the bytes 80 to 9F; the undefined bytes map to themselves.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (std::size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

// Where the first byte with its top bit set is (the size when none is),
// looking at eight bytes at a time.
qsizetype firstHighByte(QByteArrayView bytes)
{
    qsizetype i = 0;
    for (; bytes.size() - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & 0x8080808080808080u)
            break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

} // namespace

namespace AnsiText {

void decode(QByteArrayView bytes, char16_t* out)
{
    // Windows-1252 is Latin-1 but for the bytes 80 to 9F: widen as Latin-1 at
    // full speed, then mend those few bytes.
    QStringDecoder latin1(QStringConverter::Latin1);
    latin1.appendToBuffer(reinterpret_cast<QChar*>(out), bytes);
    for (qsizetype i = firstHighByte(bytes); i < bytes.size(); ++i) {
        const auto u = static_cast<unsigned char>(bytes[i]);
        if (u >= 0x80 && u < 0xA0)
            out[i] = HighControls[u - 0x80];
    }
}

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    decode(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QByteArray encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text)
        *out++ = toByte(c.unicode());
    return bytes;
}

} // namespace AnsiText
