#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The directory files are 8-bit text in the Windows-1252 code page. Decoding
// maps every byte to one character and encoding maps it back, so any byte value
// survives a load and a save: the five bytes the code page leaves undefined
// (81, 8D, 8F, 90, 9D) become the control characters of the same number.
namespace AnsiText {

QString decode(QByteArrayView bytes);
// The same into out, which has room for bytes.size() characters.
void decode(QByteArrayView bytes, char16_t* out);

// A character the code page cannot hold becomes "?".
QByteArray encode(QStringView text);

} // namespace AnsiText
