#pragma once

#include "dialing/LineContext.h"
#include "settings/SettingsStore.h"
#include "shell/FormFront.h"

// The lines' context as the program fills it: the settings and the dialing
// rules from the settings store, the main window's status panel and its end.
class FormLineContext final : public LineContext
{
public:
    FormLineContext(FormFront& form, const SettingsStore& settings)
        : m_form(form), m_settings(settings)
    {}

    LineSettings lineSettings() const override
    {
        const Settings& s = m_settings.values();
        return {s.CommPort, s.RTSEnabled, s.Pause1,      s.Pause2,
                s.Pause3,   s.Pause4,     s.PortDevices, s.PhoneNames};
    }
    DialingRules dialingRules() const override { return DialingRules::fromStore(m_settings); }
    void setStatus(const QString& text) override { m_form.setStatus(text); }
    bool ended() const override { return m_form.ended(); }
    bool held() const override { return m_held && m_held(); }
    // What tells whether a modal window holds the line: the dial cycle's.
    void setHeld(std::function<bool()> held) { m_held = std::move(held); }

private:
    FormFront& m_form;
    const SettingsStore& m_settings;
    std::function<bool()> m_held;
};
