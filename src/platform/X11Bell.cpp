/*
 * Mutes the X server's bell by setting its volume to 0, and later restores the volume read just
 * before.
 */
#include "X11Bell.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace {

Display* x11Display()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

void X11Bell::setEnabled(bool on)
{
    Display* display = x11Display();
    if (!display)
        return;
    // A second switch-off would read back the 0 set by the first and lose the saved volume.
    if (on == !m_off)
        return;
    if (!on) {
        XKeyboardState state;
        XGetKeyboardControl(display, &state);
        // A volume already at 0 is saved as -1, so switching on then gives the server's default.
        m_savedPercent = state.bell_percent > 0 ? state.bell_percent : -1;
    }
    XKeyboardControl control;
    control.bell_percent = on ? m_savedPercent : 0;
    XChangeKeyboardControl(display, KBBellPercent, &control);
    XFlush(display);
    m_off = !on;
}
