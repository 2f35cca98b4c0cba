#pragma once

#include "dialing/DialingRulesChoice.h"
#include "import/ContactDrop.h"
#include "import/ContactImport.h"

#include <QDialog>

class DialingRulesBox;
class QLabel;
class QPushButton;
class QTreeView;
class FormFront;

// The import window: the entries a contacts file gives, each with its check
// box, kind and number, and a note where it is unchecked or refused; for a
// CSV file whose columns were guessed, how each column is used. Import adds
// the checked entries; Cancel changes nothing. Check All, Check None and
// Check by Kind check many at once; past the directory's room, one button
// keeps the first ones that fit. Enter in the list presses nothing. Modal; it
// deletes itself when it closes.
class ImportWindow final : public QDialog
{
    Q_OBJECT

public:
    // engine makes the numbers dialable by the rules of the settings file.
    ImportWindow(FormFront& form, const DialingRulesEngine& engine, ContactSource source,
                 QWidget* parent = nullptr);

    ContactImport& import() { return m_import; }

    // Reads what was dropped or handed over and opens the window over parent;
    // what cannot be imported is told in a message, and no window opens.
    static ImportWindow* open(FormFront& form, const DialingRulesEngine& engine,
                              const DroppedContacts& contacts, QWidget* parent);
    // Opens the window for what has been read already.
    static ImportWindow* openSource(FormFront& form, const DialingRulesEngine& engine,
                                    ContactSource source, QWidget* parent);
    // The same for a file another program handed over: the window says so,
    // and takes no keys until the user turns to it.
    static ImportWindow* openOffered(FormFront& form, const DialingRulesEngine& engine,
                                     ContactSource source, QWidget* parent);

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCount();
    // Takes the home region and outside line the user settled on.
    void applyRules();

    FormFront& m_form;
    DialingRulesChoice m_choice;
    ContactImport m_import;
    DialingRulesBox* m_rulesBox = nullptr;
    QTreeView* m_list = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_room = nullptr;
    QPushButton* m_fit = nullptr;
    QPushButton* m_importButton = nullptr;
};
