#include "UntilTurnedTo.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <xcb/xcb.h>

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
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        const QWindow* handle = m_box.windowHandle();
        if (!handle || !handle->handle() || client->window != handle->winId())
            return false;
        if (client->type == m_activeWindowAtom && client->data.data32[0] == 1) {
            // Qt's own request, seen on its way to the window manager.
            ++m_ownRequests;
        } else if (client->type == m_protocolsAtom && client->data.data32[0] == m_takeFocusAtom) {
            if (m_ownRequests > 0) {
                --m_ownRequests;
                // The window manager may have taken the box's call for
                // attention back when it offered the keyboard.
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
    int m_ownRequests = 0;
    bool m_turnedTo = false;
};

} // namespace

void holdUntilTurnedTo(QDialog& box)
{
    new UntilTurnedTo(box);
}
