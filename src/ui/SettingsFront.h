#pragma once

#include <QString>

class SettingsStore;
struct Platform;
struct ProgramConstants;

// What the settings dialog's logic asks of the main window's logic: the
// settings, the platform, the dial prompt it sets and the list's colours it
// previews. MainForm implements it.
class SettingsFront
{
public:
    virtual ~SettingsFront() = default;

    virtual SettingsStore& settingsStore() = 0;
    virtual Platform& platform() = 0;
    virtual const ProgramConstants& constants() const = 0;
    virtual void setDialPrompt(const QString& text) = 0;

    // The list's text colour, background colour and bold font, as shown.
    virtual qint32 listForecolor() const = 0;
    virtual qint32 listBackcolor() const = 0;
    virtual bool listBold() const = 0;
    virtual void setListAppearance(qint32 fore, qint32 back, bool bold) = 0;
};
