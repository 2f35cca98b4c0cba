#pragma once

#include "ui/SettingsForm.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class SettingsFront;

// The settings dialog frmSettings over SettingsForm. Modal; closed only by OK
// with a valid dial wait or by Cancel (Escape and the window manager's close
// count as Cancel).
class SettingsDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(SettingsFront& form, QWidget* parent = nullptr);

    SettingsForm& logic() { return m_logic; }

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showControls();
    void chooseDevice(int port, QPoint at);

    SettingsForm m_logic;
    QRadioButton* m_ports[4] = {};
    QCheckBox* m_speakerphone = nullptr;
    QCheckBox* m_bold = nullptr;
    QLineEdit* m_wait = nullptr;
    QWidget* m_command1 = nullptr;
    QLabel* m_portNotes = nullptr;
    int m_height = 0; // without the port notes
};
