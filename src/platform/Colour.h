#pragma once

#include <QColor>

// Colours as the settings file keeps them: red + 256 * green + 65536 * blue.
namespace Colour {

inline QColor toQColor(qint32 value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

inline qint32 fromQColor(const QColor& colour)
{
    return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

} // namespace Colour
