#pragma once

#include "ui/DirectoryEditor.h"

#include <QHash>
#include <QWidget>

class DialingRulesEngine;
class EntryBox;
class QPushButton;
class EditorFront;
class FormFront;

// The directory editor frmVoskDir: four panes, four boxes and four buttons
// over DirectoryEditor. Modeless; it deletes itself when it closes.
class DirectoryEditorWindow final : public QWidget
{
    Q_OBJECT

public:
    // rules makes the numbers of dropped contacts dialable.
    DirectoryEditorWindow(FormFront& form, EditorFront& editor, const DialingRulesEngine& rules,
                          QWidget* parent = nullptr);

    DirectoryEditor& editor() { return m_editor; }
    QWidget* control(DirectoryEditor::Control control) const { return m_controls.value(control); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showBoxes();
    void showCaptions();

    DirectoryEditor m_editor;
    EntryBox* m_text1 = nullptr;
    EntryBox* m_text2 = nullptr;
    EntryBox* m_text3 = nullptr;
    EntryBox* m_text4 = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_close = nullptr;
    QHash<DirectoryEditor::Control, QWidget*> m_controls;
    bool m_closingByPath = false;
};
