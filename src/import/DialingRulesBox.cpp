#include "DialingRulesBox.h"

#include "dialing/DialingRulesChoice.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <functional>

namespace {

// A list of regions found by typing their names. Qt's own type-ahead in a
// combo box that cannot be edited ends at a blank, which opens the popup
// instead, so "United States" could not be typed.
class RegionBox final : public QComboBox
{
public:
    RegionBox(const DialingRulesChoice& choice, QWidget* parent)
        : QComboBox(parent), m_choice(choice)
    {}

    // Runs after every change the keys or the wheel make.
    std::function<void()> keyed;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString text = event->text();
        const bool typing =
            !text.isEmpty() && text.at(0).isPrint() &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Letters typed within a pause of each other make one name.
        const bool going = !m_typed.isEmpty() && m_clock.isValid() &&
                           m_clock.elapsed() < std::max(QApplication::keyboardInputInterval(),
                                                        DialingRulesBox::SettleMs);
        if (!going)
            m_typed.clear();
        // A blank starts no name: it still opens the popup.
        if (typing && (going || text != u" ")) {
            m_clock.restart();
            int at = m_choice.find(m_typed + text);
            if (at >= 0) {
                m_typed += text;
            } else if ((at = m_choice.find(text)) >= 0) {
                m_typed = text; // no name goes on so: a new one begins
            }
            if (at >= 0 && at != currentIndex())
                setCurrentIndex(at);
            if (keyed)
                keyed();
            event->accept();
            return;
        }
        m_typed.clear();
        m_inKeys = true;
        QComboBox::keyPressEvent(event);
        m_inKeys = false;
    }
    void wheelEvent(QWheelEvent* event) override
    {
        m_inKeys = true;
        QComboBox::wheelEvent(event);
        m_inKeys = false;
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        m_typed.clear();
        QComboBox::focusOutEvent(event);
    }

public:
    // Whether a change comes from the keys or the wheel, not from the popup.
    bool m_inKeys = false;

private:
    const DialingRulesChoice& m_choice;
    QString m_typed;
    QElapsedTimer m_clock;
};

} // namespace

DialingRulesBox::DialingRulesBox(const DialingRulesChoice& choice, QWidget* parent)
    : QWidget(parent), m_choice(choice)
{
    setObjectName(QStringLiteral("fraDialingRules"));
    const Twips t(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* regionLabel = new QLabel(QStringLiteral("Home &region:"), this);
    regionLabel->setObjectName(QStringLiteral("lblHomeRegion"));
    auto* region = new RegionBox(choice, this);
    m_region = region;
    m_region->setObjectName(QStringLiteral("cboHomeRegion"));
    m_region->setAccessibleName(QStringLiteral("Home region"));
    m_region->setFont(dialogFont(false));
    for (const DialingRulesChoice::Region& r : choice.regions())
        m_region->addItem(r.name, r.code);
    regionLabel->setBuddy(m_region);
    auto* outsideLabel = new QLabel(QStringLiteral("&Outside line:"), this);
    outsideLabel->setObjectName(QStringLiteral("lblOutsideLine"));
    m_outsideLine = new QLineEdit(this);
    m_outsideLine->setObjectName(QStringLiteral("txtOutsideLine"));
    m_outsideLine->setAccessibleName(QStringLiteral("Outside line"));
    m_outsideLine->setAccessibleDescription(
        QStringLiteral("Dialed before every number, such as 9, for a line out of an office "
                       "exchange"));
    m_outsideLine->setFont(dialogFont(false));
    m_outsideLine->setMaxLength(DialingRules::MaxOutsideLine);
    m_outsideLine->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9 ()\\-.*,]*")), m_outsideLine));
    m_outsideLine->setMaximumWidth(t.px(1200));
    outsideLabel->setBuddy(m_outsideLine);
    layout->addWidget(regionLabel);
    layout->addWidget(m_region);
    layout->addSpacing(t.px(240));
    layout->addWidget(outsideLabel);
    layout->addWidget(m_outsideLine);
    layout->addStretch();
    showRules(choice.rules());

    // A choice made by typing settles after a pause; one made in the popup
    // at once.
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(SettleMs);
    connect(m_pause, &QTimer::timeout, this, &DialingRulesBox::settle);
    region->keyed = [this] {
        m_pause->start();
    };
    connect(m_region, &QComboBox::activated, this, [this, region] {
        if (region->m_inKeys)
            m_pause->start();
        else
            settle();
    });
    connect(m_outsideLine, &QLineEdit::editingFinished, this, &DialingRulesBox::settle);
    m_region->installEventFilter(this);
    m_outsideLine->installEventFilter(this);
}

QString DialingRulesBox::homeRegion() const
{
    return m_region->currentData().toString();
}

QString DialingRulesBox::outsideLine() const
{
    return m_outsideLine->text();
}

void DialingRulesBox::showRules(const DialingRules& rules)
{
    m_region->setCurrentIndex(m_choice.indexOf(rules.homeRegion));
    if (m_outsideLine->text() != rules.outsideLine)
        m_outsideLine->setText(rules.outsideLine);
}

void DialingRulesBox::settle()
{
    m_pause->stop();
    Q_EMIT settled();
}

bool DialingRulesBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter confirms what the boxes show, and presses no button: the
        // user is choosing a setting, not done with the window.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            settle();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_region && m_pause->isActive()) {
        settle();
    }
    return QWidget::eventFilter(watched, event);
}
