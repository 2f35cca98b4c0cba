#include "DirectoryEditorWindow.h"

#include "import/ImportWindow.h"
#include "ui/MainForm.h"
#include "ui/TextFit.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>

namespace {

// A key types its text the way the line edit itself decides: a text that
// starts with a control code (Backspace, Enter, Tab, Delete's "\x7f") or a key
// held with Ctrl alone types nothing, and keeps its own meaning.
bool typesCharacter(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || text.front().category() == QChar::Other_Control)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

// A box of the editor.
// - What the user puts in by any route (typing, the paste keys, the menu's
//   Paste, the middle button, a drop, an input method) passes through
//   DirectoryEditor::InsertableText, so no line end ever reaches an entry, and
//   stops at 35 characters; the program itself may put a longer text in (a
//   name filled out to 45).
// - A number box passes each typed character through the editor's filter;
//   pasted and dropped text is not filtered.
// - A text the program puts in leaves the insertion point at the start. When
//   the focus arrives by the keyboard or by the program, the text from the
//   insertion point to the end is selected, so that typing replaces it; a
//   click places the insertion point where it lands and selects nothing.
class EntryBox final : public QLineEdit
{
public:
    EntryBox(QWidget* parent, DirectoryEditor* numberFilter)
        : QLineEdit(parent), m_numberFilter(numberFilter)
    {}

    void setProgramText(const QString& text)
    {
        setText(text);
        setCursorPosition(0);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Paste)) {
            pasteFrom(QClipboard::Clipboard);
            event->accept();
            return;
        }
        if (!typesCharacter(event) || isReadOnly()) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        const QString typed = event->text();
        QString piece = numberFiltered(typed);
        piece = DirectoryEditor::InsertableText(piece).left(room(selectedText().size()));
        if (piece == typed)
            QLineEdit::keyPressEvent(event);
        else if (!piece.isEmpty())
            insert(piece);
        event->accept();
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        const QString commit = event->commitString();
        if (commit.isEmpty() || isReadOnly()) {
            QLineEdit::inputMethodEvent(event);
            return;
        }
        // What an input method commits is typed too.
        const QString piece = DirectoryEditor::InsertableText(numberFiltered(commit))
                                  .left(room(selectedText().size() + event->replacementLength()));
        if (piece == commit) {
            QLineEdit::inputMethodEvent(event);
            return;
        }
        QInputMethodEvent changed(event->preeditString(), event->attributes());
        changed.setCommitString(piece, event->replacementStart(), event->replacementLength());
        QLineEdit::inputMethodEvent(&changed);
        event->setAccepted(changed.isAccepted());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The middle button pastes the X11 selection where its press put the
        // insertion point.
        if (event->button() == Qt::MiddleButton && !isReadOnly() &&
            QGuiApplication::clipboard()->supportsSelection()) {
            deselect();
            pasteFrom(QClipboard::Selection);
            event->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu* menu = createStandardContextMenu();
        if (!menu)
            return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The menu's Paste takes the same way as the paste keys.
        const QString paste = QLineEdit::tr("&Paste");
        for (QAction* action : menu->actions()) {
            if (action->text().section(u'\t', 0, 0) != paste)
                continue;
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { pasteFrom(QClipboard::Clipboard); });
        }
        menu->popup(event->globalPos());
    }
    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* data = event->mimeData();
        const bool movedWithin = event->source() == this && event->dropAction() == Qt::MoveAction;
        if (!data || !data->hasText() || isReadOnly() || movedWithin) {
            QLineEdit::dropEvent(event);
            return;
        }
        // A drop inserts at the drop point and leaves the rest of the text.
        QMimeData piece;
        piece.setText(DirectoryEditor::InsertableText(data->text()).left(room(0)));
        QDropEvent changed(event->position(), event->possibleActions(), &piece, event->buttons(),
                           event->modifiers());
        changed.setDropAction(event->dropAction());
        QLineEdit::dropEvent(&changed);
        event->setDropAction(changed.dropAction());
        event->setAccepted(changed.isAccepted());
    }
    void focusInEvent(QFocusEvent* event) override
    {
        const int insertion = hasSelectedText() ? selectionStart() : cursorPosition();
        QLineEdit::focusInEvent(event);
        const bool arrives = [&] {
            switch (event->reason()) {
            case Qt::MouseFocusReason: // the click places the insertion point
            case Qt::PopupFocusReason: // back from a menu over the box
                return false;
            case Qt::ActiveWindowFocusReason:
                // The window coming back gives the box back as it was left; a
                // box the focus moved to while the window was inactive (the
                // first box of a window that opens, the Tab of the Always on
                // Top hand-over) receives it now.
                return !m_keptWhileInactive;
            default:
                return true;
            }
        }();
        m_keptWhileInactive = false;
        if (arrives) {
            // The insertion point stays at the start of the selection, where
            // the next arrival starts from too.
            const int end = int(text().size());
            setSelection(end, insertion - end);
        }
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        m_keptWhileInactive = event->reason() == Qt::ActiveWindowFocusReason;
        QLineEdit::focusOutEvent(event);
    }

