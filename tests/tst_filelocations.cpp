/*
 * Builds small folder trees in a temporary directory and checks which data and help folders
 * FileLocations::resolve picks for a program started there. Two tests are driven by data rows, one
 * varying where the help file lies and the other what already stands at the user's data path.
 * Another carries the resolved folders through ProgramConstants into the stores, the form and a
 * shell start, to see that messages, help and settings really use them.
 */
#include "FakePlatform.h"
#include "FormStores.h"
#include "shell/FileLocations.h"
#include "shell/Shell.h"
#include "ui/MainForm.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "TestFiles.h"

// Where a copy keeps its files: beside itself when it runs from a folder of
// the user's, in the user's data folder when it is installed.
class TestFileLocations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // folders or permissions left by another. Replacing the pointer also deletes the previous
    // folder.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void copiesFindTheirFiles_data();
    void copiesFindTheirFiles();
    void unwritableFolderCountsAsInstalled();
    void installedFirstStartNamesTheRealFiles();
    void whatIsInPlaceOfTheDataFolderIsLeftAlone_data();
    void whatIsInPlaceOfTheDataFolderIsLeftAlone();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString at(const QString& relative) const { return m_dir->filePath(relative); }
    // Makes the parent folders first, so a test can name a deep path in one call. A failing
    // QVERIFY here leaves only this helper; the failure is recorded, but the calling test runs on.
    void touch(const QString& relative) const
    {
        QDir().mkpath(QFileInfo(at(relative)).path());
        QVERIFY(writeBytes(at(relative), "<html></html>"));
    }
};

void TestFileLocations::copiesFindTheirFiles_data()
{
    QTest::addColumn<QStringList>("helpFiles");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("helpFolder");

    // The executable's folder is bin/; the install's data folder share/tarnivel.
    QTest::newRow("build folder: help beside the program")
        << QStringList{QStringLiteral("bin/TARNIVEL.HLP")} << false << QStringLiteral("bin");
    // The bin folder is writable in this row too, so it is the place of the help file alone that
    // marks the copy as installed.
    QTest::newRow("installed: help only in the install's data folder")
        << QStringList{QStringLiteral("share/tarnivel/TARNIVEL.HLP")} << true
        << QStringLiteral("share/tarnivel");
    QTest::newRow("unpacked copy beside an old install: its own help wins")
        << QStringList{QStringLiteral("bin/TARNIVEL.HLP"),
                       QStringLiteral("share/tarnivel/TARNIVEL.HLP")}
        << false << QStringLiteral("bin");
    // With no help file anywhere, a writable program folder is enough to count as not installed,
    // and help is still looked for beside the program.
    QTest::newRow("a lone program in a folder of the user's")
        << QStringList{} << false << QStringLiteral("bin");
}

void TestFileLocations::copiesFindTheirFiles()
{
    QFETCH(QStringList, helpFiles);
    QFETCH(bool, installed);
    QFETCH(QString, helpFolder);
    QDir().mkpath(at(QStringLiteral("bin")));
    for (const QString& help : helpFiles)
        touch(help);
    const QString userData = at(QStringLiteral("home/.local/share/tarnivel"));

    // The last argument is relative to the program's folder: from bin, ../share/tarnivel leads to
    // share/tarnivel. The help folder may keep the bin/.. part, hence the cleanPath before it is
    // compared.
    const FileLocations files = FileLocations::resolve(at(QStringLiteral("bin")), userData,
                                                       QStringLiteral("../share/tarnivel"));

    QCOMPARE(files.installed, installed);
    QCOMPARE(QDir::cleanPath(files.helpFolder), at(helpFolder));
    QCOMPARE(files.dataFolder, installed ? userData : at(QStringLiteral("bin")));
    // The user's data folder is made only for an installed copy, and private.
    QCOMPARE(QFileInfo(userData).isDir(), installed);
    // In Qt's permission flags the last two hex digits are the group's and others' rights. A
    // folder with mode 0755 would leave 0x0055 here, while 0700 leaves nothing.
    if (installed)
        QCOMPARE(QFile::permissions(userData) & 0x0077, QFileDevice::Permissions());
}

void TestFileLocations::unwritableFolderCountsAsInstalled()
{
    // Root may write anywhere but to a read-only file system.
    const QString readOnly = QStringLiteral("/proc/self");
    // Permission bits do not hold root back, so under root the folder would pass as writable and
    // the case could not be shown.
    if (::access("/proc/self", W_OK) == 0)
        QSKIP("no folder here that this user cannot write");
    const QString userData = at(QStringLiteral("data"));
    const FileLocations files =
        FileLocations::resolve(readOnly, userData, QStringLiteral("../share/tarnivel"));
    QVERIFY(files.installed);
    QCOMPARE(files.dataFolder, userData);
    // Being installed moves only the data. No help file is found in the install's data folder
    // either, so the help folder stays the program's own.
    QCOMPARE(files.helpFolder, readOnly);
}

