#pragma once

#include "platform/Platform.h"

// Ends the program at once: hides every window, so none asks to close again,
// and leaves every event loop.
class QtProgramControl final : public ProgramControl
{
public:
    void endNow() override;
};
