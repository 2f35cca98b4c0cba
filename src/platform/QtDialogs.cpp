#include "QtDialogs.h"

#include "platform/Colour.h"
#include "platform/UntilTurnedTo.h"

#include <QApplication>
#include <QColorDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Texts keep CR LF pairs as the program builds them; a label wants LF alone.
QString forLabel(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

void setUpInputBox(QInputDialog& dialog, const QString& prompt, const QString& title,
                   const QString& defaultText)
{
    dialog.setObjectName(QStringLiteral("inputBox"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(forLabel(prompt));
    dialog.setTextValue(defaultText);
}

} // namespace

void QtDialogs::message(const QString& title, const QString& text, MessageIcon icon)
{
    QMessageBox box(boxIcon(icon), title, forLabel(text), QMessageBox::Ok);
    setUpBox(box);
    box.exec();
}

void QtDialogs::setUpBox(QMessageBox& box) const
{
    // A parent that is not shown yet (start-up) must not hide the box, nor
    // place it: it may not have its own place yet, so the box is centred on
    // the screen as a box without a parent is.
    if (m_parent && m_parent->isVisible())
        box.setParent(m_parent, box.windowFlags());
    else
        box.setWindowModality(Qt::ApplicationModal);
    box.setObjectName(QStringLiteral("messageBox"));
    // Messages name files and quote what came from outside: never markup.
    box.setTextFormat(Qt::PlainText);
    // A message may hold what the user is to copy (a file's path, a line to
    // save); by mouse only, so that Tab still goes from button to button.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (m_parent && m_parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

int QtDialogs::choose(const QString& title, const QString& text, MessageIcon icon,
                      const QStringList& buttons, int escapeButton, int defaultButton)
{
    QMessageBox box(boxIcon(icon), title, forLabel(text), QMessageBox::NoButton);
    setUpBox(box);
    QList<QPushButton*> pressed;
    for (const QString& label : buttons)
        pressed << box.addButton(label, QMessageBox::ActionRole);
    if (!pressed.isEmpty())
        box.setDefaultButton(
            pressed.at(defaultButton >= 0 && defaultButton < pressed.size() ? defaultButton : 0));
    if (escapeButton >= 0 && escapeButton < pressed.size())
        box.setEscapeButton(pressed.at(escapeButton));
    box.exec();
    const auto chosen = pressed.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen >= 0 ? int(chosen) : escapeButton;
}

QString QtDialogs::inputText(const QString& prompt, const QString& title,
                             const QString& defaultText)
{
    QInputDialog dialog(m_parent);
    setUpInputBox(dialog, prompt, title, defaultText);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

QString QtDialogs::offeredText(const QString& prompt, const QString& title, const QString& offered)
{
    QInputDialog dialog(m_parent);
    setUpInputBox(dialog, prompt, title, offered);
    holdUntilTurnedTo(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

qint32 QtDialogs::pickColour(qint32 start)
{
    const QColor chosen = QColorDialog::getColor(Colour::toQColor(start), m_parent);
    return chosen.isValid() ? Colour::fromQColor(chosen) : start;
}

void QtDialogs::beep()
{
    QApplication::beep();
}
