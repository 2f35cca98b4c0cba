#pragma once

#include <QDialog>

// The About box frmVoskAbt: the icon, the program's name, its version and an
// OK button.
class AboutBox final : public QDialog
{
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);
};
