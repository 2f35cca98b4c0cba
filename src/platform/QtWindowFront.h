#pragma once

#include "dialing/DialHandOver.h"

class QWidget;

// The real windows: Qt's modal window, and the main window raised and
// activated through the window manager.
class QtWindowFront final : public WindowFront
{
public:
    explicit QtWindowFront(QWidget* mainWindow) : m_window(mainWindow) {}

    bool modalWindowOpen() const override;
    void bringToFront() override;

private:
    QWidget* m_window;
};
