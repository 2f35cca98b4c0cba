#include "TextHelpViewer.h"

#include "platform/HelpPlacement.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

namespace {
// What the help window would like to be, its borders aside.
constexpr QSize HelpSize(560, 480);
} // namespace

TextHelpViewer::~TextHelpViewer()
{
    quit();
}

void TextHelpViewer::showContents(const QString& helpFilePath)
{
    const QFileInfo info(helpFilePath);
    // Only an ordinary file is opened: opening a pipe would wait for a writer.
    if (info.exists() && !info.isFile()) {
        showProblem(helpFilePath, QStringLiteral("It is not an ordinary file."));
        return;
    }
    QFile file(helpFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        showProblem(helpFilePath, file.errorString());
        return;
    }
    file.close();

    // One already on screen stays where the user has it.
    const bool comingUp = !m_browser || !m_browser->isVisible();
    if (!m_browser) {
        m_browser = new QTextBrowser;
        m_browser->setObjectName(QStringLiteral("helpViewer"));
        m_browser->setAttribute(Qt::WA_DeleteOnClose);
        m_browser->setOpenExternalLinks(false);
        m_browser->resize(HelpSize);
        QObject::connect(m_browser, &QTextBrowser::sourceChanged, m_browser, [browser = m_browser] {
            browser->setWindowTitle(browser->documentTitle());
        });
    }
    m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()), QTextDocument::HtmlResource);
    m_browser->setWindowTitle(m_browser->documentTitle());
    if (comingUp)
        placeBesideOwner();
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

void TextHelpViewer::setOwner(QWidget* owner)
{
    m_owner = owner;
}

void TextHelpViewer::placeBesideOwner()
{
    if (!m_owner)
        return;
    const QScreen* screen =
        m_owner->screen() ? m_owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Borders the window manager has not drawn yet (the first start opens
    // the help before the main window shows) are guessed on the large side:
    // too large a guess only widens the gap. An unshown window's position is
    // that of its frame.
    const QMargins borders(8, 32, 8, 8);
    const bool framed = m_owner->isVisible() && m_owner->frameGeometry() != m_owner->geometry();
    const QRect owner =
        framed ? m_owner->frameGeometry() : QRect(m_owner->pos(), m_owner->size().grownBy(borders));
    const QRect frame =
        HelpPlacement::beside(screen->availableGeometry(), owner, HelpSize.grownBy(borders));
    m_browser->resize(frame.size().shrunkBy(borders));
    m_browser->move(frame.topLeft());
}

void TextHelpViewer::showProblem(const QString& helpFilePath, const QString& reason)
{
    if (!m_message) {
        m_message = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tarnivel Help"),
                                    QString(), QMessageBox::Ok);
        m_message->setObjectName(QStringLiteral("helpMessage"));
        m_message->setAttribute(Qt::WA_DeleteOnClose);
        // The help runs beside the program: its message holds nothing up,
        // and shows above the main window even when that is always on top.
        m_message->setWindowModality(Qt::NonModal);
        m_message->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    // Both texts go in with one arg() call, so a "%2" inside the path stays as it is; chained
    // calls would replace it with the reason.
    m_message->setText(
        QStringLiteral("Unable to open the help file %1:\n%2").arg(helpFilePath, reason));
    m_message->show();
    m_message->raise();
    m_message->activateWindow();
}

QTextBrowser* TextHelpViewer::window() const
{
    return m_browser;
}

QMessageBox* TextHelpViewer::message() const
{
    return m_message;
}

void TextHelpViewer::quit()
{
    if (m_browser)
        m_browser->close();
    if (m_message)
        m_message->close();
}
