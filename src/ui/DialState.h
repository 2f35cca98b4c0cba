#pragma once

#include <QString>

// The dial as the main window's logic and the shell see it, without knowing
// the dial cycle that owns it: whether a dial runs, the number the next dial
// dials, and the two requests that reach a running dial from outside, to stop
// it and to end the program once it has hung up.
class DialState
{
public:
    virtual ~DialState() = default;

    virtual bool DialInProgress() const = 0;

    // The number a dial request dials: the selected entry's, or the one typed
    // into Manual Dial.
    virtual QString CurrentNumber() const = 0;
    virtual void setCurrentNumber(const QString& number) = 0;

    // Stops the running dial at its next step.
    virtual void requestAbort() = 0;

    // While on, the program ends as soon as the running dial has hung up.
    virtual bool DelayedUnload() const = 0;
    virtual void setDelayedUnload(bool on) = 0;
};

// Before a dial cycle is attached: no dial runs, and nothing is kept.
class NoDialState final : public DialState
{
public:
    bool DialInProgress() const override { return false; }
    QString CurrentNumber() const override { return {}; }
    void setCurrentNumber(const QString&) override {}
    void requestAbort() override {}
    bool DelayedUnload() const override { return false; }
    void setDelayedUnload(bool) override {}
};
