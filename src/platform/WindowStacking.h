#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

// A top-level window's standing with the X11 window manager: kept above all
// ordinary windows or not, rolled up (shaded) or not, and a watch on the
// state the window manager gives it.
//
// Every call addresses the live native window, windowHandle()->winId(): Qt
// re-creates the X window of a window whose stay-on-top flag changed before
// it was mapped (the first showing of a window that starts topmost), and
// QWidget::winId() keeps the destroyed window's id after that.
namespace WindowStacking {

// Keeps the window above all ordinary windows, or lets it go, without moving,
// hiding or re-creating a window already on screen (the window manager is
// asked for its _NET_WM_STATE_ABOVE state); a window not yet shown gets the
// stay-on-top hint it is mapped with.
void setKeepAbove(QWidget* window, bool above);

// The window manager's own roll-up (_NET_WM_STATE_SHADED).
void setShaded(QWidget* window, bool shaded);
bool isShaded(const QWidget* window);

// Reports each change the window manager makes to a window's state (shaded,
// above, maximized and the like).
class StateWatcher final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit StateWatcher(QWidget* window);
    ~StateWatcher() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void stateChanged();

private:
    QWidget* m_window;
    unsigned long m_atom = 0;
};

} // namespace WindowStacking
