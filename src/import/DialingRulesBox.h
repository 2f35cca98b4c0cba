#pragma once

#include <QWidget>

class DialingRulesChoice;
class QComboBox;
class QLineEdit;
class QTimer;
struct DialingRules;

// The two boxes of the dialing rules, "Home region:" and "Outside line:", as
// the import window and the Dialing Rules dialog show them. The region is
// found by typing its name, blanks included ("United States"). settled()
// comes once the user has settled on a choice (Enter, leaving the box,
// choosing in the popup, or a pause after typing), not at every letter.
// Enter in either box confirms the choice only.
class DialingRulesBox final : public QWidget
{
    Q_OBJECT

public:
    DialingRulesBox(const DialingRulesChoice& choice, QWidget* parent = nullptr);

    QString homeRegion() const;
    QString outsideLine() const;
    // Shows these rules in the boxes.
    void showRules(const DialingRules& rules);

    QComboBox* regionBox() const { return m_region; }
    QLineEdit* outsideLineBox() const { return m_outsideLine; }

    // How long typing may pause before the choice counts as settled.
    static constexpr int SettleMs = 1500;

Q_SIGNALS:
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();

    const DialingRulesChoice& m_choice;
    QComboBox* m_region = nullptr;
    QLineEdit* m_outsideLine = nullptr;
    QTimer* m_pause = nullptr;
};
