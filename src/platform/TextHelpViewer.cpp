/*
 * Shows a local help file in one browser window, or a message box with the reason when the file
 * cannot be opened. Both windows are made on first need, reused while they exist and deleted when
 * closed; the guarded pointers then turn null, so the next call builds a new one. Neither has a
 * parent, so the destructor closes them through quit().
 */
#include "TextHelpViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>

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
    // A trial opening, only to learn whether the file can be read and to get the system's reason
    // if not. A missing file passes the check above and is reported here.
    QFile file(helpFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        showProblem(helpFilePath, file.errorString());
        return;
    }
    file.close();

    if (!m_browser) {
        m_browser = new QTextBrowser;
        m_browser->setObjectName(QStringLiteral("helpViewer"));
        m_browser->setAttribute(Qt::WA_DeleteOnClose);
        m_browser->setOpenExternalLinks(false);
        m_browser->resize(560, 480);
        // Following a link to another page changes the document, so the window title is taken
        // again from it.
        QObject::connect(m_browser, &QTextBrowser::sourceChanged, m_browser, [browser = m_browser] {
            browser->setWindowTitle(browser->documentTitle());
        });
    }
    // The path is made absolute because a relative one depends on the working directory, and the
    // type is stated so that it does not hang on the file's name.
    m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()), QTextDocument::HtmlResource);
    m_browser->setWindowTitle(m_browser->documentTitle());
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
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
