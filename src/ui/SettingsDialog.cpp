#include "SettingsDialog.h"

#include "platform/CommControl.h"
#include "platform/PlainText.h"
#include "platform/SerialPortList.h"
#include "platform/Twips.h"
#include "ui/SettingsFront.h"
#include "ui/TextFit.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

namespace {

// The dial-wait box Text1. Only the characters that a key types go through the
// filter; Tab and Shift+Tab move the focus, Escape cancels the dialog, and
// keys that type nothing (Delete, the arrows, Home, End) work as usual.
class DialWaitBox final : public QLineEdit
{
public:
    DialWaitBox(SettingsForm& logic, QWidget* parent) : QLineEdit(parent), m_logic(logic) {}

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // Arriving from the keyboard or the program, the first character is
        // selected, so that a digit typed replaces it. A click places the
        // insertion point where the user clicked; a window or menu that gives
        // the focus back leaves the box as it was.
        switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            setSelection(0, 1);
            break;
        default:
            break;
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            break;
        default:
            if (!event->text().isEmpty() && !m_logic.Text1KeyTyped(event->text().at(0).unicode())) {
                event->accept();
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    SettingsForm& m_logic;
};

} // namespace

SettingsDialog::SettingsDialog(SettingsFront& form, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_logic(form)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Tarnivel Pro97 Settings    "));
    setModal(true);
    const Twips t(this);
    setFixedSize(t.px(3372), t.px(3660));
    paintDialogGrey(this);
    setFont(dialogFont(true));

    auto button = [this, &t](const char* name, const QString& caption, QRect twips) {
        auto* push = new QPushButton(caption, this);
        push->setObjectName(QString::fromLatin1(name));
        push->setAutoDefault(false); // Enter presses no button
        push->setGeometry(t.rect(twips.x(), twips.y(), twips.width(), twips.height()));
        return push;
    };
    auto label = [this, &t](const char* name, const QString& text, QRect twips) {
        auto* panel = new QLabel(text, this);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setGeometry(t.rect(twips.x(), twips.y(), twips.width(), twips.height()));
        return panel;
    };

    QPushButton* ok = button("cmdOK", QStringLiteral("&OK"), QRect(1728, 216, 1500, 348));

    auto* ports = new QGroupBox(QStringLiteral("Modem Port"), this);
    ports->setObjectName(QStringLiteral("Frame3D1"));
    ports->setGeometry(t.rect(168, 120, 1404, 1548));
    const QRect portPlaces[4] = {
        {360, 216, 756, 348}, {360, 504, 756, 348}, {360, 816, 756, 348}, {360, 1128, 780, 324}};
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(QStringLiteral("COM%1").arg(i + 1), ports);
        option->setObjectName(QStringLiteral("Option3D%1").arg(i + 1));
        const QRect& r = portPlaces[i];
        option->setGeometry(t.rect(r.x(), r.y(), r.width(), r.height()));
        connect(option, &QRadioButton::clicked, &m_logic,
                [this, i] { m_logic.OptionClicked(i + 1); });
        // The device a port stands for is chosen from its button's menu
        // (right-click, the Menu key or Shift+F10).
        option->setContextMenuPolicy(Qt::CustomContextMenu);
        option->installEventFilter(this);
        connect(option, &QWidget::customContextMenuRequested, this,
                [this, i](QPoint at) { chooseDevice(i + 1, m_ports[i]->mapToGlobal(at)); });
        m_ports[i] = option;
    }

    m_speakerphone = new QCheckBox(this);
    m_speakerphone->setObjectName(QStringLiteral("cbSPhone"));
    m_speakerphone->setGeometry(t.rect(1752, 744, 372, 420));
    connect(m_speakerphone, &QCheckBox::clicked, &m_logic, &SettingsForm::cbSPhone_Click);
    QLabel* speakerLabel =
        label("Panel3D2", QStringLiteral("Speakerphone Message"), QRect(1992, 768, 1250, 396));
    speakerLabel->setWordWrap(true);
    speakerLabel->setBuddy(m_speakerphone);
    // The box has no caption of its own: a screen reader names it by its label.
    m_speakerphone->setAccessibleName(speakerLabel->text());

    m_bold = new QCheckBox(QStringLiteral("    Bold Font"), this);
    m_bold->setObjectName(QStringLiteral("cbBoldFont"));
    m_bold->setAccessibleName(m_bold->text().trimmed());
    m_bold->setGeometry(t.rect(1752, 1320, 1476, 252));
    connect(m_bold, &QCheckBox::toggled, &m_logic, [this](bool on) { m_logic.cbBoldFont = on; });

