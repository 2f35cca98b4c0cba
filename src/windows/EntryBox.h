#pragma once

#include <QClipboard>
#include <QLineEdit>

class DirectoryEditor;

// A box of the directory editor.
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
    // numberFilter, when given, makes this a number box.
    EntryBox(QWidget* parent, DirectoryEditor* numberFilter);

    void setProgramText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // How many characters the user may still put in when `replaced` of them go.
    int room(qsizetype replaced) const;
    QString numberFiltered(const QString& typed) const;
    void pasteFrom(QClipboard::Mode mode);

    DirectoryEditor* m_numberFilter;
    bool m_keptWhileInactive = false;
};
