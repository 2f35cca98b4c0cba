#pragma once

#include <QIcon>

// The program's pictures, drawn at build time from their SVG files at each of
// the sizes a screen's resolution may ask for: "dial", "pad", "abort",
// "options", "help", "exit" and "tarnivel" (the program's own). An icon of the
// size asked for comes from the nearest larger drawing.
QIcon picture(const char* name);
