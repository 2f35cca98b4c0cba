#pragma once

#include "platform/Platform.h"

// The X session's bell, the nearest thing Linux has to the system warning
// beep. Switching it off notes the volume it had, and switching it on gives
// that volume back (the server's default when the program never switched it
// off). Elsewhere than on X11 it does nothing.
class X11Bell final : public SystemBell
{
public:
    void setEnabled(bool on) override;

private:
    int m_savedPercent = -1; // -1: the server's default volume
    bool m_off = false;
};
