#pragma once

#include "platform/Dialogs.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;

// Dialogs as Qt's modal message box, input dialog and colour dialog.
class QtDialogs final : public Dialogs
{
public:
    // The window the dialogs belong to; they centre on it and block it.
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    void message(const QString& title, const QString& text, MessageIcon icon) override;
    int choose(const QString& title, const QString& text, MessageIcon icon,
               const QStringList& buttons, int escapeButton, int defaultButton = 0) override;
    QString inputText(const QString& prompt, const QString& title,
                      const QString& defaultText) override;
    QString offeredText(const QString& prompt, const QString& title,
                        const QString& offered) override;
    qint32 pickColour(qint32 start) override;
    void beep() override;

private:
    // Over the parent window when it is shown, plain text, on top with it.
    void setUpBox(QMessageBox& box) const;

    QPointer<QWidget> m_parent;
};
