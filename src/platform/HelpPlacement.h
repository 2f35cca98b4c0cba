#pragma once

#include <QRect>
#include <QSize>

// Where the help window goes so that the window it was opened from, which
// may be always on top, leaves it readable: beside that window on the same
// screen, on the side with more room, narrowed to that room. All in frame
// rectangles: the window manager's borders included.
class HelpPlacement final
{
public:
    // A help narrower than this is no use; on a screen with less room than
    // that on either side it keeps this width and may be partly covered.
    static constexpr int NarrowestWidth = 280;
    // Between the two frames.
    static constexpr int Gap = 8;

    // available: the screen's work area; owner: the frame of the window the
    // help is for; wanted: the frame size the help would like.
    static QRect beside(const QRect& available, const QRect& owner, const QSize& wanted);
};
