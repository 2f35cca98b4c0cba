#include "MainForm.h"

MainForm::MainForm(Platform& platform, QObject* parent) : QObject(parent), m_platform(platform) {}

void MainForm::setCaption(const QString& text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    Q_EMIT captionChanged(text);
}

void MainForm::setStatus(const QString& text)
{
    m_status = text;
    Q_EMIT statusChanged(text);
}

void MainForm::setTip(const QString& text)
{
    m_tip = text;
    Q_EMIT tipChanged(text);
}

void MainForm::setMnuMinimize(bool on)
{
    m_minimizeChecked = on;
    Q_EMIT checkMarksChanged();
}

void MainForm::setMnuOntop(bool on)
{
    m_ontopChecked = on;
    Q_EMIT checkMarksChanged();
}

void MainForm::setMnuActiveCap(bool on)
{
    m_activeCapChecked = on;
    Q_EMIT checkMarksChanged();
}

void MainForm::setListAppearance(qint32 fore, qint32 back, bool bold)
{
    m_listFore = fore;
    m_listBack = back;
    m_listBold = bold;
    Q_EMIT listAppearanceChanged();
}

void MainForm::WindowMenuCommand(int command, bool& handled)
{
    switch (command) {
    case CommandScratchPad:
    case CommandHelp:
    case CommandAbout:
    case CommandHotCaptionInfo:
        // The commands themselves arrive with the main window's buttons.
        handled = true;
        return;
    default:
        handled = false;
        return;
    }
}
