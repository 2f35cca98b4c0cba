/*
 * Keeps what the settings dialog has selected and carries it to the settings, the main list and
 * the phone lookup. Load() takes in the stored values; after that, port and speakerphone clicks go
 * into the shared settings values at once, while the bold font and the dial wait stay in members
 * until cmdOK_Click(). Colour choices go to the list as a preview, which OK saves and Cancel takes
 * back. controlsChanged makes the dialog read everything again, so state has to be set before it
 * is emitted. Phone lists arrive through signals connected in the constructor.
 */
#include "SettingsForm.h"

#include "platform/CommControl.h"
#include "platform/PhoneConnector.h"
#include "platform/Platform.h"
#include "platform/SerialPortList.h"

#include "platform/Dialogs.h"
#include "settings/SettingsStore.h"
#include "shell/ProgramConstants.h"
#include "ui/SettingsFront.h"

#include <cmath>

SettingsForm::SettingsForm(SettingsFront& form, QObject* parent) : QObject(parent), m_form(form)
{
    PhoneConnector& phones = m_form.platform().phones;
    // Bound to this object, so a late answer cannot reach a form already destroyed. The bare name
    // travels beside the menu text, so that DeviceChosen() is given "Pixel 8" and not "Pixel 8
    // (phone)".
    connect(&phones, &PhoneConnector::phonesListed, this, [this](const QList<PairedPhone>& paired) {
        QList<PhoneChoice> choices;
        for (const PairedPhone& phone : paired)
            choices.append({phone.name + QStringLiteral(" (phone)"),
                            PhoneDevice::forAddress(phone.address), phone.name});
        Q_EMIT phonesOffered(choices);
    });
    connect(&phones, &PhoneConnector::listFailed, this,
            [this](const QString& message, const QString& brief) {
                // The two texts change places here: the connector sends the whole message first,
                // the menu's signal takes the brief one first. Both are strings, so a mix-up would
                // still compile.
                Q_EMIT phonesUnavailable(brief, message);
            });
}

void SettingsForm::Load()
{
    const Settings& s = m_form.settingsStore().values();
    // Going through the click methods also normalises the shared values: a stored port of 7
    // becomes 1 there too, not just on the screen.
    OptionClicked(s.CommPort >= 1 && s.CommPort <= 4 ? s.CommPort : 1);
    // Only -1 counts as bold, whereas any speakerphone value but 0 counts as on.
    cbBoldFont = s.BoldFont == -1;
    cbSPhone_Click(s.Speakerphone != 0);
    Text1 = QString::number(s.DialWaitSecs);
    // Setting Text1 tells nobody, so this last signal is what brings the dial wait into its box.
    Q_EMIT controlsChanged();
}

void SettingsForm::DeviceChosen(int port, const QString& device, const QString& phoneName)
{
    SettingsStore& settings = m_form.settingsStore();
    // Like every other option, a choice that cannot be written holds for the run.
    (void)settings.setPortDevice(port, device);
    // The phone is named by the name the user knows it by, in the dial's
    // prompt and here; its address alone says nothing to most (a name that
    // is empty once cleaned is not kept).
    if (const QString address = PhoneDevice::address(device); !address.isEmpty())
        (void)settings.setPhoneName(address, phoneName);
    // Comes last because its controlsChanged rebuilds the tips and notes from the device and phone
    // name stored above.
    OptionClicked(port);
}

QString SettingsForm::PortDevice(int port) const
{
    return m_form.settingsStore().values().PortDevices.value(port);
}

QString SettingsForm::PortOverride(int port)
{
    // Port 3 gives TARNIVEL_COM3. The result is the variable's name, not its value, and a variable
    // set to nothing counts as unset.
    const QString variable = QStringLiteral("TARNIVEL_COM%1").arg(port);
    return qEnvironmentVariableIsEmpty(variable.toLatin1().constData()) ? QString() : variable;
}

QString SettingsForm::PortTip(int port) const
{
    // Describes the device that deviceFor() settles on, which need not be the one stored for the
    // port.
    const QString device =
        CommControl::deviceFor(port, m_form.settingsStore().values().PortDevices.value(port));
    QString tip;
    if (PhoneDevice::isPhone(device)) {
        const QString name =
            m_form.settingsStore().values().PhoneNames.value(PhoneDevice::address(device));
        // Both arguments go in with one arg() call: a phone name that itself contains "%2" is then
        // shown as it is, not filled in.
        tip = name.isEmpty() ? device + QStringLiteral(" (phone)")
                             : QStringLiteral("%1 (phone, %2)").arg(name, device);
    } else {
        tip = device + (SerialPortList::present(device) ? QStringLiteral(" (present)")
                                                        : QStringLiteral(" (not present)"));
    }
    if (const QString variable = PortOverride(port); !variable.isEmpty())
        tip += QStringLiteral("\nSet by %1: a device chosen here applies once it is unset.")
                   .arg(variable);
    return tip + QStringLiteral("\nRight-click (or press the Menu key) to choose a serial "
                                "device or a paired phone.");
}

