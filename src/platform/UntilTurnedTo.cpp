#include "UntilTurnedTo.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Holds a box back until the user turns to it, by a click into it or by
// switching to it with the window manager (Alt+Tab, a click on its title
// bar). Until then the window manager may not give it the keyboard, the box
// takes no keys that reach it all the same, and it has no default button for
// Enter to press; it asks for the user's attention instead.
//
// Qt asks the window manager to activate every modal window it maps. The box
// refuses the keyboard then, and the window manager's offer of it
// (WM_TAKE_FOCUS) that answers Qt's request is not the user's doing; a later
// offer is.
class UntilTurnedTo final : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit UntilTurnedTo(QDialog& box) : QObject(&box), m_box(box)
    {
        for (QPushButton* button : box.findChildren<QPushButton*>()) {
            if (button->isDefault())
                m_default = button;
        }
        noDefaultButton();
        box.setAttribute(Qt::WA_ShowWithoutActivating);
        box.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        qApp->installEventFilter(this);
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
            m_connection = connection;
            m_stateAtom = atom(connection, "_NET_WM_STATE");
            m_attentionAtom = atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION");
            m_activeWindowAtom = atom(connection, "_NET_ACTIVE_WINDOW");
            m_protocolsAtom = atom(connection, "WM_PROTOCOLS");
            m_takeFocusAtom = atom(connection, "WM_TAKE_FOCUS");
            m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            // The window the user was in, and each one they go to, as the
            // window manager tells it on the root window: where the box is
            // offered the keyboard because that window went, the offer is
            // the window manager's fallback, not the user's turn.
            watchRootProperties();
            noteActiveWindow();
            qApp->installNativeEventFilter(this);
        }
    }
    ~UntilTurnedTo() override
    {
        qApp->removeNativeEventFilter(this);
        qApp->removeEventFilter(this);
    }
    Q_DISABLE_COPY_MOVE(UntilTurnedTo)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_turnedTo)
            return false;
        if (watched == m_box.windowHandle() && event->type() == QEvent::Expose) {
            askForAttention();
            return false;
        }
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != &m_box)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // The button box has just made OK the default.
            if (watched == &m_box)
                noDefaultButton();
            return false;
        case QEvent::ShortcutOverride:
            // Taken as the focus widget's own key, so that no shortcut or
            // access key (Alt+I, Import) is even looked for; the key press
            // that follows is dropped below.
            event->accept();
            return true;
        case QEvent::Shortcut:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            turnedTo();
            return false;
        default:
            return false;
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (m_turnedTo || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & ~0x80;
        if (kind == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->window == m_root && change->atom == m_activeWindowAtom)
                noteActiveWindow();
            return false;
        }
        // The window the user was in goes: the window manager's offer that
        // follows is its fallback, even where the window comes back at once
        // (a minimized main window the program restores under its box).
        if ((kind == XCB_UNMAP_NOTIFY &&
             reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == m_lastActive) ||
            (kind == XCB_DESTROY_NOTIFY &&
             reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_lastActive)) {
            if (m_lastActive != XCB_WINDOW_NONE)
                m_lastActiveWent.start();
            return false;
        }
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        const QWindow* handle = m_box.windowHandle();
        if (!handle || !handle->handle())
            return false;
        // Qt's own request to activate the box, or the program's window under
        // it (which the window manager answers by offering the keyboard to
        // the modal box), seen on its way to the window manager.
        if (client->type == m_activeWindowAtom && client->data.data32[0] == 1 &&
            ours(client->window)) {
            ++m_ownRequests;
            return false;
        }
        if (client->window != handle->winId())
            return false;
        if (client->type == m_protocolsAtom && client->data.data32[0] == m_takeFocusAtom) {
            if (m_ownRequests > 0) {
                --m_ownRequests;
                // The window manager may have taken the box's call for
                // attention back when it offered the keyboard.
                QMetaObject::invokeMethod(
                    this, [this] { askForAttention(); }, Qt::QueuedConnection);
            } else if ((m_lastActiveWent.isValid() &&
                        !m_lastActiveWent.hasExpired(FallbackAfterMs)) ||
                       (m_sinceFallback.isValid() && !m_sinceFallback.hasExpired(FallbackEchoMs))) {
                // The window the user was in closed, was unmapped or
                // iconified, and the window manager fell back on the box:
                // not the user's doing. It keeps holding, and asks again.
                // The next offer, once the window manager is done with this
                // one, is the user's: the window gone is forgotten.
                m_lastActive = XCB_WINDOW_NONE;
                m_lastActiveWent.invalidate();
                m_sinceFallback.start();
                QMetaObject::invokeMethod(
                    this, [this] { askForAttention(); }, Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(
                    this, [this] { turnedTo(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    // Property changes on the root window are added to what the program
    // already hears there; nothing it hears is taken away.
    void watchRootProperties()
    {
        const xcb_get_window_attributes_cookie_t cookie =
            xcb_get_window_attributes(m_connection, m_root);
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(m_connection, cookie, nullptr);
        if (!reply)
            return;
        const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(reply);
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    // The window the window manager names active; none where it names none.
    xcb_window_t activeWindow() const
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr);
        xcb_window_t window = XCB_WINDOW_NONE;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return window;
    }

    void noteActiveWindow()
    {
        const xcb_window_t active = activeWindow();
        const QWindow* handle = m_box.windowHandle();
        const bool box = handle && handle->handle() && active == xcb_window_t(handle->winId());
        if (active == XCB_WINDOW_NONE || box || active == m_lastActive)
            return;
        m_lastActive = active;
        // Told when it is unmapped or destroyed. The program's own windows
        // tell it already, and their events are Qt's to choose.
        if (ours(active))
            return;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, active, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    static bool ours(xcb_window_t window)
    {
        const QWindowList windows = QGuiApplication::allWindows();
        return std::any_of(windows.begin(), windows.end(), [window](const QWindow* w) {
            return w->handle() && xcb_window_t(w->winId()) == window;
        });
    }

    static xcb_atom_t atom(xcb_connection_t* connection, const char* name)
    {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    void noDefaultButton()
    {
        for (QPushButton* button : m_box.findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
    }

    // _NET_WM_STATE_DEMANDS_ATTENTION, asked for directly: Qt's own alert
    // asks once a window's life.
    void askForAttention()
    {
        const QWindow* handle = m_box.windowHandle();
        if (m_turnedTo || !m_connection || !handle || !handle->handle())
            return;
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(handle->winId());
        event.type = m_stateAtom;
        event.data.data32[0] = 1; // add
        event.data.data32[1] = m_attentionAtom;
        event.data.data32[3] = 1; // asked for by an application
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_send_event(m_connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    void turnedTo()
    {
        if (m_turnedTo)
            return;
        m_turnedTo = true;
        for (QPushButton* button : m_box.findChildren<QPushButton*>())
            button->setAutoDefault(true);
        if (m_default) {
            m_default->setDefault(true);
        } else if (auto* buttons = m_box.findChild<QDialogButtonBox*>()) {
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                ok->setDefault(true);
        }
        // The shown widget's own flags are left alone: changing them would
        // hide it.
        if (QWindow* handle = m_box.windowHandle())
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        m_box.activateWindow();
    }

    QDialog& m_box;
    QPointer<QPushButton> m_default; // the box's own, given back once turned to
    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_stateAtom = XCB_ATOM_NONE;
    xcb_atom_t m_attentionAtom = XCB_ATOM_NONE;
    xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE;
    xcb_atom_t m_protocolsAtom = XCB_ATOM_NONE;
    xcb_atom_t m_takeFocusAtom = XCB_ATOM_NONE;
    // An offer this soon after a fallback answers the same going of a window.
    static constexpr qint64 FallbackEchoMs = 300;
    // An offer this soon after the window the user was in went is the
    // window manager's fallback.
    static constexpr qint64 FallbackAfterMs = 1000;
    QElapsedTimer m_sinceFallback;
    QElapsedTimer m_lastActiveWent;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    // The last window other than the box that the window manager named active.
    xcb_window_t m_lastActive = XCB_WINDOW_NONE;
    int m_ownRequests = 0;
    bool m_turnedTo = false;
};

} // namespace

void holdUntilTurnedTo(QDialog& box)
{
    new UntilTurnedTo(box);
}
