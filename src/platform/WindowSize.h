#pragma once

#include <QSize>

class QWidget;

// A top-level window's size, changed without moving it by a pixel.
//
// At a fractional scale factor Qt's own calls are a pixel off on X11: its
// resize sends the window's position along, rounded from logical pixels (at
// 1.5, device pixel 125 is logical 83.33, sent back as 125 or 126), and from a
// scale factor of 1.5 up its size hints ask for steps of two device pixels
// (the logical step of one, scaled), to which the window manager rounds every
// size the program asks for. Outside X11 these are Qt's calls.
namespace WindowSize {

// The smallest and largest size the window may take, in logical pixels, with
// no steps; the window keeps its size where that fits them.
void setLimits(QWidget* window, QSize smallest, QSize largest);

// Resizes a shown window where it stands: only the size goes to the window
// manager, in the device pixels of Qt's own hints.
void resizeInPlace(QWidget* window, QSize size);

} // namespace WindowSize
