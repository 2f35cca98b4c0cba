#include "QtWindowFront.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

bool QtWindowFront::modalWindowOpen() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void QtWindowFront::bringToFront()
{
    m_window->raise();
    m_window->activateWindow();
}

void QtWindowFront::raiseWithoutFocus()
{
    m_window->raise();
}

void QtWindowFront::refuseFocus(bool on)
{
    // The native window's flag, not the shown widget's: changing a shown
    // widget's flags would hide it.
    if (QWindow* handle = m_window->windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, on);
}