    auto* waitFrame = new QGroupBox(QStringLiteral("Dial Wait"), this);
    waitFrame->setObjectName(QStringLiteral("Frame3D2"));
    waitFrame->setGeometry(t.rect(168, 1824, 3036, 660));
    m_wait = new DialWaitBox(m_logic, this);
    m_wait->setObjectName(QStringLiteral("Text1"));
    m_wait->setMaxLength(2);
    m_wait->setFont(dialogFont(false));
    QPalette white = m_wait->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    m_wait->setPalette(white);
    m_wait->setGeometry(t.rect(504, 2076, 324, 288));
    connect(m_wait, &QLineEdit::textChanged, &m_logic, &SettingsForm::Text1Changed);
    QLabel* seconds =
        label("Panel3D3", QStringLiteral("Seconds (0 to 9)"), QRect(1032, 2112, 1956, 252));
    seconds->setBuddy(m_wait);
    // Named by its frame, described by its label, as a screen reader says it.
    m_wait->setAccessibleName(waitFrame->title());
    m_wait->setAccessibleDescription(seconds->text());

    QPushButton* back =
        button("cmdBackcolor", QStringLiteral("&Backcolor"), QRect(168, 2664, 1404, 348));
    QPushButton* fore =
        button("cmdForecolor", QStringLiteral("&Forecolor"), QRect(1800, 2664, 1404, 348));
    back->setAccessibleDescription(QStringLiteral("Background colour of the list"));
    fore->setAccessibleDescription(QStringLiteral("Text colour of the list"));
    QPushButton* cancel =
        button("cmdCancel", QStringLiteral("&Cancel"), QRect(168, 3144, 3036, 348));
    // Below the visible area: it only takes the focus after a colour choice.
    m_command1 = button("Command1", QStringLiteral("Command1"), QRect(864, 4752, 1500, 348));
    // What a port stands for where its caption cannot say (a phone by name,
    // a device the environment sets), one line a port, under Cancel; the
    // dialog grows to show it only while there is something to say.
    m_portNotes = label("PortNotes", QString(), QRect(168, 3552, 3036, 252));
    m_portNotes->setTextFormat(Qt::PlainText); // a phone's name is shown as written
    m_portNotes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_portNotes->setWordWrap(true);
    m_portNotes->hide();
    m_height = height();

    connect(ok, &QPushButton::clicked, this, [this] {
        if (m_logic.cmdOK_Click())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &SettingsDialog::reject);
    connect(fore, &QPushButton::clicked, &m_logic, &SettingsForm::cmdForecolor_Click);
    connect(back, &QPushButton::clicked, &m_logic, &SettingsForm::cmdBackcolor_Click);
    connect(&m_logic, &SettingsForm::focusToCommand1, m_command1,
            [this] { m_command1->setFocus(Qt::OtherFocusReason); });
    connect(&m_logic, &SettingsForm::controlsChanged, this, &SettingsDialog::showControls);

    m_logic.Load();
    TextFit::shrinkToFit(this);
    // Centred from top to bottom, flush against the right edge of the screen.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() - width(), area.y() + (area.height() - height()) / 2);
    }
}

