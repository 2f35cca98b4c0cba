#pragma once

#include "directory/DirectoryEntry.h"

#include <QObject>
#include <QString>

class EditorFront;

// The directory editor's logic: the texts of its four boxes, the captions of
// its Delete and Close buttons, and what each button does to the directory
// list and the two directory files. The current entry is always the one
// selected in the main window's list at the moment a button is pressed.
class DirectoryEditor final : public QObject
{
    Q_OBJECT

public:
    explicit DirectoryEditor(EditorFront& form, QObject* parent = nullptr);

    // The boxes: Text1 and Text2 add an entry, Text3 and Text4 edit the
    // current one. The window writes what the user types into them.
    QString Text1;
    QString Text2;
    QString Text3;
    QString Text4;

    // In the confirm state the next Delete deletes and Close cancels.
    bool confirmState() const { return m_confirm; }
    QString cmdDeleteCaption() const;
    QString cmdCloseCaption() const;

    // The controls in their tab order; where the focus goes after an action.
    enum class Control
    {
        Text1,
        Text2,
        cmdSave,
        Text3,
        Text4,
        cmdSaveEdited,
        cmdDelete,
        cmdClose,
    };

    // Fills the boxes as the window opens: the placeholders in the add pane,
    // the current entry's name and number in the edit pane.
    void Load();
    // Puts a name and number into the add pane, as if typed there (what a
    // box would not take left out), for the user to save or change; the
    // focus goes to the name when there is none, else to Save.
    void offerNewEntry(const QString& name, const QString& number);

    void cmdSave_Click();
    void cmdSaveEdited_Click();
    void cmdDelete_Click();
    void cmdClose_Click();
    // The window was closed some other way (the window manager can still
    // close it): the captions come back and the close path runs as for Close.
    void ClosedFromOutside();

    // The number boxes take control codes, digits, blanks and - ( ) . * ,
    // only (NumberCharacterPasses); anything else is discarded with a beep.
    // True when it passes.
    bool NumberKeyTyped(int character);
    // A piece of text on its way into a box, by any route, without control
    // codes (below 32, and 127): a line end would split the entry into two
    // lines of the file. Each run of them inside the piece becomes one blank;
    // a run at its start or end is dropped.
    static QString InsertableText(const QString& piece);

    static constexpr int TypingLimit = DirectoryEntry::EditorFieldLength;
    static inline const QString NamePlaceholder = DirectoryEntry::EditorNamePlaceholder;
    static inline const QString NumberPlaceholder = QStringLiteral("1-800-234-5678");

Q_SIGNALS:
    void boxesChanged();
    void captionsChanged();
    void focusRequested(DirectoryEditor::Control control);
    // The close path wants the window closed and unloaded.
    void closeRequested();

private:
    void setConfirm(bool on);
    void closePath();
    void saveBothFiles();
    void beep();

    EditorFront& m_form;
    bool m_confirm = false;
    bool m_closing = false;
};
