#include "EntryBox.h"

#include "ui/DirectoryEditor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>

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

EntryBox::EntryBox(QWidget* parent, DirectoryEditor* numberFilter)
    : QLineEdit(parent), m_numberFilter(numberFilter)
{}

void EntryBox::setProgramText(const QString& text)
{
    setText(text);
    setCursorPosition(0);
}

void EntryBox::keyPressEvent(QKeyEvent* event)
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

void EntryBox::inputMethodEvent(QInputMethodEvent* event)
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

void EntryBox::mouseReleaseEvent(QMouseEvent* event)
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

void EntryBox::contextMenuEvent(QContextMenuEvent* event)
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
        connect(action, &QAction::triggered, this, [this] { pasteFrom(QClipboard::Clipboard); });
    }
    menu->popup(event->globalPos());
}

void EntryBox::dropEvent(QDropEvent* event)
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

void EntryBox::focusInEvent(QFocusEvent* event)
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

void EntryBox::focusOutEvent(QFocusEvent* event)
{
    m_keptWhileInactive = event->reason() == Qt::ActiveWindowFocusReason;
    QLineEdit::focusOutEvent(event);
}

int EntryBox::room(qsizetype replaced) const
{
    return std::max(0, DirectoryEditor::TypingLimit - int(text().size() - replaced));
}

QString EntryBox::numberFiltered(const QString& typed) const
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

void EntryBox::pasteFrom(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString piece = DirectoryEditor::InsertableText(QGuiApplication::clipboard()->text(mode))
                              .left(room(selectedText().size()));
    if (!piece.isEmpty() || hasSelectedText())
        insert(piece);
}
