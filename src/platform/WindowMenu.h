#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class QAction;
class QKeyEvent;
class QKeySequence;
class QMenu;
class QWidget;

// The window menu of a main window. A Linux window manager's own window menu
// cannot be extended, so the window carries one of its own, opened from the
// keyboard with Alt+Space, Shift+F10 or the Menu key (window managers and
// desktops keep Alt+Space for their own menu, and many laptops lack the Menu
// key): Restore, Minimize and Close, then the items the program appends. Each
// choice is reported with its command number; when the program leaves it
// unhandled, the menu carries out its usual effect.
class WindowMenu final : public QObject
{
    Q_OBJECT

public:
    enum StandardCommand
    {
        Restore = 1,
        Minimize = 2,
        Close = 3,
    };

    explicit WindowMenu(QWidget* window);

    // The keys that open the menu, and whether a key press is one of them.
    static QList<QKeySequence> keys();
    static bool opensMenu(const QKeyEvent* event);

    // An empty text appends a separator. enabled, when given, is asked each
    // time the menu opens whether the item can be chosen.
    void append(const QString& text, int command, std::function<bool()> enabled = {});
    // The same for the program's own items, which stay last, after a
    // separator, whenever the others are appended.
    void appendOwn(const QString& text, int command, std::function<bool()> enabled = {});
    // Opens the menu under the window's top-left corner and waits for it.
    void popup();

    QMenu* menu() const { return m_menu; }
    // What counts as minimized for enabling Restore and Minimize; by
    // default the window's own minimized state.
    void setMinimizedQuery(std::function<bool()> query) { m_minimized = std::move(query); }

Q_SIGNALS:
    // The receiver sets *handled when it has carried the command out.
    void commandChosen(int command, bool* handled);

private:
    void choose(int command);

    QWidget* m_window;
    QMenu* m_menu;
    std::function<bool()> m_minimized;
    QList<std::pair<QAction*, std::function<bool()>>> m_enabled;
    QAction* m_ownItems = nullptr; // the separator before them
};
