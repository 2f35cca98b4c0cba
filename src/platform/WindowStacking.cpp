#include "WindowStacking.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>

namespace {

Display* x11Display()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

void sendNetWmState(Display* display, unsigned long window, bool above)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = above ? 1 : 0; // add or remove
    event.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1; // asked for by an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace

namespace WindowStacking {

void setKeepAbove(QWidget* window, bool above)
{
    if (!window)
        return;
    QWindow* handle = window->windowHandle();
    if (!window->isVisible() || !handle) {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
        return;
    }
    // Changing a shown widget's flags would hide it; the native window's flags
    // are changed instead, so that a later map keeps the state.
    handle->setFlag(Qt::WindowStaysOnTopHint, above);
    if (Display* display = x11Display())
        sendNetWmState(display, handle->winId(), above);
}

} // namespace WindowStacking
