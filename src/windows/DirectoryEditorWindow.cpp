/*
 * Puts a DirectoryEditor on the screen as a fixed window of four panes and leaves the decisions to
 * it. Typed text and button clicks go to the editor; its signals come back to refresh the boxes
 * and captions, move the focus or close the window. The connections are made before Load(), so
 * that what it signals is shown. A flag shared by the close request and closeEvent() keeps the
 * editor from being told of a close it asked for itself.
 */
#include "DirectoryEditorWindow.h"

#include "import/ImportWindow.h"
#include "platform/Twips.h"
#include "ui/TextFit.h"
#include "windows/EntryBox.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

DirectoryEditorWindow::DirectoryEditorWindow(FormFront& form, EditorFront& editor,
                                             const DialingRulesEngine& rules, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_editor(editor)
{
    setObjectName(QStringLiteral("frmVoskDir"));
    setWindowTitle(QStringLiteral("Add or Change Tarnivel Pro97 Entries        "));
    // The window deletes itself once closed, so it has to be created with new, and a plain pointer
    // to it is not valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    const Twips t(this);
    setFixedSize(t.px(6156), t.px(2868));
    paintDialogGrey(this);
    setFont(dialogFont(true));

    auto pane = [this, &t](const char* name, const char* caption, QRect twips) {
        auto* frame = new QGroupBox(QString::fromLatin1(caption), this);
        frame->setObjectName(QString::fromLatin1(name));
        frame->setGeometry(t.rect(twips.x(), twips.y(), twips.width(), twips.height()));
        return frame;
    };
    // The left edge and the top count from the pane, not the window: 230 + 2412 = 2642 stays
    // inside a pane 2844 wide. The name boxes pass no filter; the number boxes pass the editor.
    auto box = [&t](QWidget* pane, const char* name, int top, DirectoryEditor* filter) {
        auto* line = new EntryBox(pane, filter);
        line->setObjectName(QString::fromLatin1(name));
        line->setFont(dialogFont(false));
        line->setGeometry(t.rect(230, top, 2412, 288));
        return line;
    };
    auto button = [&t](QWidget* pane, const char* name, const QString& caption, int top) {
        auto* push = new QPushButton(caption, pane);
        push->setObjectName(QString::fromLatin1(name));
        push->setAutoDefault(false);
        push->setGeometry(t.rect(552, top, 1812, 348));
        return push;
    };

    // The panes leave a gap of 132 between them and a margin of 168 at the right and bottom: 3144
    // + 2844 = 5988 of 6156 across, 1776 + 924 = 2700 of 2868 down. A change to one size means
    // working out the others again.
    QGroupBox* edit = pane("SSFrame1", "Edit Current Entry", QRect(168, 144, 2844, 1500));
    QGroupBox* add = pane("Frame3D2", "Add New Entry", QRect(3144, 144, 2844, 1500));
    QGroupBox* remove = pane("Frame3D1", "Delete Current Entry", QRect(168, 1776, 2844, 924));
    QGroupBox* dialog = pane("SSFrame2", "Dialog", QRect(3144, 1776, 2844, 924));

    m_text1 = box(add, "Text1", 288, nullptr);
    m_text1->setAccessibleName(QStringLiteral("New name"));
    m_text2 = box(add, "Text2", 696, &m_editor);
    m_text2->setAccessibleName(QStringLiteral("New number"));
    QPushButton* save = button(add, "cmdSave", QStringLiteral("&Save New Entry"), 1050);
    m_text3 = box(edit, "Text3", 288, nullptr);
    m_text3->setAccessibleName(QStringLiteral("Name of the current entry"));
    m_text4 = box(edit, "Text4", 696, &m_editor);
    m_text4->setAccessibleName(QStringLiteral("Number of the current entry"));
    QPushButton* saveEdited =
        button(edit, "cmdSaveEdited", QStringLiteral("Save &Edited Entry"), 1050);
    // Delete and Close start without a caption because theirs depend on the editor's state;
    // showCaptions() fills them in.
    m_delete = button(remove, "cmdDelete", QString(), 384);
    m_close = button(dialog, "cmdClose", QString(), 384);

    using C = DirectoryEditor::Control;
    // Lets the editor name a control without knowing its widget. A control added to the
    // enumeration needs an entry here, or a focus request for it does nothing.
    m_controls = {{C::Text1, m_text1},      {C::Text2, m_text2},   {C::cmdSave, save},
                  {C::Text3, m_text3},      {C::Text4, m_text4},   {C::cmdSaveEdited, saveEdited},
                  {C::cmdDelete, m_delete}, {C::cmdClose, m_close}};
    // Tab goes through the pane for new entries first, although the pane for the current entry
    // stands to its left.
    const QList<QWidget*> order{m_text1, m_text2,    save,     m_text3,
                                m_text4, saveEdited, m_delete, m_close};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // What the user types goes into the editor's boxes.
    connect(m_text1, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_editor.Text1 = s; });
    // textEdited reports the user's changes only; setText() does not emit it, so text set by the
    // program is not sent back as typing.
    connect(m_text2, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_editor.Text2 = s; });
    connect(m_text3, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_editor.Text3 = s; });
    connect(m_text4, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_editor.Text4 = s; });
    // Enter in a name box moves on to the number box of the same pane; it saves nothing.
    connect(m_text1, &QLineEdit::returnPressed, m_text2, [this] { m_text2->setFocus(); });
    connect(m_text3, &QLineEdit::returnPressed, m_text4, [this] { m_text4->setFocus(); });

    connect(save, &QPushButton::clicked, &m_editor, &DirectoryEditor::cmdSave_Click);
    connect(saveEdited, &QPushButton::clicked, &m_editor, &DirectoryEditor::cmdSaveEdited_Click);
    connect(m_delete, &QPushButton::clicked, &m_editor, &DirectoryEditor::cmdDelete_Click);
    connect(m_close, &QPushButton::clicked, &m_editor, &DirectoryEditor::cmdClose_Click);

    connect(&m_editor, &DirectoryEditor::boxesChanged, this, &DirectoryEditorWindow::showBoxes);
    connect(&m_editor, &DirectoryEditor::captionsChanged, this,
            &DirectoryEditorWindow::showCaptions);
    connect(&m_editor, &DirectoryEditor::focusRequested, this, [this](DirectoryEditor::Control c) {
        // A control missing from the table gives a null pointer, and the request is dropped.
        if (QWidget* target = m_controls.value(c))
            target->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_editor, &DirectoryEditor::closeRequested, this, [this] {
        // Has to be set before close(), which runs closeEvent() before it returns; otherwise the
        // editor would be told of an outside close as well.
        m_closingByPath = true;
        close();
    });

    // A contacts file dropped anywhere on the editor opens the import window;
    // text dropped into a box stays the box's.
    const ContactDrop::Handler importDropped = [&form, &rules,
                                                this](const DroppedContacts& dropped) {
        // The form and the rules are held by reference for as long as drops can arrive, so both
        // must outlive this window.
        ImportWindow::open(form, rules, dropped, this);
    };
    ContactDrop::watch(this, ContactDrop::Others::Refuse, importDropped);
    // The boxes are watched one by one because a drag over a box that accepts drops goes to the
    // box and not to the window behind it.
    for (QLineEdit* line : {m_text1, m_text2, m_text3, m_text4})
        ContactDrop::watch(line, ContactDrop::Others::PassOn, importDropped);

    // Load: centred on the screen, the boxes filled, the normal captions.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added because a second screen need not start at 0: one at x
        // 1920 and 1920 wide puts a window 400 wide at 1920 + 760 = 2680.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    m_editor.Load();
    // Called directly, so the two buttons get their captions even if Load() signals no change. The
    // boxes have no such call and rely on boxesChanged.
    showCaptions();
    // Comes after Load(), so the window opens on the new name even if a focus request was made on
    // the way.
    m_text1->setFocus(Qt::OtherFocusReason);
}

