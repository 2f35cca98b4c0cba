/*
 * Each button handler checks its boxes or the selection, changes the shared directory list, writes
 * the files, and then signals the window to reread the boxes and move the focus. A refused action
 * beeps or shows a message and leaves the list as it was. Delete takes two presses, with m_confirm
 * holding the state between them, and the same flag turns Close into Cancel. Both ways of closing
 * meet in closePath, which puts the selection back on the first entry before the main window is
 * told that the editor is gone.
 */
#include "DirectoryEditor.h"

#include "directory/DirectoryEntry.h"
#include "directory/DirectoryList.h"
#include "directory/DirectoryStore.h"
#include "platform/Dialogs.h"
#include "platform/NumberCharacters.h"
#include "platform/Platform.h"
#include "shell/ProgramConstants.h"
#include "ui/EditorFront.h"
#include "ui/MainView.h"

using DirectoryEntry::trimBlanks;

DirectoryEditor::DirectoryEditor(EditorFront& form, QObject* parent) : QObject(parent), m_form(form)
{}

QString DirectoryEditor::cmdDeleteCaption() const
{
    return m_confirm ? QStringLiteral("Confirm &Delete") : QStringLiteral("&Delete");
}

QString DirectoryEditor::cmdCloseCaption() const
{
    return m_confirm ? QStringLiteral("&Cancel") : QStringLiteral("&Close");
}

// The captions are worked out from m_confirm when they are read, so the flag has to change before
// the signal goes out.
void DirectoryEditor::setConfirm(bool on)
{
    m_confirm = on;
    Q_EMIT captionsChanged();
}

// Serves the two save buttons. Delete does not use it, because it writes the two files at
// different moments.
void DirectoryEditor::saveBothFiles()
{
    // A failure has been told to the user; the list keeps the change.
    (void)m_form.directory().saveBothFiles();
}

void DirectoryEditor::beep()
{
    m_form.platform().dialogs.beep();
}

void DirectoryEditor::Load()
{
    Text1 = NamePlaceholder;
    Text2 = NumberPlaceholder;
    Text3.clear();
    Text4.clear();
    const DirectoryList& list = m_form.directory().list();
    // With nothing selected the edit boxes stay empty, and cmdSaveEdited_Click then answers with a
    // beep.
    if (list.selectedIndex() >= 0) {
        const DirectoryEntry::EditorFields fields =
            DirectoryEntry::SplitEntryForEditor(list.at(list.selectedIndex()));
        Text3 = fields.name;
        Text4 = fields.number;
    }
    Q_EMIT boxesChanged();
}

void DirectoryEditor::offerNewEntry(const QString& name, const QString& number)
{
    // Control codes go first and the cut comes last, so that dropped characters do not use up the
    // typing limit.
    Text1 = InsertableText(name).left(TypingLimit);
    QString held;
    for (const QChar c : number) {
        if (NumberCharacterHeld(c.unicode()))
            held += c;
    }
    Text2 = held.trimmed().left(TypingLimit);
    Q_EMIT boxesChanged();
    Q_EMIT focusRequested(Text1.trimmed().isEmpty() ? Control::Text1 : Control::cmdSave);
}

void DirectoryEditor::cmdSave_Click()
{
    if (trimBlanks(Text1).isEmpty() || trimBlanks(Text2).isEmpty()) {
        beep();
        return;
    }
    // The padded name goes back into the box, so it shows there even when the entry is refused
    // further down.
    Text1 = DirectoryEntry::PadEntryName(Text1);
    qsizetype leading = 0;
    while (leading < Text2.size() && Text2[leading] == u' ')
        ++leading;
    const QString entry = DirectoryEntry::BuildEntry(Text1, Text2.mid(leading));
    Q_EMIT boxesChanged();

    // The placeholder that Load put into the name box is not accepted as a name, whatever number
    // stands beside it. The boxes keep their texts here and when the list is full; only a
    // successful insert clears them.
    if (trimBlanks(entry.left(18)) == NamePlaceholder) {
        beep();
    } else if (m_form.directory().list().insert(entry) < 0) {
        m_form.platform().dialogs.message(
            m_form.constants().AppTitle,
            QStringLiteral("The directory holds %1 entries, as many as it can. Delete one "
                           "before adding another.")
                .arg(DirectoryList::MaxEntries),
            MessageIcon::Exclamation);
    } else {
        saveBothFiles();
        Text1.clear();
        Text2.clear();
        Q_EMIT boxesChanged();
    }
    Q_EMIT focusRequested(Control::cmdClose);
}

