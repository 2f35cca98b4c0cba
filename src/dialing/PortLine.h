#pragma once

#include "dialing/Line.h"

class MainForm;

// The line the port in the settings stands for: the modem on a serial
// device, or a phone over Bluetooth when the port's device names one
// ("bluetooth:AA:BB:CC:DD:EE:FF"). The choice is made afresh for each dial
// and each Hangup Modem, and holds until its hang-up.
class PortLine final : public Line
{
public:
    PortLine(const MainForm& form, Line& modem, Line& phone);

    bool hasHandset() const override { return configured().hasHandset(); }
    QString callPrompt() const override { return configured().callPrompt(); }
    Result<void> checkNumber(const QString& number) const override
    {
        return configured().checkNumber(number);
    }
    Result<void, LineFailure> openForDial() override;
    void dial(const QString& number) override { m_current->dial(number); }
    QString waitingText() const override;
    void waitForNews() override { m_current->waitForNews(); }
    Progress progress() override { return m_current->progress(); }
    QString failureMessage() const override { return m_current->failureMessage(); }
    QString finalWord() const override { return m_current->finalWord(); }
    QString finalWordText() const override { return m_current->finalWordText(); }
    void hangUp() override { m_current->hangUp(); }
    Result<void, LineFailure> selectConfigured() override;
    Result<void, LineFailure> openForHangUp() override { return m_current->openForHangUp(); }

private:
    Line& configured() const;

    const MainForm& m_form;
    Line& m_modem;
    Line& m_phone;
    Line* m_current;
};
