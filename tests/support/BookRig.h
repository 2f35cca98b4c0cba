/*
 * Sets up the program's stores over fakes so a test can run address book syncs and inspect what
 * they leave in memory and on disk. The constructor writes the starting files, loads them through
 * the two stores, then builds the runner over both. A test then drives the public members and
 * reads the outcome through lines(), status() and fileText().
 */
#pragma once

#include "books/BookSyncRunner.h"
#include "dialing/LinkedDialingRules.h"
#include "directory/DirectoryStore.h"
#include "FakeBookServer.h"
#include "FakePlatform.h"
#include "FakeSecretStore.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A program's stores in a folder of their own, a server and a keyring that
// answer what the test says, and the address books' runner over them.
struct BookRig
{
    static inline const LinkedDialingRules rules;

    explicit BookRig(const QByteArray& ini = "[Tarnivel]\r\nHomeRegion=US\r\n",
                     const QByteArray& directoryFile = {})
    {
        const QString folder = dir.path();
        writeFile(QStringLiteral("TARNIVEL.INI"), ini);
        // A null array means no directory file at all; an empty but non-null one still writes a
        // file of zero bytes.
        if (!directoryFile.isNull())
            writeFile(QStringLiteral("TARNIVEL.DIR"), directoryFile);
        settings =
            std::make_unique<SettingsStore>(QDir(folder).filePath(QStringLiteral("TARNIVEL.INI")));
        settings->load();
        directory = std::make_unique<DirectoryStore>(
            fake.platform().dialogs, QStringLiteral("Tarnivel Pro97"),
            QDir(folder).filePath(QStringLiteral("TARNIVEL.DIR")),
            QDir(folder).filePath(QStringLiteral("TARNIVEL.DI$")));
        if (directory->presentOnDisk())
            (void)directory->load();
        // Built last, because it dereferences both stores and takes its ledger path from the
        // directory's.
        runner =
            std::make_unique<BookSyncRunner>(*settings, *directory, secrets, server, rules,
                                             BookLedger::pathBeside(directory->directoryPath()));
    }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(QDir(dir.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray fileText(const QString& name) const
    {
        QFile file(QDir(dir.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList lines() const { return directory->list().lines(); }

    // Looks at the first book alone. With no books it says Idle too, so Idle does not prove that a
    // book exists.
    BookSyncRunner::Status status() const
    {
        const QList<BookSyncRunner::BookState> states = runner->states();
        return states.isEmpty() ? BookSyncRunner::Status::Idle : states.first().status;
    }

    // Members are destroyed in reverse order: the runner goes before the stores and fakes it was
    // given, and the folder goes last.
    QTemporaryDir dir;
    FakePlatform fake;
    FakeSecretStore secrets;
    FakeBookServer server;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<DirectoryStore> directory;
    std::unique_ptr<BookSyncRunner> runner;
};
