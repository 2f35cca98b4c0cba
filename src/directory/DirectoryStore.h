#pragma once

#include "directory/DirectoryFile.h"
#include "directory/DirectoryList.h"
#include "platform/Result.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class Dialogs;

// The one owner of the directory: the list, reading the directory file,
// saving it and its mirror, whether they may be written in this run, the
// file as the program last read or wrote it, and what the last import added.
class DirectoryStore final : public QObject
{
    Q_OBJECT

public:
    // Failures to save are told through dialogs, in boxes titled title.
    DirectoryStore(Dialogs& dialogs, QString title, QString directoryPath, QString mirrorPath,
                   QObject* parent = nullptr);

    // The directory, as the main window shows it (the list SSList1).
    DirectoryList& list() { return m_list; }
    const DirectoryList& list() const { return m_list; }
    const QString& directoryPath() const { return m_directoryPath; }
    const QString& mirrorPath() const { return m_mirrorPath; }

    // Whether something stands where the directory file belongs: a file, or
    // what is no file (a folder, a pipe), which cannot be read and is not
    // replaced either.
    bool presentOnDisk() const;
    // Reads the directory file into the list. A failure is kept as the read
    // error, and neither file is written in this run.
    Result<void> load();

    // Why the directory file, there at start-up, could not be read; empty
    // when it was read or was not there. Neither it nor its mirror is written
    // then: the list does not hold the file's lines, and the mirror is the
    // user's one other copy of them.
    const QString& readError() const { return m_readError; }
    // Whether the directory files may be written in this run; when not, a
    // message says why (once, for both files).
    bool filesWritable();
    // Writes the list to path (the directory file or its mirror). A failure
    // is shown as an exclamation message that names the file and the reason;
    // the list in memory stays as it is. The failure's message is the one shown.
    Result<void> saveFile(const QString& path);
    // Writes the mirror, then the directory, as every change does. Fails when
    // either write failed, with the first failure's message.
    Result<void> saveBothFiles();

    // The directory file as the program last read or wrote it; whether
    // another program has changed it since.
    void noteOnDisk();
    bool changedOnDisk() const;

    // The entries the last import added, as the list holds them, while it can
    // be undone, and how many copies of each the list held before the import
    // (the user's own, which an undo never takes); empty when there is
    // nothing to undo. Kept for this run only.
    struct Import
    {
        QStringList lines;
        QHash<QString, int> copiesBefore;
    };
    const Import& lastImport() const { return m_lastImport; }
    void setLastImport(Import added);

Q_SIGNALS:
    // A file was written: the directory (directory true) or its mirror.
    void saved(bool directory);
    void lastImportChanged();

private:
    Dialogs& m_dialogs;
    const QString m_title;
    const QString m_directoryPath;
    const QString m_mirrorPath;
    DirectoryList m_list;
    QString m_readError;
    FileStamp m_onDisk;
    Import m_lastImport;
};