QString SettingsForm::PortNote(int port) const
{
    QStringList said;
    const QString device =
        CommControl::deviceFor(port, m_form.settingsStore().values().PortDevices.value(port));
    if (PhoneDevice::isPhone(device)) {
        const QString address = PhoneDevice::address(device);
        const QString name = m_form.settingsStore().values().PhoneNames.value(address);
        // Falls back from the name to the address, then to the first 40 characters of the device
        // text, so a phone always has something to show.
        said << (name.isEmpty() ? (address.isEmpty() ? device.left(40) : address) : name) +
                    QStringLiteral(" (phone)");
    }
    if (const QString variable = PortOverride(port); !variable.isEmpty())
        said << QStringLiteral("set by ") + variable;
    // A named phone on an overridden port 2 reads "Pixel 8 (phone), set by TARNIVEL_COM2". A
    // serial device without an override leaves the list empty, and the dialog then shows no line
    // for the port.
    return said.join(QStringLiteral(", "));
}

void SettingsForm::ExplainPhones(const QString& why)
{
    m_form.platform().dialogs.message(m_form.constants().AppTitle, why, MessageIcon::Information);
}

QString SettingsForm::NoPairedPhones()
{
    return QStringLiteral("No phone paired with this computer offers hands-free calls. Pair "
                          "the phone in the desktop's Bluetooth settings (or with "
                          "bluetoothctl), then open this menu again.");
}

void SettingsForm::AskPhones()
{
    m_form.platform().phones.listPhones();
}

void SettingsForm::OptionClicked(int port)
{
    // Takes the port as given: Load() has already limited the stored one, and the dialog's buttons
    // pass 1 to 4.
    m_port = port;
    m_form.settingsStore().values().CommPort = qint16(port);
    Q_EMIT controlsChanged();
}

void SettingsForm::cbSPhone_Click(bool checked)
{
    m_speakerphone = checked;
    m_form.settingsStore().values().Speakerphone = checked ? -1 : 0;
    // The dialog answers with setChecked(), which does not emit clicked(), so the refresh does not
    // come back here as another click.
    Q_EMIT controlsChanged();
}

bool SettingsForm::Text1KeyTyped(int character)
{
    if (character == 13)
        return false;
    // Compares character codes, so digits of other scripts are refused along with letters.
    if (character >= '0' && character <= '9')
        return true;
    m_form.platform().dialogs.beep();
    return false;
}

void SettingsForm::Text1Changed(const QString& text)
{
    Text1 = text;
    if (Text1.size() > 2) {
        Text1.clear();
        // The dialog empties its box in answer, which calls this method again with an empty text;
        // that is short enough to end the round.
        Q_EMIT controlsChanged();
    }
}

void SettingsForm::cmdForecolor_Click()
{
    const qint32 chosen = m_form.platform().dialogs.pickColour(m_form.listForecolor());
    // Only the list changes here. The stored colours stay as they were, which is what lets
    // cmdCancel_Click() bring them back.
    m_form.setListAppearance(chosen, m_form.listBackcolor(), m_form.listBold());
    Q_EMIT focusToCommand1();
}

void SettingsForm::cmdBackcolor_Click()
{
    const qint32 chosen = m_form.platform().dialogs.pickColour(m_form.listBackcolor());
    m_form.setListAppearance(m_form.listForecolor(), chosen, m_form.listBold());
    Q_EMIT focusToCommand1();
}

double SettingsForm::DialWaitValue(const QString& text)
{
    // Leading blanks, a sign, digits and one decimal point; the rest is ignored.
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    QString number;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        number += text[pos++];
    bool point = false;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c.isDigit() && c.unicode() < 128)
            number += c;
        else if (c == u'.' && !point)
            point = true, number += c;
        else
            break;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    // ".5" gives 0 and "9." gives 9. A blank box or a lone sign does not convert and counts as 0,
    // so OK accepts it.
    return ok ? std::nearbyint(value) : 0.0;
}

bool SettingsForm::cmdOK_Click()
{
    SettingsFront& f = m_form;
    Settings& s = f.settingsStore().values();
    f.setDialPrompt(s.Speakerphone == -1 ? QStringLiteral("Turn on speakerphone")
                                         : QStringLiteral("Lift telephone handset"));
    const double wait = DialWaitValue(Text1);
    // The check is on the rounded number: "10" and "-1" are refused, and the emptied box waits for
    // a new entry with the dialog still open.
    if (wait < 0 || wait > 9) {
        f.platform().dialogs.message(
            f.constants().AppTitle,
            QStringLiteral("Invalid Entry for Dial Wait.  Must be integer from 0 to 9."),
            MessageIcon::None);
        Text1.clear();
        Q_EMIT controlsChanged();
        return false;
    }
    const bool bold = cbBoldFont;
    // The colours are those the list shows now, previews included; the bold choice reaches the
    // list here for the first time.
    f.setListAppearance(f.listForecolor(), f.listBackcolor(), bold);
    // The six keys, in this order, each written whether it changed or not.
    SettingsStore& settings = f.settingsStore();
    settings.setForecolor(f.listForecolor());
    settings.setBackcolor(f.listBackcolor());
    settings.setCommPort(m_port >= 1 && m_port <= 4 ? m_port : 1);
    settings.setSpeakerphone(s.Speakerphone != 0);
    // The cast loses nothing: the value is whole and from 0 to 9 by now.
    settings.setDialWaitSecs(int(wait));
    settings.setBoldFont(bold);
    return true;
}

void SettingsForm::cmdCancel_Click()
{
    // Bold passes through unchanged, since the colour previews never alter it. Port and
    // speakerphone clicks are not undone here.
    m_form.setListAppearance(m_form.settingsStore().values().Forecolor,
                             m_form.settingsStore().values().Backcolor, m_form.listBold());
}
