#pragma once

#include "dialing/DialingRulesChoice.h"

#include <QDialog>

class DialingRulesBox;
class DialingRulesEngine;
class MainForm;

// Dialing Rules, from the main window's window menu: the home region and the
// outside line, whenever the user wants to set them. OK keeps them in the
// settings file; Cancel (or Escape) leaves the file as it was. Modal.
class DialingRulesDialog final : public QDialog
{
    Q_OBJECT

public:
    DialingRulesDialog(MainForm& form, const DialingRulesEngine& engine, QWidget* parent = nullptr);

    DialingRulesBox* rulesBox() const { return m_box; }

    void accept() override;

private:
    MainForm& m_form;
    DialingRulesChoice m_choice;
    DialingRulesBox* m_box = nullptr;
};