private:
    // How many characters the user may still put in when `replaced` of them go.
    int room(qsizetype replaced) const
    {
        return std::max(0, DirectoryEditor::TypingLimit - int(text().size() - replaced));
    }
    QString numberFiltered(const QString& typed) const
    {
        if (!m_numberFilter)
            return typed;
        QString kept;
        for (const QChar c : typed) {
            if (m_numberFilter->NumberKeyTyped(c.unicode()))
                kept += c;
        }
        return kept;
    }
    void pasteFrom(QClipboard::Mode mode)
    {
        if (isReadOnly())
            return;
        const QString piece =
            DirectoryEditor::InsertableText(QGuiApplication::clipboard()->text(mode))
                .left(room(selectedText().size()));
        if (!piece.isEmpty() || hasSelectedText())
            insert(piece);
    }

    DirectoryEditor* m_numberFilter;
    bool m_keptWhileInactive = false;
};

DirectoryEditorWindow::DirectoryEditorWindow(MainForm& form, const DialingRulesEngine& rules,
                                             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_editor(form)
{
    setObjectName(QStringLiteral("frmVoskDir"));
    setWindowTitle(QStringLiteral("Add or Change Tarnivel Pro97 Entries        "));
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
    m_delete = button(remove, "cmdDelete", QString(), 384);
    m_close = button(dialog, "cmdClose", QString(), 384);

    using C = DirectoryEditor::Control;
    m_controls = {{C::Text1, m_text1},      {C::Text2, m_text2},   {C::cmdSave, save},
                  {C::Text3, m_text3},      {C::Text4, m_text4},   {C::cmdSaveEdited, saveEdited},
                  {C::cmdDelete, m_delete}, {C::cmdClose, m_close}};
    const QList<QWidget*> order{m_text1, m_text2,    save,     m_text3,
                                m_text4, saveEdited, m_delete, m_close};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // What the user types goes into the editor's boxes.
    connect(m_text1, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_editor.Text1 = s; });
    connect(m_text2, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_editor.Text2 = s; });
    connect(m_text3, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_editor.Text3 = s; });
    connect(m_text4, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_editor.Text4 = s; });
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
        if (QWidget* target = m_controls.value(c))
            target->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_editor, &DirectoryEditor::closeRequested, this, [this] {
        m_closingByPath = true;
        close();
    });

    // A contacts file dropped anywhere on the editor opens the import window;
    // text dropped into a box stays the box's.
    const ContactDrop::Handler importDropped = [&form, &rules,
                                                this](const DroppedContacts& dropped) {
        ImportWindow::open(form, rules, dropped, this);
    };
    ContactDrop::watch(this, ContactDrop::Others::Refuse, importDropped);
    for (QLineEdit* line : {m_text1, m_text2, m_text3, m_text4})
        ContactDrop::watch(line, ContactDrop::Others::PassOn, importDropped);

    // Load: centred on the screen, the boxes filled, the normal captions.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    m_editor.Load();
    showCaptions();
    m_text1->setFocus(Qt::OtherFocusReason);
}

void DirectoryEditorWindow::showBoxes()
{
    const QList<QPair<EntryBox*, QString*>> boxes{{m_text1, &m_editor.Text1},
                                                  {m_text2, &m_editor.Text2},
                                                  {m_text3, &m_editor.Text3},
                                                  {m_text4, &m_editor.Text4}};
    for (const auto& [line, text] : boxes) {
        if (line->text() != *text)
            line->setProgramText(*text);
    }
}

void DirectoryEditorWindow::showCaptions()
{
    m_delete->setText(m_editor.cmdDeleteCaption());
    m_close->setText(m_editor.cmdCloseCaption());
    TextFit::shrinkToFit(this);
}

void DirectoryEditorWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closingByPath) {
        // Closed by the window manager or the session: run what Close runs.
        m_closingByPath = true;
        m_editor.ClosedFromOutside();
    }
    event->accept();
}
