#pragma once

#include "dialing/DialState.h"

// The dial as a test sets it: a dial "runs" while inProgress is set, and what
// the program asks of it is kept for the test to look at.
class FakeDial final : public DialState
{
public:
    bool inProgress = false;
    QString number;
    bool abortRequested = false;
    bool delayedUnload = false;

    bool DialInProgress() const override { return inProgress; }
    QString CurrentNumber() const override { return number; }
    void setCurrentNumber(const QString& text) override { number = text; }
    void requestAbort() override { abortRequested = true; }
    bool DelayedUnload() const override { return delayedUnload; }
    void setDelayedUnload(bool on) override { delayedUnload = on; }
};
