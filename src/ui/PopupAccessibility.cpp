#include "PopupAccessibility.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QRadioButton>
#include <QWindow>

namespace {

// The popup windows on screen, in Qt's order of top-level windows.
QList<QAccessibleInterface*> popupsShown()
{
    QList<QAccessibleInterface*> popups;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->type() != Qt::Popup || !window->isVisible())
            continue;
        if (QAccessibleInterface* root = window->accessibleRoot())
            popups << root;
    }
    return popups;
}

// The application: Qt's windows first, then the popups on screen. A popup
// still names the window it belongs to as its parent, so that a screen
// reader that walks up from a menu item finds that window.
class Application final : public QAccessibleApplication
{
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + int(popupsShown().size());
    }

    QAccessibleInterface* child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QAccessibleInterface*> popups = popupsShown();
        return index - windows < popups.size() ? popups.at(index - windows) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int index = QAccessibleApplication::indexOfChild(child);
        if (index >= 0)
            return index;
        const int popup = int(popupsShown().indexOf(const_cast<QAccessibleInterface*>(child)));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + popup;
    }
};

// "&Name" as a screen reader says it: without the marks of the underlined
// letter, and "&&" as "&".
QString withoutMnemonic(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&')
            text.remove(i, 1);
    }
    return text;
}

// A radio button as Qt's own interface shows it, and whether it offers a
// menu of its own. The button's interface is made with the button, before the
// program has set how it offers its menu, so that is read each time.
class RadioButton final : public QAccessibleWidget
{
public:
    explicit RadioButton(QRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton)
    {}

    QString text(QAccessible::Text which) const override
    {
        QString text;
        if (which == QAccessible::Name) {
            text = widget()->accessibleName();
            if (text.isEmpty())
                text = withoutMnemonic(button()->text());
        } else if (which == QAccessible::Accelerator) {
            text = QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        }
        return text.isEmpty() ? QAccessibleWidget::text(which) : text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        state.hasPopup = hasMenu();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled()) {
            names << toggleAction();
            if (hasMenu())
                names << showMenuAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (!widget()->isEnabled())
            return;
        if (action == toggleAction() || action == pressAction()) {
            // A click, so that the program hears of it as of the user's.
            button()->click();
        } else if (action == showMenuAction() && hasMenu()) {
            // As the Menu key asks for it. Posted: the menu waits in a loop of
            // its own, and the screen reader's request is answered first.
            const QPoint centre = widget()->rect().center();
            QCoreApplication::postEvent(widget(),
                                        new QContextMenuEvent(QContextMenuEvent::Keyboard, centre,
                                                              widget()->mapToGlobal(centre)));
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }

    bool hasMenu() const
    {
        switch (widget()->contextMenuPolicy()) {
        case Qt::CustomContextMenu:
            return true;
        case Qt::ActionsContextMenu:
            return !widget()->actions().isEmpty();
        default:
            return false;
        }
    }
};

// Asked for each class of an object, the most derived first, before Qt's own
// interfaces for its widgets.
QAccessibleInterface* popupAwareInterface(const QString& className, QObject* object)
{
    if (className == u"QApplication" && object == QCoreApplication::instance())
        return new Application;
    if (className == u"QRadioButton") {
        if (auto* button = qobject_cast<QRadioButton*>(object))
            return new RadioButton(button);
    }
    return nullptr;
}

} // namespace

void PopupAccessibility::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&popupAwareInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
