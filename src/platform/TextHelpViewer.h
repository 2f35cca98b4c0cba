#pragma once

#include "platform/Platform.h"

#include <QPointer>

class QTextBrowser;

// Shows the program's help file, an HTML page with a contents section and
// links, in a window of its own.
class TextHelpViewer final : public HelpViewer
{
public:
    ~TextHelpViewer() override;

    void showContents(const QString& helpFilePath) override;
    void quit() override;

private:
    QPointer<QTextBrowser> m_browser;
};
