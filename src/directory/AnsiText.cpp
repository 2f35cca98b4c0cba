#include "AnsiText.h"

#include <array>
#include <bit>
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

// Whether any byte has its top bit set, eight bytes at a time.
bool hasHighBytes(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080u)
            return true;
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return true;
    }
    return false;
}

} // namespace

namespace AnsiText {

QString decode(QByteArrayView bytes)
{
    // Windows-1252 is Latin-1 but for the bytes 80 to 9F, and most lines are
    // plain ASCII: decode as Latin-1 at full speed, then mend those few bytes.
    QString text = QString::fromLatin1(bytes);
    if (hasHighBytes(bytes)) {
        for (QChar& c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80 && u < 0xA0)
                c = QChar(HighControls[u - 0x80]);
        }
    }
    return text;
}

char* encode(QStringView text, char* out)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    // Most lines are plain ASCII: narrow them four characters at a time, and
    // look up each character only from the first that is not.
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - p >= 4; p += 4, out += 4) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0xFF80FF80FF80FF80u)
                break;
            const auto bytes = std::uint32_t((word & 0xFF) | (word >> 8 & 0xFF00) |
                                             (word >> 16 & 0xFF0000) | (word >> 24 & 0xFF000000));
            std::memcpy(out, &bytes, sizeof bytes);
        }
    }
    for (; p < end; ++p)
        *out++ = toByte(*p);
    return out;
}

QByteArray encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    encode(text, bytes.data());
    return bytes;
}

} // namespace AnsiText
