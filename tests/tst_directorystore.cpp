/*
 * Runs the directory store on real files in a temporary folder, with a fake platform that collects
 * its messages. Each test builds its own Store and puts something at the directory's path before
 * loading. The order matters, since a failed load bars the saves that follow.
 */
#include "directory/DirectoryStore.h"
#include "FakePlatform.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

class TestDirectoryStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesMirrorThenDirectoryAndSignals();
    void unreadableFileIsNeverWritten();
    void tellsAChangeByAnotherProgram();
};

namespace {

struct Store
{
    Store()
        : store(fake.platform().dialogs, QStringLiteral("Tarnivel Pro97"),
                dir.filePath(QStringLiteral("TARNIVEL.DIR")),
                dir.filePath(QStringLiteral("TARNIVEL.DI$")))
    {}
    // Members are built in the order declared, so the folder and the platform must stay above the
    // store, whose constructor arguments use both.
    QTemporaryDir dir;
    FakePlatform fake;
    DirectoryStore store;
};

} // namespace

void TestDirectoryStore::savesMirrorThenDirectoryAndSignals()
{
    Store s;
    QVERIFY(writeBytes(s.store.directoryPath(), "Smith" + QByteArray(25, ' ') + "555\r\n"));
    QVERIFY(s.store.presentOnDisk());
    QVERIFY(s.store.load());
    QCOMPARE(s.store.list().count(), 1);
    QSignalSpy saved(&s.store, &DirectoryStore::saved);
    s.store.list().insert(QStringLiteral("Adams") + QString(25, u' ') + QStringLiteral("1"));
    QVERIFY(s.store.saveBothFiles());
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(0).first().toBool(), false); // the mirror first
    QCOMPARE(saved.at(1).first().toBool(), true);
    QCOMPARE(readBytes(s.store.mirrorPath()), readBytes(s.store.directoryPath()));
    QVERIFY(readBytes(s.store.directoryPath()).startsWith("Adams"));
}

void TestDirectoryStore::unreadableFileIsNeverWritten()
{
    Store s;
    // A folder under the file's name exists but cannot be read as a file, even by root, whom
    // permissions would not stop.
    QVERIFY(QDir().mkdir(s.store.directoryPath()));
    QVERIFY(s.store.presentOnDisk());
    QVERIFY(!s.store.load());
    QVERIFY(!s.store.readError().isEmpty());
    QVERIFY(!s.store.saveBothFiles());
    QCOMPARE(s.fake.messages().size(), 1); // once, for both files
    QVERIFY(!QFile::exists(s.store.mirrorPath()));
}

void TestDirectoryStore::tellsAChangeByAnotherProgram()
{
    Store s;
    QVERIFY(writeBytes(s.store.directoryPath(), "A" + QByteArray(25, ' ') + "1\r\n"));
    QVERIFY(s.store.load());
    QVERIFY(!s.store.changedOnDisk());
    // At 30 bytes against the loaded 29, the file differs in length even if both writes get the
    // same timestamp.
    QVERIFY(writeBytes(s.store.directoryPath(), "B" + QByteArray(25, ' ') + "22\r\n"));
    QVERIFY(s.store.changedOnDisk());
    // Saving overwrites the other program's record and makes the result the state that later
    // checks compare with.
    QVERIFY(s.store.saveFile(s.store.directoryPath()));
    QVERIFY(!s.store.changedOnDisk());
    QSignalSpy changed(&s.store, &DirectoryStore::lastImportChanged);
    s.store.setLastImport({{QStringLiteral("x")}, {}});
    QCOMPARE(changed.size(), 1);
}

QTEST_GUILESS_MAIN(TestDirectoryStore)
#include "tst_directorystore.moc"
