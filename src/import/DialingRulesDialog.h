#pragma once

#include "dialing/DialingRulesChoice.h"

#include <QDialog>

class DialingRulesBox;
class DialingRulesEngine;
class FormFront;

// Dialing Rules, from the main window's window menu: the home region and the
// outside line, whenever the user wants to set them. OK keeps them in the
// settings file; Cancel (or Escape) leaves the file as it was. Modal.
class DialingRulesDialog final : public QDialog
{
    Q_OBJECT

public:
    DialingRulesDialog(FormFront& form, const DialingRulesEngine& engine,
                       QWidget* parent = nullptr);

    DialingRulesBox* rulesBox() const { return m_box; }

    void accept() override;

private:
    FormFront& m_form;
    DialingRulesChoice m_choice;
    DialingRulesBox* m_box = nullptr;
};
