#pragma once

class QWidget;

// Keeps a top-level window above all ordinary windows, or lets it go, without
// moving, hiding or re-creating it: a window already on screen is changed by
// asking the window manager (the _NET_WM_STATE_ABOVE state of X11), one not yet
// shown gets the stay-on-top hint it is mapped with.
#include <QAbstractNativeEventFilter>
#include <QObject>

namespace WindowStacking {

void setKeepAbove(QWidget* window, bool above);

// Rolls a shown window up to its title bar, or down again, through the window
// manager's shaded state. A rolled-up window keeps its place, its caption and
// the keyboard.
void setShaded(QWidget* window, bool shaded);
bool isShaded(const QWidget* window);

// Reports each change the window manager makes to a window's state (shaded,
// above and the like), such as the user rolling it down from its title bar.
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
