#pragma once

#include "platform/WindowFront.h"

class QWidget;

// The real windows: Qt's modal window, and the main window raised, and
// activated or not, through the window manager.
class QtWindowFront final : public WindowFront
{
public:
    explicit QtWindowFront(QWidget* mainWindow) : m_window(mainWindow) {}

    bool modalWindowOpen() const override;
    void bringToFront() override;
    void raiseWithoutFocus() override;
    void refuseFocus(bool on) override;

private:
    QWidget* m_window;
};
