/*
 * Changes a window's size limits or size through Qt, and for a window visible on X11 also works on
 * the X window directly. Both entry points then strip the step and base size from the window
 * manager hints, so that a requested size is not rounded to a step. Without such an X window, Qt's
 * calls do all the work.
 */
#include "WindowSize.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display* x11Display()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The shown window's X window; 0 when it has none, or off X11.
Window nativeWindow(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!x11Display() || !handle || !handle->handle() || !window->isVisible())
        return 0;
    return Window(handle->winId());
}

void dropSizeSteps(Display* display, Window id)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    long supplied = 0;
    if (XGetWMNormalHints(display, id, hints, &supplied) &&
        (hints->flags & (PResizeInc | PBaseSize))) {
        hints->flags &= ~(PResizeInc | PBaseSize);
        XSetWMNormalHints(display, id, hints);
    }
    XFree(hints);
}

} // namespace

namespace WindowSize {

void setLimits(QWidget* window, QSize smallest, QSize largest)
{
    window->setMinimumSize(smallest);
    window->setMaximumSize(largest);
    // This comes after the Qt calls because they can write the size hints anew, steps included.
    if (const Window id = nativeWindow(window)) {
        dropSizeSteps(x11Display(), id);
        XFlush(x11Display());
    }
}

void resizeInPlace(QWidget* window, QSize size)
{
    const Window id = nativeWindow(window);
    if (!id) {
        window->resize(size);
        return;
    }
    Display* display = x11Display();
    dropSizeSteps(display, id);
    // QSize rounds each product: 301x200 at a ratio of 1.5 gives 451.5x300, so 452x300 device
    // pixels.
    const QSize native = size * window->windowHandle()->devicePixelRatio();
    // X refuses a width or height of 0, hence the floor of 1.
    XResizeWindow(display, id, unsigned(std::max(native.width(), 1)),
                  unsigned(std::max(native.height(), 1)));
    XFlush(display);
}

} // namespace WindowSize
