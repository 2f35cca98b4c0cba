/*
 * Hides top-level windows, which sends no close events, then exits with code 0.
 */
#include "QtProgramControl.h"

#include <QApplication>
#include <QWidget>

void QtProgramControl::endNow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}
