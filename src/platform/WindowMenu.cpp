/*
 * Builds a popup menu for a window, opens it by shortcut and turns each choice into a command
 * number. Items go in through append() or appendOwn(), and both lead to choose(), which offers the
 * command to the receivers of commandChosen() first and falls back to the standard window action.
 * Whether items can be chosen is worked out afresh each time the menu is about to show.
 */
#include "WindowMenu.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

WindowMenu::WindowMenu(QWidget* window)
    : QObject(window), m_window(window), m_menu(new QMenu(window))
{
    m_menu->setObjectName(QStringLiteral("windowMenu"));
    m_menu->setAccessibleName(QStringLiteral("Window"));
    append(QStringLiteral("&Restore"), Restore);
    append(QStringLiteral("Mi&nimize"), Minimize);
    append(QStringLiteral("&Close\tAlt+F4"), Close);

    for (const QKeySequence& sequence : keys()) {
        auto* shortcut = new QShortcut(sequence, window);
        connect(shortcut, &QShortcut::activated, this, &WindowMenu::popup);
    }
    // Restore and Minimize are found by position: they must stay the first two actions, which
    // holds because the constructor appends them first and later items go in behind them.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        const QList<QAction*> actions = m_menu->actions();
        const bool minimized = m_minimized ? m_minimized() : m_window->isMinimized();
        actions[0]->setEnabled(minimized);
        actions[1]->setEnabled(!minimized);
        for (const auto& [action, enabled] : std::as_const(m_enabled))
            action->setEnabled(enabled());
    });
}

QList<QKeySequence> WindowMenu::keys()
{
    return {QKeySequence(Qt::ALT | Qt::Key_Space), QKeySequence(Qt::SHIFT | Qt::Key_F10),
            QKeySequence(Qt::Key_Menu)};
}

// The keypad flag is dropped before comparing, so it cannot keep a key from matching; other
// modifiers must match exactly, so Ctrl+Shift+F10 does not open the menu.
bool WindowMenu::opensMenu(const QKeyEvent* event)
{
    const QKeySequence pressed(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    return keys().contains(pressed);
}

void WindowMenu::appendOwn(const QString& text, int command, std::function<bool()> enabled)
{
    // The separator is made with the first own item and then marks where append() inserts.
    if (!m_ownItems)
        m_ownItems = m_menu->addSeparator();
    QAction* action = m_menu->addAction(text);
    action->setData(command);
    if (enabled)
        m_enabled.append({action, std::move(enabled)});
    connect(action, &QAction::triggered, this, [this, command] { choose(command); });
}

void WindowMenu::append(const QString& text, int command, std::function<bool()> enabled)
{
    // While there are no own items m_ownItems is null, and inserting before null adds at the end.
    if (text.isEmpty()) {
        m_menu->insertSeparator(m_ownItems);
        return;
    }
    auto* action = new QAction(text, m_menu);
    m_menu->insertAction(m_ownItems, action);
    action->setData(command);
    if (enabled)
        m_enabled.append({action, std::move(enabled)});
    connect(action, &QAction::triggered, this, [this, command] { choose(command); });
}

void WindowMenu::popup()
{
    m_menu->exec(m_window->mapToGlobal(QPoint(0, 0)));
}

void WindowMenu::choose(int command)
{
    // The flag lives on this stack frame and is read straight after the signal, so receivers must
    // be connected directly; a queued one would answer too late, through a dangling pointer.
    bool handled = false;
    Q_EMIT commandChosen(command, &handled);
    if (handled)
        return;
    switch (command) {
    case Restore:
        m_window->showNormal();
        break;
    case Minimize:
        m_window->showMinimized();
        break;
    case Close:
        m_window->close();
        break;
    // A program command that no receiver handled has no usual effect.
    default:
        break;
    }
}
