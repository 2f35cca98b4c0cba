/*
 * Lets the user set the home region and outside line, and saves them on OK. The constructor builds
 * m_choice on the settings store and shows its rules in a DialingRulesBox; edits stay in that box
 * until accept hands them to m_choice.keep, whose answer decides whether the dialog closes. The
 * box's settled signal is not connected here, so a pause in typing saves nothing.
 */
#include "DialingRulesDialog.h"

#include "dialing/DialingRulesEngine.h"
#include "directory/DirectoryStore.h"
#include "import/DialingRulesBox.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "settings/SettingsStore.h"
#include "shell/FormFront.h"
#include "shell/ProgramConstants.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// CustomizeWindowHint turns off the default title bar hints, leaving just the title and the close
// button asked for here.
DialingRulesDialog::DialingRulesDialog(FormFront& form, const DialingRulesEngine& engine,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_form(form), m_choice(form.settingsStore(), engine.regions())
{
    setObjectName(QStringLiteral("frmDialingRules"));
    setWindowTitle(QStringLiteral("Dialing Rules"));
    setWindowModality(Qt::ApplicationModal);
    paintDialogGrey(this);
    setFont(dialogFont(true));

    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(QStringLiteral("Numbers from links and imported contacts are made "
                                            "dialable from your home region."),
                             this);
    about->setObjectName(QStringLiteral("lblDialingRules"));
    about->setWordWrap(true);
    about->setFont(dialogFont(false));
    layout->addWidget(about);
    m_box = new DialingRulesBox(m_choice, this);
    layout->addWidget(m_box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &DialingRulesDialog::accept);
    // Cancel, Escape and the close button end in QDialog's own reject, so keep is not called.
    connect(cancel, &QPushButton::clicked, this, &DialingRulesDialog::reject);
    // Enter in the boxes confirms what they show; only OK keeps it.
    m_box->regionBox()->setFocus(Qt::OtherFocusReason);
}

void DialingRulesDialog::accept()
{
    switch (m_choice.keep(m_box->homeRegion(), m_box->outsideLine())) {
    case DialingRulesChoice::Kept::NotSaved:
        // The dialog stays open and the boxes keep what the user entered, so OK can be pressed
        // again.
        m_form.platform().dialogs.message(
            m_form.constants().AppTitle,
            QStringLiteral("Unable to save %1: the dialing rules are as they were.")
                .arg(m_choice.iniPath()),
            MessageIcon::Exclamation);
        return;
    case DialingRulesChoice::Kept::Refused:
        // The refused entry gives way to the rules m_choice holds, and the dialog stays open
        // without a message.
        m_box->showRules(m_choice.rules());
        return;
    // Unchanged rules close the dialog just as newly kept ones do.
    case DialingRulesChoice::Kept::Unchanged:
    case DialingRulesChoice::Kept::Kept:
        break;
    }
    QDialog::accept();
}
