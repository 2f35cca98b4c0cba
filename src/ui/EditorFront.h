#pragma once

#include <QString>

class DirectoryStore;
class MainView;
struct Platform;
struct ProgramConstants;

// What the directory editor's logic asks of the main window's logic: the
// directory, the platform, the status panel, the list's repaint, and the
// window's own handlers that an edit sets off. MainForm implements it.
class EditorFront
{
public:
    virtual ~EditorFront() = default;

    virtual DirectoryStore& directory() = 0;
    virtual Platform& platform() = 0;
    virtual const ProgramConstants& constants() const = 0;
    virtual MainView& view() const = 0;
    virtual void setStatus(const QString& text) = 0;
    // The main window's handler of a change of the list's selection.
    virtual void SelectionHandler() = 0;
    // The editor has closed: the main window takes back what it lent it.
    virtual void EditorClosed() = 0;
};
