/*
 * Loads the directory file into m_list and writes the list back to that file and its mirror,
 * remembering the directory file's stamp so that changes made by others can be noticed. A failed
 * load leaves its reason in m_readError, and while that is set filesWritable refuses each save
 * with a message. Callers get a Result, but the user has by then been told of a failed save.
 */
#include "DirectoryStore.h"

#include "platform/Dialogs.h"

#include <QFileInfo>

DirectoryStore::DirectoryStore(Dialogs& dialogs, QString title, QString directoryPath,
                               QString mirrorPath, QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_title(std::move(title)),
      m_directoryPath(std::move(directoryPath)), m_mirrorPath(std::move(mirrorPath))
{}

bool DirectoryStore::presentOnDisk() const
{
    // True for a folder or a pipe too: load() then fails on it, where false would pass it off as
    // no directory at all.
    return FileExists(m_directoryPath) || QFileInfo(m_directoryPath).exists();
}

Result<void> DirectoryStore::load()
{
    // Noted before it is read: a change while it is read shows as one.
    noteOnDisk();
    const FileResult loaded =
        QFileInfo(m_directoryPath).isDir()
            ? FileResult{false, QStringLiteral("A folder of that name is in the way.")}
            : LoadDirectory(m_directoryPath, m_list);
    if (!loaded.ok) {
        m_readError = loaded.error;
        return Failure{loaded.error};
    }
    return {};
}

bool DirectoryStore::filesWritable()
{
    if (m_readError.isEmpty())
        return true;
    m_dialogs.message(
        m_title,
        QStringLiteral("Unable to save %1:\nIt could not be read at start-up: %2\nSo that nothing "
                       "it holds is lost, neither it nor %3 is written. Restart the program once "
                       "it can be read.")
            .arg(m_directoryPath, m_readError, m_mirrorPath),
        MessageIcon::Exclamation);
    return false;
}

Result<void> DirectoryStore::saveFile(const QString& path)
{
    if (!filesWritable())
        return Failure{QStringLiteral("Unable to save %1: it could not be read at start-up.")
                           .arg(m_directoryPath)};
    const FileResult saved = SaveDirectory(path, m_list);
    // A save replaces the file and so changes its stamp; without a new one changedOnDisk would
    // report the program's own write. The mirror is not watched. This comes before the signal, so
    // its handlers see the new stamp.
    if (saved.ok && path == m_directoryPath)
        noteOnDisk();
    if (!saved.ok) {
        const QString message = QStringLiteral("Unable to save %1:\n%2").arg(path, saved.error);
        m_dialogs.message(m_title, message, MessageIcon::Exclamation);
        return Failure{message};
    }
    // The local result named saved hides the signal, hence this->.
    Q_EMIT this->saved(path == m_directoryPath);
    return {};
}

Result<void> DirectoryStore::saveBothFiles()
{
    // The mirror first, then the directory: each change leaves both alike,
    // and the directory is written even where its mirror could not be.
    if (!filesWritable())
        return Failure{QStringLiteral("Unable to save %1: it could not be read at start-up.")
                           .arg(m_directoryPath)};
    // Each saveFile asks filesWritable again; the check above refuses beforehand, so the user sees
    // that message once and not twice.
    Result<void> mirror = saveFile(m_mirrorPath);
    Result<void> directory = saveFile(m_directoryPath);
    // If both fail, the mirror's failure is returned; saveFile has already shown the directory's
    // own.
    if (!mirror)
        return mirror;
    return directory;
}

void DirectoryStore::noteOnDisk()
{
    m_onDisk = StampOf(m_directoryPath);
}

bool DirectoryStore::changedOnDisk() const
{
    // A file missing both times compares equal; one deleted or created since the last stamp does
    // not.
    return StampOf(m_directoryPath) != m_onDisk;
}

void DirectoryStore::setLastImport(Import added)
{
    m_lastImport = std::move(added);
    Q_EMIT lastImportChanged();
}