void SettingsDialog::chooseDevice(int port, QPoint at)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuPortDevice"));
    menu.setTitle(QStringLiteral("COM%1").arg(port));
    menu.setAccessibleName(menu.title()); // what a screen reader calls it
    // One tick, on the port's stored choice: the device chosen for it, or the
    // standard device when none is (even where that device is also listed).
    const QString chosen = m_logic.PortDevice(port);
    auto* alternatives = new QActionGroup(&menu);
    alternatives->setExclusive(true);
    auto add = [&menu, &chosen, alternatives](const QString& text, const QString& device) {
        // Names come from the system and the phone: an "&" is shown, not a mnemonic.
        QAction* action = menu.addAction(QString(text).replace(u'&', QStringLiteral("&&")));
        action->setData(device);
        action->setCheckable(true);
        action->setChecked(device == chosen);
        alternatives->addAction(action);
        return action;
    };
    const QList<SerialPortChoice> choices = SerialPortList::available();
    for (const SerialPortChoice& choice : choices) {
        add(choice.description.isEmpty()
                ? choice.device
                : choice.device + QStringLiteral("  ") + choice.description,
            choice.device);
    }
    if (choices.isEmpty())
        menu.addAction(QStringLiteral("No serial devices found"))->setEnabled(false);
    // The paired phones that can place a call, by the names the user knows.
    // The Bluetooth service is asked without waiting: the menu opens at once
    // and the phones take the place of the note below when the answer comes.
    menu.addSeparator();
    QAction* looking = menu.addAction(QStringLiteral("Looking for paired phones..."));
    looking->setEnabled(false);
    // "About phones...": the whole reason, in a message box.
    const auto explain = [this, &menu, looking](const QString& why) {
        auto* about = new QAction(QStringLiteral("About phones..."), &menu);
        about->setObjectName(QStringLiteral("mnuAboutPhones"));
        connect(about, &QAction::triggered, &m_logic, [this, why] { m_logic.ExplainPhones(why); });
        menu.insertAction(looking, about);
        return about;
    };
    const auto answered = [&menu, looking](QAction* first) {
        // Where the keyboard's highlight was on the note, it moves on with it.
        const bool wasActive = menu.activeAction() == looking;
        menu.removeAction(looking);
        if (wasActive && first)
            menu.setActiveAction(first);
    };
    connect(&m_logic, &SettingsForm::phonesOffered, &menu,
            [&menu, looking, add, answered, explain](const QList<PhoneChoice>& phones) {
                if (!menu.actions().contains(looking))
                    return; // an answer to an earlier menu's question
                QAction* first = nullptr;
                if (phones.isEmpty()) {
                    auto* none = new QAction(QStringLiteral("No paired phones"), &menu);
                    none->setEnabled(false);
                    menu.insertAction(looking, none);
                    first = explain(SettingsForm::NoPairedPhones());
                }
                for (const PhoneChoice& phone : phones) {
                    QAction* action = add(phone.text, phone.device);
                    action->setProperty("phoneName", phone.name);
                    menu.removeAction(action);
                    menu.insertAction(looking, action);
                    if (!first)
                        first = action;
                }
                answered(first);
            });
    // The item says it in a few words, so the menu stays narrow; the whole
    // reason is one step away.
    connect(&m_logic, &SettingsForm::phonesUnavailable, &menu,
            [&menu, looking, answered, explain](const QString& brief, const QString& why) {
                if (!menu.actions().contains(looking))
                    return;
                auto* said = new QAction(brief, &menu);
                said->setEnabled(false);
                menu.insertAction(looking, said);
                answered(explain(why));
            });
    m_logic.AskPhones();
    menu.addSeparator();
    add(QStringLiteral("Standard device (%1)").arg(CommControl::standardDevice(port)), QString());
    QAction* picked = menu.exec(at);
    // An item that only explains has no device to choose.
    if (picked && picked->isCheckable())
        m_logic.DeviceChosen(port, picked->data().toString(),
                             picked->property("phoneName").toString());
}

void SettingsDialog::showControls()
{
    QStringList notes;
    for (int i = 0; i < 4; ++i) {
        m_ports[i]->setChecked(m_logic.selectedPort() == i + 1);
        // A phone's name comes from the phone: shown as written.
        const QString tip = m_logic.PortTip(i + 1);
        m_ports[i]->setToolTip(plainTip(tip));
        m_ports[i]->setAccessibleDescription(tip);
        if (const QString note = m_logic.PortNote(i + 1); !note.isEmpty())
            notes << QStringLiteral("COM%1: %2").arg(i + 1).arg(note);
    }
    const QString text = notes.join(u'\n');
    m_portNotes->setText(text);
    m_portNotes->setAccessibleName(text);
    const Twips t(this);
    const int lines = int(notes.size());
    // A long phone name wraps rather than being cut off.
    m_portNotes->resize(m_portNotes->width(),
                        lines > 0 ? m_portNotes->heightForWidth(m_portNotes->width()) + t.px(60)
                                  : t.px(252));
    m_portNotes->setVisible(lines > 0);
    setFixedHeight(lines > 0 ? m_portNotes->geometry().bottom() + t.px(120) : m_height);
    // Command1 stays out of sight below the dialog, however far it grows.
    m_command1->move(m_command1->x(), std::max(t.px(4752), height() + t.px(120)));
    m_speakerphone->setChecked(m_logic.cbSPhone());
    m_bold->setChecked(m_logic.cbBoldFont);
    if (m_wait->text() != m_logic.Text1)
        m_wait->setText(m_logic.Text1);
}

void SettingsDialog::reject()
{
    m_logic.cmdCancel_Click();
    QDialog::reject();
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 4; ++i) {
        if (watched != m_ports[i] || event->type() != QEvent::KeyPress)
            continue;
        // The keyboard's ways to a context menu: the Menu key and Shift+F10.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            chooseDevice(i + 1, m_ports[i]->mapToGlobal(m_ports[i]->rect().center()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