void DirectoryEditor::cmdSaveEdited_Click()
{
    DirectoryList& list = m_form.directory().list();
    const int selected = list.selectedIndex();
    if (selected < 0) {
        beep();
        return;
    }
    if (trimBlanks(Text3).isEmpty() || trimBlanks(Text4).isEmpty()) {
        beep();
        return;
    }
    Text3 = DirectoryEntry::PadEntryName(Text3);
    const QString entry = DirectoryEntry::BuildEntry(Text3, trimBlanks(Text4));
    // Removing first frees a place, so an entry can be edited even when the list is full. The
    // insert takes no position: the list decides where the changed entry goes.
    list.removeAt(selected);
    list.insert(entry);
    saveBothFiles();
    Text3.clear();
    Text4.clear();
    Q_EMIT boxesChanged();
    Q_EMIT focusRequested(Control::cmdClose);
}

void DirectoryEditor::cmdDelete_Click()
{
    DirectoryList& list = m_form.directory().list();
    const int selected = list.selectedIndex();
    if (selected < 0) {
        beep();
        return;
    }
    if (!m_confirm) {
        setConfirm(true);
        return;
    }
    // The mirror is written while the list still holds the entry, so it keeps
    // the deleted entry until the next change.
    DirectoryStore& directory = m_form.directory();
    // A failure to write either file has been told to the user by then.
    const bool writable = directory.filesWritable();
    // Asked once for both files. When they cannot be written, the entry still leaves the list and
    // neither file is touched.
    if (writable)
        (void)directory.saveFile(directory.mirrorPath());
    list.removeAt(selected);
    if (writable)
        (void)directory.saveFile(directory.directoryPath());
    setConfirm(false);
    m_form.setStatus(QStringLiteral("Select entry from directory."));
    Text3.clear();
    Text4.clear();
    Q_EMIT boxesChanged();
    Q_EMIT focusRequested(Control::cmdClose);
}

void DirectoryEditor::cmdClose_Click()
{
    if (m_confirm) {
        setConfirm(false);
        return;
    }
    closePath();
}

// Unlike Close, this does not stop at a pending confirmation, since the window is already going.
void DirectoryEditor::ClosedFromOutside()
{
    if (m_confirm)
        setConfirm(false);
    closePath();
}

void DirectoryEditor::closePath()
{
    // Closing the window can lead back here through ClosedFromOutside. The flag is not cleared
    // again, so the path runs once for each editor object.
    if (m_closing)
        return;
    m_closing = true;
    DirectoryList& list = m_form.directory().list();
    if (list.count() > 0) {
        // Selecting runs the selection handler; selecting the entry that is
        // already selected must run it too.
        if (list.selectedIndex() == 0)
            m_form.SelectionHandler();
        else
            list.setSelectedIndex(0);
    }
    m_form.view().repaintList();
    Q_EMIT closeRequested();
    m_form.EditorClosed();
}

QString DirectoryEditor::InsertableText(const QString& piece)
{
    const auto isControl = [](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127;
    };
    QString out;
    out.reserve(piece.size());
    bool pendingBlank = false;
    for (const QChar c : piece) {
        // A run only notes that a blank is due, and the next ordinary character writes it. A line
        // end before "Ann", a line end and a tab before "Lee" and a line end after it thus give
        // "Ann Lee".
        if (isControl(c)) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank)
            out += u' ';
        pendingBlank = false;
        out += c;
    }
    return out;
}

bool DirectoryEditor::NumberKeyTyped(int character)
{
    if (NumberCharacterPasses(character))
        return true;
    beep();
    return false;
}
