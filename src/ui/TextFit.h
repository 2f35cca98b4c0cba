#pragma once

#include <QStringList>

class QWidget;

// The windows keep the places and sizes of their layout, measured for a font
// narrower than many a desktop has (DejaVu Sans, the first sans face Debian
// installs, is a tenth wider than the Arial-metric faces). A text that would
// be cut off in its control gets a smaller font instead, never below
// MinimumScale of the control's own.
namespace TextFit {

constexpr double MinimumScale = 0.7;

// Whether the control's text (label, button, check box, option button, frame
// caption) shows whole; a control without text always fits.
bool fits(const QWidget* control);

// Shrinks the font of each control of the window whose text does not show
// whole, until it does.
void shrinkToFit(QWidget* window);

// Shrinks the control's font until each of the texts it will show fits.
void shrinkToFit(QWidget* control, const QStringList& texts);

} // namespace TextFit