void DirectoryEditorWindow::showBoxes()
{
    const QList<QPair<EntryBox*, QString*>> boxes{{m_text1, &m_editor.Text1},
                                                  {m_text2, &m_editor.Text2},
                                                  {m_text3, &m_editor.Text3},
                                                  {m_text4, &m_editor.Text4}};
    for (const auto& [line, text] : boxes) {
        // A box that already shows the right text is left alone, which keeps the insertion point
        // where the user has it.
        if (line->text() != *text)
            line->setProgramText(*text);
    }
}

void DirectoryEditorWindow::showCaptions()
{
    m_delete->setText(m_editor.cmdDeleteCaption());
    m_close->setText(m_editor.cmdCloseCaption());
    // Follows the new captions, because whether a text fits can only be measured once it is in
    // place.
    TextFit::shrinkToFit(this);
}

void DirectoryEditorWindow::closeEvent(QCloseEvent* event)
{
    // The flag is already set when the editor asked for the close, and its part is then done.
    if (!m_closingByPath) {
        // Closed by the window manager or the session: run what Close runs.
        m_closingByPath = true;
        // The flag goes up before this call, so a close request made during it does not lead back
        // here.
        m_editor.ClosedFromOutside();
    }
    // No close is refused, and accepting it is what lets the window be deleted.
    event->accept();
}
