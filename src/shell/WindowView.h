#pragma once

#include <QList>
#include <QString>

// An item added to the main window's window menu; an empty text is a separator.
struct WindowMenuItem
{
    QString text;
    int command = 0;
};

// The main window on screen as start-up, the ends of the program, the dial
// and the hand-overs move it: its place, its keyboard focus, whether it is
// minimized. The rest of what the window's logic asks of it is MainView.
class WindowView
{
public:
    virtual ~WindowView() = default;

    // Puts the window into the topmost band, or takes it out, without moving it.
    virtual void setTopmost(bool on) = 0;
    virtual void centreOnScreen() = 0;
    virtual void appendWindowMenu(const QList<WindowMenuItem>& items) = 0;
    virtual void focusList() = 0;
    // Parks the keyboard focus on the hidden cancel button Command1.
    virtual void focusCancelButton() = 0;
    // The program's one notion of "minimized" (minimized or rolled up): the
    // resize and selection handlers, Minimize on Use and the hot caption keys
    // all read this.
    virtual bool appearsMinimized() const = 0;
    virtual void minimize() = 0;
    virtual void restoreNormal() = 0;
};
