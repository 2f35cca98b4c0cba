#include "RollUp.h"

#include "platform/WindowMenu.h"
#include "platform/WindowSize.h"
#include "platform/WindowStacking.h"
#include "ui/CaptionFront.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>

// What the roll-up did and what the window manager answered, for a trace of
// a window manager that does not behave: QT_LOGGING_RULES="tarnivel.rollup.debug=true".
Q_LOGGING_CATEGORY(lcRollUp, "tarnivel.rollup", QtWarningMsg)

RollUp::RollUp(QWidget& window, CaptionFront& form, QSize normalSize)
    : QObject(&window), m_window(window), m_form(form), m_normalSize(normalSize)
{
    m_window.setFixedSize(m_normalSize);
}

void RollUp::rollUp()
{
    qCDebug(lcRollUp) << "roll up; rolled up" << m_rolledUp << "minimized" << m_window.isMinimized()
                      << m_window.geometry();
    if (!m_rolledUp) {
        m_rolledUp = true;
        m_reapplied = 0;
        qApp->installEventFilter(this);
        applySize();
    }
    if (m_window.isMinimized()) {
        // Back from the icon: an iconified window gets no keys.
        m_window.showNormal();
        m_window.activateWindow();
    }
    m_form.ResizeHandler();
}

void RollUp::rollDown()
{
    if (!m_rolledUp)
        return;
    qCDebug(lcRollUp) << "roll down" << m_window.geometry();
    m_rolledUp = false;
    qApp->removeEventFilter(this);
    applySize();
    m_form.ResizeHandler();
}

// Rolled up, the window may grow back to its full height, so that a window
// manager that offers maximize for it (openbox: the title bar's double-click
// and its maximize button) lets the user restore it that way. Otherwise its
// size is fixed. The window is resized where it stands: Qt's own resize would
// send a position rounded from logical pixels, and at a fractional scale factor
// the window would come back a pixel away from its place. The limits that
// would force Qt's resize are laid down only once the window has its size.
void RollUp::applySize()
{
    if (m_rolledUp) {
        WindowSize::setLimits(&m_window, QSize(m_normalSize.width(), 1),
                              QSize(QWIDGETSIZE_MAX, m_normalSize.height()));
        WindowSize::resizeInPlace(&m_window, QSize(rolledUpWidth(), 1));
    } else {
        WindowSize::resizeInPlace(&m_window, m_normalSize);
        fixSizeOnceNormal();
    }
}

// The rolled-up window is as wide as its title bar needs to show the caption
// whole, and never narrower than the window: the caption in a bold title font
// (the title bars of openbox's, xfwm4's and most themes are bold) and room for
// the window icon and three buttons, each about as wide as the title bar is
// high. A window manager's own font may be larger than Qt's; the estimate errs
// on the wide side, within the screen's right edge.
int RollUp::rolledUpWidth() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QRect frame = m_window.frameGeometry();
    const int titleBar = std::max(frame.height() - m_window.height(), metrics.height() * 3 / 2);
    const int wanted = metrics.horizontalAdvance(m_window.windowTitle()) + 5 * titleBar;
    const int room = m_window.screen()->availableGeometry().right() + 1 - frame.left() -
                     (frame.width() - m_window.width());
    return std::clamp(wanted, m_normalSize.width(), std::max(room, m_normalSize.width()));
}

void RollUp::fixSizeOnceNormal()
{
    if (!m_rolledUp && m_window.size() == m_normalSize && m_window.minimumSize() != m_normalSize)
        WindowSize::setLimits(&m_window, m_normalSize, m_normalSize);
}

void RollUp::windowShown()
{
    WindowSize::setLimits(&m_window, m_normalSize, m_normalSize);
}

void RollUp::windowResized(QSize size, QSize oldSize)
{
    qCDebug(lcRollUp) << "resized from" << oldSize << "to" << size << "rolled up" << m_rolledUp;
    if (m_rolledUp && size.height() > Slack) {
        // The rolled-up window grown by the window manager (a maximize, a drag
        // of its edge): the user's restore. A pixel or two more is the window
        // manager's rounding at a fractional scale factor, not the user. A
        // size that did not grow is the window manager's answer to an earlier
        // one (openbox, bringing the window back from its icon at a scale of
        // 1.5, sends the old height less a pixel after the roll-up has asked
        // for one row): the roll-up asks again, a few times at most, so that
        // a window manager that insists is not fought for ever.
        if (size.height() > oldSize.height()) {
            qCDebug(lcRollUp) << "taken for a restore";
            Q_EMIT restoreAsked();
        } else if (m_reapplied < MaxReapplied) {
            ++m_reapplied;
            WindowSize::resizeInPlace(&m_window, QSize(rolledUpWidth(), 1));
        }
    }
    fixSizeOnceNormal();
}

void RollUp::captionChanged()
{
    if (m_rolledUp)
        WindowSize::resizeInPlace(&m_window, QSize(rolledUpWidth(), 1));
}

void RollUp::windowManagerStateChanged()
{
    qCDebug(lcRollUp) << "window manager state; shaded" << WindowStacking::isShaded(&m_window);
    if (!WindowStacking::isShaded(&m_window) || !m_form.mnuActiveCap())
        return;
    // The window manager's roll-up command toggles the program's own roll-up.
    WindowStacking::setShaded(&m_window, false);
    if (m_rolledUp)
        rollDown();
    else
        rollUp();
}

bool RollUp::eventFilter(QObject* watched, QEvent* event)
{
    return m_rolledUp && hotCaptionKey(watched, event);
}

// While rolled up, every key for the window goes to the hot caption's key
// handler, except those of the window menu, so that it can still restore.
bool RollUp::hotCaptionKey(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (WindowMenu::opensMenu(key) ||
        (key->modifiers() == Qt::NoModifier && m_passed.contains(key->key())))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // no shortcut: the key press comes to the handler
        return true;
    }
    static constexpr std::pair<int, int> keyCodes[] = {
        {Qt::Key_Escape, CaptionFront::KeyEscape}, {Qt::Key_Space, CaptionFront::KeySpace},
        {Qt::Key_PageUp, CaptionFront::KeyPageUp}, {Qt::Key_PageDown, CaptionFront::KeyPageDown},
        {Qt::Key_End, CaptionFront::KeyEnd},       {Qt::Key_Home, CaptionFront::KeyHome},
        {Qt::Key_Left, CaptionFront::KeyLeft},     {Qt::Key_Up, CaptionFront::KeyUp},
        {Qt::Key_Right, CaptionFront::KeyRight},   {Qt::Key_Down, CaptionFront::KeyDown},
    };
    int code = 0;
    if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        code = key->key(); // the same numbers, 65 to 90
    for (const auto& [qtKey, hotKey] : keyCodes) {
        if (key->key() == qtKey)
            code = hotKey;
    }
    if (code)
        m_form.HotCaptionKey(code, mods & Qt::ShiftModifier, mods & Qt::ControlModifier,
                             mods & Qt::AltModifier);
    return true;
}
