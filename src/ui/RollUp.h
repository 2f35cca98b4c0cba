#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSize>

Q_DECLARE_LOGGING_CATEGORY(lcRollUp)

class CaptionFront;
class QWidget;

// The main window's minimized state while Hot Caption is on: the window
// rolled up to its title bar, where it keeps the keyboard (an iconified window
// would get no keys under most Linux window managers), and every key for the
// window goes to the hot caption's key handler.
//
// The program rolls the window up itself, by shrinking its client area to one
// row of pixels under the title bar, instead of asking the window manager to
// shade it: a window manager unshades a window it activates (openbox on Alt+Tab
// or a click on the title bar), and some take the keyboard from a shaded window
// (xfwm4 unmaps it). A window that is merely small keeps its title and the
// keyboard whatever activates it.
class RollUp final : public QObject
{
    Q_OBJECT

public:
    // The window's size when it is not rolled up, which it is given now.
    RollUp(QWidget& window, CaptionFront& form, QSize normalSize);

    bool isRolledUp() const { return m_rolledUp; }
    void rollUp();
    void rollDown();

    // What the window tells: shown for the first time, resized, given a new
    // caption, its state changed by the window manager.
    void windowShown();
    void windowResized(QSize size, QSize oldSize);
    void captionChanged();
    void windowManagerStateChanged();

    // A key of the program's own that works while rolled up too, as the
    // window menu's keys do; one the hot caption's handler takes is ignored.
    void passKey(int key) { m_passed.append(key); }

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // The user restored the rolled-up window through the window manager.
    void restoreAsked();

private:
    void applySize();
    void fixSizeOnceNormal();
    int rolledUpWidth() const;
    bool hotCaptionKey(QObject* watched, QEvent* event);

    // The rolled-up window's height, in logical pixels, up to which a change
    // is not taken for the user's restore.
    static constexpr int Slack = 3;
    // How many times a window manager's size over the roll-up's is undone.
    static constexpr int MaxReapplied = 3;

    QWidget& m_window;
    CaptionFront& m_form;
    QSize m_normalSize;
    bool m_rolledUp = false;
    int m_reapplied = 0;
    QList<int> m_passed;
};
