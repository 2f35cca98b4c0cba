#pragma once

#include <QList>
#include <QString>

// An item added to the main window's window menu; an empty text is a separator.
struct WindowMenuItem
{
    QString text;
    int command = 0;
};

// What the main window's logic asks of the window on screen. The real window
// implements it with widgets; tests use a recording double.
class MainView
{
public:
    virtual ~MainView() = default;

    // Puts the window into the topmost band, or takes it out, without moving it.
    virtual void setTopmost(bool on) = 0;
    virtual void centreOnScreen() = 0;
    virtual void appendWindowMenu(const QList<WindowMenuItem>& items) = 0;
    virtual void focusList() = 0;
    virtual void repaintList() = 0;
    virtual bool isMinimized() const = 0;
    virtual void minimize() = 0;
    virtual void restoreNormal() = 0;
};
