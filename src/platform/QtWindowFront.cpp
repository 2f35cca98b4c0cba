#include "QtWindowFront.h"

#include <QApplication>
#include <QWidget>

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
