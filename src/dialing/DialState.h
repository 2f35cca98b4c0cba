#pragma once

#include "shell/DialStatus.h"

#include <QString>

// The dial as the main window's logic sees it: its status, and the number
// the next dial dials.
class DialState : public DialStatus
{
public:
    // The number a dial request dials: the selected entry's, or the one typed
    // into Manual Dial.
    virtual QString CurrentNumber() const = 0;
    virtual void setCurrentNumber(const QString& number) = 0;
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