void TestFileLocations::installedFirstStartNamesTheRealFiles()
{
    touch(QStringLiteral("usr/share/tarnivel/TARNIVEL.HLP"));
    QDir().mkpath(at(QStringLiteral("usr/bin")));
    const QString userData = at(QStringLiteral("home/.local/share/tarnivel"));
    const FileLocations files = FileLocations::resolve(at(QStringLiteral("usr/bin")), userData,
                                                       QStringLiteral("../share/tarnivel"));

    FakePlatform fake;
    FakeMainView view;
    const ProgramConstants constants =
        ProgramConstants::inFolders(files.dataFolder, files.helpFolder);
    // The stores and the form must get the same constants, or the settings could be written in one
    // folder while the messages name another.
    FormStores stores(fake.platform().dialogs, constants);
    MainForm form(fake.platform(), constants, stores.settings, stores.directory);
    Shell shell(form);
    form.setView(&view);
    QVERIFY(shell.StartUp({}));

    const QString dir = userData + QStringLiteral("/TARNIVEL.DIR");
    QVERIFY(fake.log.contains(QStringLiteral("message|Tarnivel Pro97|Can't locate ") + dir +
                              QStringLiteral("|information")));
    QVERIFY(fake.log.contains(QStringLiteral("help|") +
                              at(QStringLiteral("usr/share/tarnivel/TARNIVEL.HLP"))));
    QCOMPARE(readBytes(userData + QStringLiteral("/TARNIVEL.INI")),
             QByteArray("[Tarnivel]\r\nAlwaysOnTop=-1\r\n"));
    // The program's folder is writable here, so a settings file put there by mistake would succeed
    // silently; only this check would show it.
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("usr/bin/TARNIVEL.INI"))));
}

void TestFileLocations::whatIsInPlaceOfTheDataFolderIsLeftAlone_data()
{
    QTest::addColumn<QString>("inPlace"); // what stands at the user's data folder
    QTest::addColumn<QString>("problem"); // what the problem says is in the way

    QTest::newRow("a file") << "file"
                            << "a file is in the way";
    QTest::newRow("a link to a file") << "link to file"
                                      << "a link to something that is not a folder is in the way";
    QTest::newRow("a link to nothing") << "dangling link"
                                       << "a link to something that is not a folder is in the way";
    // An empty problem means the folder is accepted as it stands. The private permissions asked of
    // a newly made folder are not forced on one that already exists.
    QTest::newRow("a folder others may read is the user's choice") << "open folder"
                                                                   << "";
    QTest::newRow("a link to a folder is that folder") << "link to folder"
                                                       << "";
}

void TestFileLocations::whatIsInPlaceOfTheDataFolderIsLeftAlone()
{
    QFETCH(QString, inPlace);
    QFETCH(QString, problem);
    touch(QStringLiteral("usr/share/tarnivel/TARNIVEL.HLP"));
    QDir().mkpath(at(QStringLiteral("usr/bin")));
    // Only the parent is made, which leaves the last name free for the rename or link below.
    QDir().mkpath(at(QStringLiteral("home/.local/share")));
    const QString userData = at(QStringLiteral("home/.local/share/tarnivel"));
    const QString elsewhere = at(QStringLiteral("elsewhere"));
    // These flags amount to mode 0644. A folder also needs the execute bits to be entered, which
    // makes it 0755; either would visibly change if resolve made it private.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther;
    if (inPlace == u"file" || inPlace == u"link to file") {
        QVERIFY(writeBytes(elsewhere, "the user's own file"));
        QVERIFY(QFile::setPermissions(elsewhere, open));
    } else if (inPlace == u"open folder" || inPlace == u"link to folder") {
        QVERIFY(QDir().mkdir(elsewhere));
        QVERIFY(QFile::setPermissions(elsewhere, open | QFileDevice::ExeOwner |
                                                     QFileDevice::ExeGroup |
                                                     QFileDevice::ExeOther));
    }
    // What was prepared is either linked to or moved into place. For the dangling link nothing was
    // prepared, so the link points at a name that does not exist.
    if (inPlace.contains(u"link"))
        QVERIFY(QFile::link(elsewhere, userData));
    else
        QVERIFY(QFile::rename(elsewhere, userData));
    // Permissions are read through a link, so the thing behind it is what gets compared. With a
    // dangling link the value before is empty, and anything created at the target meanwhile would
    // fail the comparison below.
    const QString target = inPlace.contains(u"link") ? elsewhere : userData;
    const auto before =
        QFileInfo::exists(target) ? QFile::permissions(target) : QFileDevice::Permissions();

    const FileLocations files = FileLocations::resolve(at(QStringLiteral("usr/bin")), userData,
                                                       QStringLiteral("../share/tarnivel"));

    // A problem must name both the path and what is in the way, so that the user can find it. The
    // text is printed when the check fails.
    QVERIFY2(problem.isEmpty()
                 ? files.problem.isEmpty()
                 : files.problem.contains(userData) && files.problem.contains(problem),
             qPrintable(files.problem));
    // Nothing there changed its permissions, and a link stays a link.
    if (QFileInfo::exists(target))
        QCOMPARE(QFile::permissions(target), before);
    // This holds for the dangling link as well, because isSymLink looks at the link itself and not
    // at its target.
    QCOMPARE(QFileInfo(userData).isSymLink(), inPlace.contains(u"link"));
}

QTEST_GUILESS_MAIN(TestFileLocations)
#include "tst_filelocations.moc"
