#pragma once

// What the rolled-up window's caption tells the main window's logic: its
// resizes, and the keys that reach it while Hot Caption is on. MainForm
// implements it.
class CaptionFront
{
public:
    virtual ~CaptionFront() = default;

    // Runs on every resize event: first show, minimize, restore.
    virtual void ResizeHandler() = 0;
    // The mark of Hot Caption.
    virtual bool mnuActiveCap() const = 0;

    // Keys that reach the minimized main window while Hot Caption is on, as
    // key codes: letters 65 to 90, Escape 27, Space 32, Page Up 33, Page Down
    // 34, End 35, Home 36, Left 37, Up 38, Right 39, Down 40.
    virtual void HotCaptionKey(int key, bool shift, bool ctrl, bool alt) = 0;
    enum HotKey
    {
        KeyEscape = 27,
        KeySpace = 32,
        KeyPageUp = 33,
        KeyPageDown = 34,
        KeyEnd = 35,
        KeyHome = 36,
        KeyLeft = 37,
        KeyUp = 38,
        KeyRight = 39,
        KeyDown = 40,
    };
};
