#include "TextHelpViewer.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

TextHelpViewer::~TextHelpViewer()
{
    quit();
}

void TextHelpViewer::showContents(const QString& helpFilePath)
{
    // A missing help file changes nothing and reports nothing.
    if (!QFileInfo(helpFilePath).isFile())
        return;
    if (!m_browser) {
        m_browser = new QTextBrowser;
        m_browser->setObjectName(QStringLiteral("helpViewer"));
        m_browser->setAttribute(Qt::WA_DeleteOnClose);
        m_browser->setOpenExternalLinks(false);
        m_browser->resize(560, 480);
        QObject::connect(m_browser, &QTextBrowser::sourceChanged, m_browser, [browser = m_browser] {
            browser->setWindowTitle(browser->documentTitle());
        });
    }
    m_browser->setSource(QUrl::fromLocalFile(QFileInfo(helpFilePath).absoluteFilePath()),
                         QTextDocument::HtmlResource);
    m_browser->setWindowTitle(m_browser->documentTitle());
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

void TextHelpViewer::quit()
{
    if (m_browser)
        m_browser->close();
}
