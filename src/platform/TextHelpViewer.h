#pragma once

#include "platform/Platform.h"

#include <QPointer>

class QMessageBox;
class QTextBrowser;
class QWidget;

// Shows the program's help file, an HTML page with a contents section and
// links, in a window of its own. Like a system help engine, it says so itself
// when it cannot show the file: a message window of its own, naming the file,
// that blocks nothing (the program's own logic reports nothing).
class TextHelpViewer final : public HelpViewer
{
public:
    ~TextHelpViewer() override;

    // The window the help is opened for: a help window that comes up goes
    // beside it, where an always-on-top owner cannot cover it.
    void setOwner(QWidget* owner);

    void showContents(const QString& helpFilePath) override;
    // Closes the help window and the viewer's message.
    void quit() override;

    // What is on screen, for tests: the help window, the viewer's message.
    QTextBrowser* window() const;
    QMessageBox* message() const;

private:
    void showProblem(const QString& helpFilePath, const QString& reason);
    void placeBesideOwner();

    QPointer<QWidget> m_owner;
    QPointer<QTextBrowser> m_browser;
    QPointer<QMessageBox> m_message;
};
