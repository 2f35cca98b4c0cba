/*
 * Asks the X11 window manager to change a window's state, reads that state back and signals when
 * it changes. Requests go out as client messages and return without waiting, so the outcome shows
 * only later in the window's _NET_WM_STATE property. StateWatcher picks up changes to that
 * property from Qt's native event stream; its signal carries no state, so a receiver has to query
 * it, for instance with isShaded.
 */
#include "WindowStacking.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

Display* x11Display()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The message names the window but is sent to the root window with the substructure masks, which
// is how it reaches the window manager. Writing the property directly would not work for a mapped
// window, whose state the manager owns.
void sendNetWmState(Display* display, unsigned long window, const char* state, bool on)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0; // add or remove
    event.xclient.data.l[1] = long(XInternAtom(display, state, False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1; // asked for by an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// The X window on screen now; 0 before the window has one.
unsigned long liveWindow(const QWidget* window)
{
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    return handle && handle->handle() ? handle->winId() : 0;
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
        sendNetWmState(display, handle->winId(), "_NET_WM_STATE_ABOVE", above);
}

void setShaded(QWidget* window, bool shaded)
{
    Display* display = x11Display();
    // Before the window has an X window the request is dropped, not kept for a later showing.
    const unsigned long id = liveWindow(window);
    if (!display || !id)
        return;
    sendNetWmState(display, id, "_NET_WM_STATE_SHADED", shaded);
}

bool isShaded(const QWidget* window)
{
    Display* display = x11Display();
    const unsigned long id = liveWindow(window);
    if (!display || !id)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom shadedAtom = XInternAtom(display, "_NET_WM_STATE_SHADED", False);
    bool shaded = false;
    // Reads up to 64 atoms. A missing property or one of another type gives a count of 0, so the
    // result stays false.
    if (XGetWindowProperty(display, id, netWmState, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        // Xlib returns format 32 items as C longs, even where a long has 64 bits, so they can be
        // read as Atom values.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            shaded = shaded || atoms[i] == shadedAtom;
        XFree(data);
    }
    return shaded;
}

// The window becomes the QObject parent and so deletes the watcher with itself. Off X11 no filter
// is installed and the signal never comes.
StateWatcher::StateWatcher(QWidget* window) : QObject(window), m_window(window)
{
    if (Display* display = x11Display()) {
        m_atom = XInternAtom(display, "_NET_WM_STATE", False);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

StateWatcher::~StateWatcher()
{
    // The application object may already be gone when the watcher is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool StateWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    // The id is looked up for each event, since Qt may have re-created the X window since the last
    // one.
    if (notify->atom == m_atom && notify->window == liveWindow(m_window))
        Q_EMIT stateChanged();
    // Returning false lets Qt handle the event as well.
    return false;
}

} // namespace WindowStacking
