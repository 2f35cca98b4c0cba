#pragma once

// What taking a handed-over number or file needs of the windows beyond
// MainView.
class WindowFront
{
public:
    virtual ~WindowFront() = default;
    // A modal window of the program is up (a message, the input box, a dialog).
    virtual bool modalWindowOpen() const = 0;
    // Raises the main window above other programs' windows and gives it the
    // keyboard.
    virtual void bringToFront() = 0;
    // Raises the main window above other programs' windows, where the window
    // manager lets it, and leaves the keyboard with the window that has it.
    virtual void raiseWithoutFocus() = 0;
    // While on, the main window takes the keyboard from no other window, not
    // even when the window manager activates it as it brings it back from
    // its icon.
    virtual void refuseFocus(bool on) = 0;
};
