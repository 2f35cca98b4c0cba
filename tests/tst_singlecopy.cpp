/*
 * Checks the lock file that lets one copy of the program run at a time, with two objects on the
 * same folder playing the two copies; acquire succeeds for the first and fails for the second.
 */
#include "platform/LockFileSingleCopy.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

class TestSingleCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondCopyIsRefused();
    void crashedCopyDoesNotBlock();
    void runtimeFolderIsPerUser();
};

void TestSingleCopy::secondCopyIsRefused()
{
    QTemporaryDir dir;
    LockFileSingleCopy first(dir.path());
    LockFileSingleCopy second(dir.path());
    QVERIFY(first.acquire());
    QVERIFY(!second.acquire());
}

void TestSingleCopy::crashedCopyDoesNotBlock()
{
    QTemporaryDir dir;
    // A lock left by a process that no longer exists.
    QFile stale(dir.filePath(QStringLiteral("tarnivel.lock")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // The lines hold a process number, a program name and this machine's name. The name has to
    // match, because only on its own machine can a process be found to be gone.
    stale.write("999999999\ntarnivel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    LockFileSingleCopy copy(dir.path());
    QVERIFY(copy.acquire());
}

void TestSingleCopy::runtimeFolderIsPerUser()
{
    // The test runs with its own runtime folder; the default lock goes there.
    LockFileSingleCopy first;
    LockFileSingleCopy second;
    QVERIFY(first.acquire());
    QVERIFY(!second.acquire());
    QVERIFY(
        QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/tarnivel.lock")));
}

QTEST_GUILESS_MAIN(TestSingleCopy)
#include "tst_singlecopy.moc"
