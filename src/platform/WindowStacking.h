#pragma once

class QWidget;

// Keeps a top-level window above all ordinary windows, or lets it go, without
// moving, hiding or re-creating it: a window already on screen is changed by
// asking the window manager (the _NET_WM_STATE_ABOVE state of X11), one not yet
// shown gets the stay-on-top hint it is mapped with.
namespace WindowStacking {

void setKeepAbove(QWidget* window, bool above);

} // namespace WindowStacking
