/*
 * Watches the whole application's events and, when a modal window is minimized, queues a restore
 * that brings back its minimized owners first and then the window itself.
 */
#include "ModalWindowKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

ModalWindowKeeper::ModalWindowKeeper(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool ModalWindowKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || !window->isModal() || !window->isMinimized())
        return false;
    // Once the window manager is done with its iconify.
    QTimer::singleShot(0, this, [window = QPointer<QWidget>(window)] {
        // The window may have been closed or destroyed before the timer fires.
        if (!window || !window->isVisible())
            return;
        // Each pass climbs from a top-level window to its parent, so owners of owners are restored
        // too.
        for (QWidget* owner = window->parentWidget(); owner; owner = owner->parentWidget()) {
            owner = owner->window();
            if (owner->isMinimized())
                owner->showNormal();
        }
        window->showNormal();
        window->raise();
        window->activateWindow();
    });
    return false;
}
