#pragma once

// The dial as start-up, the ends of the program and the hand-overs see it,
// without knowing the dial cycle that owns it: whether a dial runs, and the
// two requests that reach a running dial from outside, to stop it and to end
// the program once it has hung up.
class DialStatus
{
public:
    virtual ~DialStatus() = default;

    virtual bool DialInProgress() const = 0;

    // Stops the running dial at its next step.
    virtual void requestAbort() = 0;

    // While on, the program ends as soon as the running dial has hung up.
    virtual bool DelayedUnload() const = 0;
    virtual void setDelayedUnload(bool on) = 0;
};
