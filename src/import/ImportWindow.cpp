#include "ImportWindow.h"

#include "directory/DirectoryStore.h"
#include "import/DialingRulesBox.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/UntilTurnedTo.h"
#include "settings/SettingsStore.h"
#include "shell/FormFront.h"
#include "shell/ProgramConstants.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

ImportWindow::ImportWindow(FormFront& form, const DialingRulesEngine& engine, ContactSource source,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_form(form), m_choice(form.settingsStore(), engine.regions()),
      m_import(form.directory(), form.platform().dialogs, form.constants().AppTitle,
               std::move(source), engine, m_choice.rules())
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Import Contacts"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    paintDialogGrey(this);
    setFont(dialogFont(true));
    const Twips t(this);
    resize(t.px(9000), t.px(6000));

    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(QStringLiteral("Entries from %1:").arg(m_import.source().name), this);
    file->setObjectName(QStringLiteral("lblFile"));
    file->setTextFormat(Qt::PlainText);
    layout->addWidget(file);

    // The rules the numbers are made dialable by, as the settings file keeps
    // them: a choice the user settles on judges every number again.
    m_rulesBox = new DialingRulesBox(m_choice, this);
    layout->addWidget(m_rulesBox);
    connect(m_rulesBox, &DialingRulesBox::settled, this, &ImportWindow::applyRules);

    if (m_import.showsMapping()) {
        // Column names that tell nothing certain: the guess, for the user to check.
        auto* columns = new QGroupBox(QStringLiteral("Which column holds what"), this);
        columns->setObjectName(QStringLiteral("fraColumns"));
        auto* grid = new QGridLayout(columns);
        const CsvTable& table = m_import.source().table;
        const QList<CsvColumns::Role> roles = {
            CsvColumns::Role::Unused,     CsvColumns::Role::FullName,
            CsvColumns::Role::GivenName,  CsvColumns::Role::MiddleName,
            CsvColumns::Role::FamilyName, CsvColumns::Role::Organization,
            CsvColumns::Role::Number,
        };
        // Only the columns whose use is a guess: one known by its name, or
        // empty, is as the export meant it.
        int shown = 0;
        for (int c = 0; c < table.header.size(); ++c) {
            if (m_import.mapping().columns[c].known)
                continue;
            // A column's name is the file's: shown short and without control characters.
            const QString columnName = ContactName::cleaned(table.header[c]).left(40);
            auto* name = new QLabel(columnName, columns);
            name->setTextFormat(Qt::PlainText);
            name->setFont(dialogFont(false));
            auto* role = new QComboBox(columns);
            role->setObjectName(QStringLiteral("cboColumn%1").arg(c + 1));
            role->setAccessibleName(QStringLiteral("Use of column %1").arg(columnName));
            for (const CsvColumns::Role r : roles)
                role->addItem(CsvColumns::roleText(r), int(r));
            role->setCurrentIndex(role->findData(int(m_import.mapping().columns[c].role)));
            name->setBuddy(role);
            grid->addWidget(name, shown / 3, (shown % 3) * 2);
            grid->addWidget(role, shown / 3, (shown % 3) * 2 + 1);
            ++shown;
            connect(role, &QComboBox::activated, this, [this, role, c] {
                m_import.setColumnRole(c, CsvColumns::Role(role->currentData().toInt()));
                // A use that was refused is not shown as taken.
                role->setCurrentIndex(role->findData(int(m_import.mapping().columns[c].role)));
            });
        }
        if (const qsizetype others = table.header.size() - shown; others > 0) {
            auto* rest = new QLabel(
                others == 1
                    ? QStringLiteral("The other column is known by its name, or empty.")
                    : QStringLiteral("The other %1 columns are known by their names, or empty.")
                          .arg(others),
                columns);
            rest->setObjectName(QStringLiteral("lblKnownColumns"));
            rest->setFont(dialogFont(false));
            grid->addWidget(rest, (shown + 2) / 3, 0, 1, -1);
        }
        // Many columns scroll in a box of their own, so that the window keeps
        // its size and the list its room.
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("scrColumns"));
        scroll->setWidget(columns);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumHeight(std::min(columns->sizeHint().height() + 2, t.px(2000)));
        layout->addWidget(scroll);
    }

    // Checking many at once: all, none, or the numbers of one kind.
    auto* checks = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Check &All"), this);
    all->setObjectName(QStringLiteral("cmdCheckAll"));
    auto* none = new QPushButton(QStringLiteral("Check &None"), this);
    none->setObjectName(QStringLiteral("cmdCheckNone"));
    auto* byKind = new QPushButton(QStringLiteral("Check by &Kind"), this);
    byKind->setObjectName(QStringLiteral("cmdCheckKind"));
    auto* kinds = new QMenu(byKind);
    kinds->setObjectName(QStringLiteral("mnuKinds"));
    kinds->setAccessibleName(QStringLiteral("Kinds to check"));
    // The kinds as the rows hold them when the menu opens: a column's use
    // or the rules may have changed them.
    connect(kinds, &QMenu::aboutToShow, this, [this, kinds] {
        kinds->clear();
        for (const QString& kind : m_import.kinds()) {
            QAction* action = kinds->addAction(QString(kind).replace(u'&', QStringLiteral("&&")));
            connect(action, &QAction::triggered, this, [this, kind] { m_import.checkKind(kind); });
        }
    });
    byKind->setMenu(kinds);
    byKind->setEnabled(!m_import.kinds().isEmpty());
    connect(&m_import, &QAbstractItemModel::modelReset, byKind,
            [this, byKind] { byKind->setEnabled(!m_import.kinds().isEmpty()); });
    for (QPushButton* button : {all, none, byKind}) {
        button->setAutoDefault(false);
        checks->addWidget(button);
    }
    checks->addStretch();
    layout->addLayout(checks);
    connect(all, &QPushButton::clicked, &m_import, &ContactImport::checkAll);
    connect(none, &QPushButton::clicked, &m_import, &ContactImport::checkNone);

    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("lstImport"));
    m_list->setAccessibleName(QStringLiteral("Entries to import"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setFont(dialogFont(false));
    m_list->setModel(&m_import);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(ContactImport::NameColumn, t.px(3400));
    m_list->setColumnWidth(ContactImport::KindColumn, t.px(800));
    m_list->setColumnWidth(ContactImport::NumberColumn, t.px(2200));
    layout->addWidget(m_list, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_room = new QLabel(this);
    m_room->setObjectName(QStringLiteral("lblRoom"));
    // Past the directory's room, one press keeps the first ones that fit.
    m_fit = new QPushButton(this);
    m_fit->setObjectName(QStringLiteral("cmdCheckFirst"));
    m_fit->setAutoDefault(false);
    connect(m_fit, &QPushButton::clicked, &m_import, &ContactImport::checkOnlyWhatFits);
    auto* room = new QHBoxLayout;
    room->addWidget(m_room);
    room->addWidget(m_fit);
    room->addStretch();
    layout->addWidget(m_count);
    layout->addLayout(room);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_importButton = new QPushButton(QStringLiteral("&Import"), this);
    m_importButton->setObjectName(QStringLiteral("cmdImport"));
    m_importButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(m_importButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(&m_import, &ContactImport::countChanged, this, &ImportWindow::showCount);
    connect(m_importButton, &QPushButton::clicked, this, [this] {
        // A region typed but not yet settled (Alt+I leaves the box where it
        // is) holds before anything is added.
        applyRules();
        if (!m_import.canImport())
            return;
        // The report stands alone, once the window is gone; nothing of the
        // window acts while it is up (a screen reader still reaches a
        // hidden window's buttons, and a second Import would run inside
        // the first).
        setEnabled(false);
        hide();
        m_import.Import();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    showCount();
    // Whatever the file, the window opens whole on its screen, title bar and
    // frame included; the list gives up room first.
    if (const QScreen* screen = parent ? parent->screen() : this->screen()) {
        const QSize room = screen->availableGeometry().size() - QSize(t.px(300), t.px(900));
        resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
    }
    // Enter in the list presses nothing: a user going down the rows with
    // Space does not import by a slip of the finger (nor does it in the
    // rules' boxes, which take it themselves).
    m_list->installEventFilter(this);
    m_list->setFocus(Qt::OtherFocusReason);
    if (m_import.rowCount() > 0)
        m_list->setCurrentIndex(m_import.index(0, ContactImport::NameColumn));
}

bool ImportWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ImportWindow::applyRules()
{
    switch (m_choice.keep(m_rulesBox->homeRegion(), m_rulesBox->outsideLine())) {
    case DialingRulesChoice::Kept::NotSaved:
        m_form.platform().dialogs.message(
            m_form.constants().AppTitle,
            QStringLiteral("Unable to save %1: the home region and outside line hold for this "
                           "import only.")
                .arg(m_choice.iniPath()),
            MessageIcon::Exclamation);
        break;
    case DialingRulesChoice::Kept::Unchanged:
    case DialingRulesChoice::Kept::Kept:
    case DialingRulesChoice::Kept::Refused:
        break;
    }
    m_import.setRules(m_choice.rules());
    // What holds now, whether or not the change was taken.
    m_rulesBox->showRules(m_choice.rules());
}

void ImportWindow::reject()
{
    // Cancelled, the rules are as they were when the window opened.
    if (m_choice.restore() == DialingRulesChoice::Kept::NotSaved)
        m_form.platform().dialogs.message(
            m_form.constants().AppTitle,
            QStringLiteral("Unable to save %1: the home region and outside line could not be "
                           "put back as they were.")
                .arg(m_choice.iniPath()),
            MessageIcon::Exclamation);
    QDialog::reject();
}

// Brings all that depends on the checked entries up to date: the two texts, the button that keeps
// what fits, and Import. Runs once from the constructor and then at each countChanged.
void ImportWindow::showCount()
{
    m_count->setText(m_import.countText());
    m_count->setAccessibleName(m_import.countText());
    m_room->setText(m_import.roomText());
    m_room->setAccessibleName(m_import.roomText());
    const int room = m_import.roomLeft();
    m_fit->setText(room == 1 ? QStringLiteral("Check only the &first one")
                             : QStringLiteral("Check only the &first %1").arg(room));
    // Shown only when the model has something to say about room and at least one entry fits. With
    // a room of 0 the text above would offer "the first 0", but the button is hidden.
    m_fit->setVisible(!m_import.roomText().isEmpty() && room > 0);
    m_importButton->setEnabled(m_import.canImport());
}

ImportWindow* ImportWindow::open(FormFront& form, const DialingRulesEngine& engine,
                                 const DroppedContacts& contacts, QWidget* parent)
{
    const bool data = contacts.path.isEmpty();
    Result<ContactSource, ContactFailure> read =
        data ? ContactFile::readData(contacts.data, contacts.name, contacts.format)
             : ContactFile::readFile(contacts.path);
    if (!read) {
        form.platform().dialogs.message(form.constants().AppTitle, read.error().message,
                                        MessageIcon::Exclamation);
        return nullptr;
    }
    ImportWindow* window = openSource(form, engine, std::move(read).value(), parent);
    // Dropped contacts have no file's name: "Entries from the dropped contacts:".
    if (data && !contacts.name.isEmpty()) {
        if (auto* file = window->findChild<QLabel*>(QStringLiteral("lblFile"))) {
            QString name = contacts.name;
            name[0] = name[0].toLower();
            file->setText(QStringLiteral("Entries from %1:").arg(name));
        }
    }
    return window;
}

ImportWindow* ImportWindow::openOffered(FormFront& form, const DialingRulesEngine& engine,
                                        ContactSource source, QWidget* parent)
{
    auto* window = new ImportWindow(form, engine, std::move(source), parent);
    if (auto* file = window->findChild<QLabel*>(QStringLiteral("lblFile")))
        file->setText(QStringLiteral("This file came from another program.\n") + file->text());
    holdUntilTurnedTo(*window);
    window->show();
    window->raise();
    return window;
}

ImportWindow* ImportWindow::openSource(FormFront& form, const DialingRulesEngine& engine,
                                       ContactSource source, QWidget* parent)
{
    auto* window = new ImportWindow(form, engine, std::move(source), parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
