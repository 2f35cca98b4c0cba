#pragma once

#include "platform/Result.h"

#include <QList>
#include <QObject>
#include <QString>

class SettingsFront;

// A paired phone as a port's menu offers it.
struct PhoneChoice
{
    QString text;   // "Pixel 8 (phone)"
    QString device; // "bluetooth:AA:BB:CC:DD:EE:FF", as kept for the port
    QString name;   // "Pixel 8"
};

// The settings dialog's logic: the port buttons, the speakerphone and bold
// boxes, the dial-wait box, the colour buttons with their preview in the main
// list, OK and Cancel. The dialog on screen shows it.
//
// The selections the dialog makes as it opens count as clicks: a stored port
// outside 1 to 4 shows as COM1 and becomes port 1 for this run, and any
// stored speakerphone value other than 0 becomes -1, so that what the dialog
// shows is what the program uses. Neither is written unless OK is pressed.
class SettingsForm final : public QObject
{
    Q_OBJECT

public:
    explicit SettingsForm(SettingsFront& form, QObject* parent = nullptr);

    // The controls: the selected port button (1 to 4), the two boxes and
    // the dial-wait text.
    int selectedPort() const { return m_port; }
    bool cbSPhone() const { return m_speakerphone; }
    bool cbBoldFont = false;
    QString Text1;

    void Load();

    // A click on Option3D1 to Option3D4: the port changes at once.
    void OptionClicked(int port);
    // A device chosen for a port from the port button's menu (empty: the
    // standard device): kept in the settings file at once, with a phone's
    // name, and the port selected as by a click.
    void DeviceChosen(int port, const QString& device, const QString& phoneName = {});
    // The device chosen for a port, empty for its standard device.
    QString PortDevice(int port) const;
    // The device a port stands for, and whether it is there; what the
    // environment decides about it; and where its menu is: the tooltip, as
    // plain text.
    QString PortTip(int port) const;
    // What the dialog says beside a port, empty when there is nothing to
    // say: the phone it stands for by name ("Pixel 8 (phone)"), and that
    // the environment sets it ("set by TARNIVEL_COM1"), where the choice
    // made here does not apply.
    QString PortNote(int port) const;
    // The environment variable that sets the port, empty where none does.
    static QString PortOverride(int port);
    // Shows, in a message box, the whole reason a port's menu gives in brief.
    void ExplainPhones(const QString& why);
    // Why a port's menu offers no phone when none is paired.
    static QString NoPairedPhones();
    // Asks for the paired phones a port can stand for: phonesOffered() or
    // phonesUnavailable() answers, from the event loop, without blocking.
    void AskPhones();

    // A click on cbSPhone: the speakerphone setting changes at once.
    void cbSPhone_Click(bool checked);

    // A character typed into the dial-wait box: Enter is swallowed quietly,
    // anything but a digit with a beep. True when the character goes in.
    bool Text1KeyTyped(int character);
    // The box's text changed; longer than 2 characters empties it.
    void Text1Changed(const QString& text);

    void cmdForecolor_Click();
    void cmdBackcolor_Click();

    // True when the dialog closes: the dial wait was from 0 to 9.
    bool cmdOK_Click();
    void cmdCancel_Click();

    // The dial-wait text as a number: the number at its start (0 when none),
    // rounded to whole, a half to the even neighbour.
    static double DialWaitValue(const QString& text);

Q_SIGNALS:
    // The paired phones, by name, for a port's menu.
    void phonesOffered(const QList<PhoneChoice>& phones);
    // Why there are none to offer (Bluetooth off or absent): in a few words
    // for the menu, and the whole message.
    void phonesUnavailable(const QString& brief, const QString& why);
    void controlsChanged();
    // After a colour choice the focus goes to the hidden Command1.
    void focusToCommand1();

private:
    SettingsFront& m_form;
    int m_port = 1;
    bool m_speakerphone = false;
};
