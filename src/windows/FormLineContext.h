#pragma once

#include "dialing/LineContext.h"
#include "ui/MainForm.h"

// The lines' context as the program fills it today: the settings the main
// window's logic holds, the rules in the settings file, its status panel and
// its end.
class FormLineContext final : public LineContext
{
public:
    explicit FormLineContext(MainForm& form) : m_form(form) {}

    LineSettings lineSettings() const override
    {
        const Settings& s = m_form.settings;
        return {s.CommPort, s.RTSEnabled, s.Pause1,      s.Pause2,
                s.Pause3,   s.Pause4,     s.PortDevices, s.PhoneNames};
    }
    DialingRules dialingRules() const override
    {
        return DialingRules::fromSettingsFile(m_form.constants().IniFilePath);
    }
    void setStatus(const QString& text) override { m_form.setStatus(text); }
    bool ended() const override { return m_form.ended(); }

private:
    MainForm& m_form;
};
