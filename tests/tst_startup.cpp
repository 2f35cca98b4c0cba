/*
 * Drives the program's start-up, closing and session end against fakes and compares what it does,
 * entry by entry, with exact expected logs. Apart from the check of path joining, a test puts its
 * files in a fresh temporary folder, builds a Start there and calls StartUp, which reads those
 * files and shows its messages through the fake platform. Tests of later events then change the
 * fake dial or send a close, session or menu request to the same objects. The fake platform's log
 * is the shared record: messages, help calls, session answers and the end land in it in order, so
 * a changed order fails as surely as a missing entry.
 */
#include "FakeDial.h"
#include "FakePlatform.h"
#include "FormStores.h"
#include "shell/SessionRequests.h"
#include "shell/Shell.h"
#include "ui/MainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

// One start-up of the program in its own folder, with doubles for the platform
// and the dial.
struct Start
{
    // The stores and the form get paths built from the same folder, and the form works on the
    // settings and directory that the stores own. The view and the dial are attached here, before
    // a test can call StartUp.
    explicit Start(const QString& folder)
        : stores(fake.platform().dialogs, ProgramConstants::inFolder(folder)),
          form(fake.platform(), ProgramConstants::inFolder(folder), stores.settings,
               stores.directory),
          shell(form)
    {
        form.setView(&view);
        form.setDial(&dial);
    }
    // Declaration order matters: members are built from top to bottom, and the stores, form and
    // shell are each handed something built above them. Destruction runs the other way, so the
    // shell goes first and the fakes last.
    FakePlatform fake;
    FakeMainView view;
    FakeDial dial;
    FormStores stores;
    MainForm form;
    Shell shell;
};

// Qt Test calls each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    // Replaced before each test and each data row; destroying the old QTemporaryDir removes its
    // folder, so no file is carried over from one row to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path(); }
    QString file(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    // For an absent file the tests expect the marker "<missing>", which keeps it apart from an
    // empty file.
    static QByteArray read(const QString& path) { return readBytes(path); }
    static void write(const QString& path, const QByteArray& bytes)
    {
        // A failed QVERIFY marks the running test as failed and returns from this helper only, not
        // from its caller.
        QVERIFY(writeBytes(path, bytes));
    }
    // Builds the text the fake keeps for one message box: title, text and icon joined by bars, so
    // msg("x") is "Tarnivel Pro97|x|information". Entries in fake.log carry "message|" in front of
    // this; those from fake.messages() don't.
    static QString msg(const QString& text, const char* icon = "information")
    {
        return QStringLiteral("Tarnivel Pro97|") + text + u'|' + QLatin1String(icon);
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void firstStartInEmptyFolder();
    void secondStartRunsNoFirstRun();
    void firstStartTellsOfAPairedPhone_data();
    void firstStartTellsOfAPairedPhone();
    void argumentsAreNoticedBeforeTheDirectory();
    void secondCopyIsRefusedTouchingNothing();
    void endingDuringAMessageStopsStartUp_data();
    void endingDuringAMessageStopsStartUp();
    void settingsReachTheWindow();
    void invalidDialWaitWarnsAtEveryStart_data();
    void invalidDialWaitWarnsAtEveryStart();
    void pathsHaveOneSeparator_data();
    void pathsHaveOneSeparator();
    void directoryIsLoadedSorted();
    void closeRequests_data();
    void closeRequests();
    void closeDuringDialWaitsForTheHangup();
    void sessionRequests_data();
    void sessionRequests();
    void windowMenuCommandsAreHandled_data();
    void windowMenuCommandsAreHandled();
};

void TestStartup::firstStartInEmptyFolder()
{
    // Neither the settings file nor the directory file exists yet, so both the missing-directory
    // messages and the first-run steps are due.
    Start s(folder());
    QVERIFY(s.shell.StartUp({}));
    const QString dir = file("TARNIVEL.DIR");
    // The order is part of the check: the two directory messages, then the first-run hint, and the
    // help file only after all of them.
    QCOMPARE(s.fake.log,
             (QStringList{
                 QStringLiteral("message|") + msg(QStringLiteral("Can't locate ") + dir),
                 QStringLiteral("message|") +
                     msg(QStringLiteral("Starting new empty ") + dir + QStringLiteral(" file.")),
                 QStringLiteral("message|") +
                     msg(QStringLiteral("Use settings menu to change default values.")),
                 QStringLiteral("help|") + file("TARNIVEL.HLP"),
             }));
    // The first run leaves a settings file holding just this one entry, and the menu state checked
    // next shows that it already counts in the same run.
    QCOMPARE(read(file("TARNIVEL.INI")), QByteArray("[Tarnivel]\r\nAlwaysOnTop=-1\r\n"));
    QVERIFY(s.form.mnuOntop());
    QVERIFY(!QFileInfo::exists(dir)); // the editor creates it on its first save
    QCOMPARE(s.form.caption(), QStringLiteral("Tarnivel Pro97"));
    QCOMPARE(s.form.status(), QStringLiteral("Select directory entry"));
    QCOMPARE(s.form.tip(), QStringLiteral("Move mouse for tips here"));
    QCOMPARE(s.form.dialPrompt(), QStringLiteral("Lift telephone handset"));
    QCOMPARE(s.form.constants().HotCaptionTitle, QStringLiteral("Hot Caption Feature is "));
    QCOMPARE(s.form.constants().HotCaptionHelp.size(), 257);
    QCOMPARE(s.form.SSList1().count(), 0);
    QCOMPARE(s.view.log, (QStringList{"centre", "windowMenu"}));
}

// Lets a PairedPhone be held in a QVariant, which the data table needs for its column of phone
// lists. It must stand at namespace scope, ahead of the addColumn call that uses it.
Q_DECLARE_METATYPE(PairedPhone)

void TestStartup::firstStartTellsOfAPairedPhone_data()
{
    QTest::addColumn<QList<PairedPhone>>("paired");
    QTest::addColumn<bool>("listFails");
    QTest::addColumn<bool>("dialing"); // a dial runs when the answer comes
    QTest::addColumn<QString>("told"); // the extra message; empty: none
    const QList<PairedPhone> two = {{"00:1A:7D:DA:71:13", "Pixel 8"},
                                    {"F0:99:B6:12:34:56", "Ann's iPhone"}};
    // The message names the phones in list order, joined by a comma and a space, and leaves out
    // their addresses.
    QTest::newRow("two paired phones") << two << false << false
                                       << "A phone paired with this computer (Pixel 8, Ann's "
                                          "iPhone) can place the calls Tarnivel dials. To use "
                                          "it, open Settings Change..., right-click a port "
                                          "button (or press the Menu key on it) and choose the "
                                          "phone.";
    QTest::newRow("none paired") << QList<PairedPhone>() << false << false << QString();
    // The two phones are still in the fake's list here, so the silence must come from the failed
    // listing and not from an empty result.
    QTest::newRow("no Bluetooth") << two << true << false << QString();
    // The listing succeeds, but a dial in progress when the answer arrives suppresses the message.
    QTest::newRow("a dial runs by then") << two << false << true << QString();
}

// The first start's messages stay as they are; where a phone is paired, one
// more, once the Bluetooth service has answered, says how to dial through it.
// The service is asked without waiting: start-up is over before it answers.
void TestStartup::firstStartTellsOfAPairedPhone()
{
    QFETCH(QList<PairedPhone>, paired);
    QFETCH(bool, listFails);
    QFETCH(bool, dialing);
    QFETCH(QString, told);
    Start s(folder());
    s.fake.phones.phones = paired;
    if (listFails)
        s.fake.phones.listFailure = QStringLiteral("Bluetooth is off.");
    // Holds the answer back until answerList() is called, so the test can look at the state
    // between the end of start-up and the reply.
    s.fake.phones.answerListAtOnce = false;
    QVERIFY(s.shell.StartUp({}));
    const QStringList atStart = {
        msg(QStringLiteral("Can't locate ") + file("TARNIVEL.DIR")),
        msg(QStringLiteral("Starting new empty ") + file("TARNIVEL.DIR") +
            QStringLiteral(" file.")),
        msg(QStringLiteral("Use settings menu to change default values."))};
    // With the answer still outstanding, every row must show the same three messages, and the
    // phones must have been asked for exactly once.
    QCOMPARE(s.fake.messages(), atStart);
    QCOMPARE(s.fake.phones.listed, 1);
    QVERIFY(s.fake.phones.listPending());
    // Set after start-up and before the answer: what counts is whether a dial runs when the reply
    // comes in, not when the question was asked.
    s.dial.inProgress = dialing;
    s.fake.phones.answerList();
    // Runs whatever the answer has queued on the event loop before the messages are compared.
    QCoreApplication::processEvents();
    QCOMPARE(s.fake.messages(), told.isEmpty() ? atStart : atStart + QStringList{msg(told)});
    // Said once: a later listing (the port menu's) says nothing.
    s.dial.inProgress = false;
    // The dial is idle for this second listing, so the "a dial runs by then" row also proves that
    // its message was dropped for good, not postponed.
    s.fake.phones.answerListAtOnce = true;
    s.fake.phones.listPhones();
    QCoreApplication::processEvents();
    QCOMPARE(s.fake.messages().size(), atStart.size() + (told.isEmpty() ? 0 : 1));
}

void TestStartup::secondStartRunsNoFirstRun()
{
    // With a directory file in place the missing-directory messages can't appear, which leaves the
    // first run as the only source of output.
    write(file("TARNIVEL.DIR"), "Ann                                      555\r\n");
    {
        // The inner scope destroys the first program before the second is built, so what the
        // second knows of the first comes through the folder.
        Start first(folder());
        QVERIFY(first.shell.StartUp({}));
    }
    Start second(folder());
    QVERIFY(second.shell.StartUp({}));
    // The settings file written by the first start is enough to suppress the hint and the help
    // call.
    QCOMPARE(second.fake.log, QStringList());
    // Here the value comes from the file, where the first start stored AlwaysOnTop=-1.
    QVERIFY(second.form.mnuOntop());
}

void TestStartup::argumentsAreNoticedBeforeTheDirectory()
{
    // A settings file with only its section header counts as an earlier run, so no first-run hint
    // mixes with the messages compared below.
    write(file("TARNIVEL.INI"), "[Tarnivel]\r\n");
    Start s(folder());
    QVERIFY(s.shell.StartUp({QStringLiteral("/x")}));
    // One switch brings up two messages, and both come before the directory is looked for.
    QCOMPARE(s.fake.messages(),
             (QStringList{msg(QStringLiteral("Tarnivel Pro97 does not use command line switches.")),
                          msg(QStringLiteral("Use Settings item on button bar menu.")),
                          msg(QStringLiteral("Can't locate ") + file("TARNIVEL.DIR")),
                          msg(QStringLiteral("Starting new empty ") + file("TARNIVEL.DIR") +
                              QStringLiteral(" file."))}));
}

void TestStartup::secondCopyIsRefusedTouchingNothing()
{
    Start s(folder());
    // Must be set before StartUp, which makes the check and returns false.
    s.fake.otherCopyRunning = true;
    QVERIFY(!s.shell.StartUp({}));
    // Spelled out without msg() because this message has the shorter title "Tarnivel Pro".
    QCOMPARE(s.fake.log,
             QStringList{QStringLiteral(
                 "message|Tarnivel Pro|Tarnivel Pro97 is already running.|exclamation")});
    // The window is neither centred nor given its menu, the two steps an accepted start logs.
    QCOMPARE(s.view.log, QStringList{QStringLiteral("topmost")});
    // Hidden entries are included so that a dot file left behind would fail the test too.
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestStartup::endingDuringAMessageStopsStartUp_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("directory");      // "<none>": no file
    QTest::addColumn<QByteArray>("settings");       // "<none>": no file, so a first run
    QTest::addColumn<QString>("endingAt");          // the message up when the end comes
    QTest::addColumn<Shell::CloseReason>("reason"); // how the end comes
    QTest::addColumn<int>("messagesBefore");        // messages shown before that one

    // A marker distinct from an empty QByteArray, because an empty directory file exists and so
    // brings no "Can't locate" message.
    const QByteArray none("<none>");
    const QStringList args{QStringLiteral("-reverse")};
    const Shell::CloseReason signal = Shell::TaskManager;
    const Shell::CloseReason logout = Shell::SessionEnding;
    // The loop includes MaxEntries itself, so the file holds MaxEntries + 1 entries, the smallest
    // number over the limit.
    QByteArray overflow;
    for (int i = 0; i <= DirectoryList::MaxEntries; ++i)
        overflow += "Name " + QByteArray::number(i) + QByteArray(25, ' ') + "555\r\n";

    // The settings file exists and a switch is passed, yet no message comes first: the dial wait
    // is checked before the arguments.
    QTest::newRow("bad dial wait")
        << args << none << QByteArray("[Tarnivel]\r\nDialWaitSecs=12\r\n")
        << "Invalid DialWait entry in INI file." << signal << 0;
    QTest::newRow("first argument message")
        << args << none << none << "Tarnivel Pro97 does not use command line switches." << signal
        << 0;
    QTest::newRow("second argument message")
        << args << none << none << "Use Settings item on button bar menu." << signal << 1;
    QTest::newRow("can't locate") << args << none << none << "Can't locate " << signal << 2;
    QTest::newRow("starting new empty")
        << args << none << none << "Starting new empty " << signal << 3;
    QTest::newRow("too many entries")
        << QStringList() << overflow << none << "holds more than" << signal << 0;
    // The directory file exists but is empty and there are no arguments, so the first-run hint is
    // the very first message.
    QTest::newRow("first run") << QStringList() << QByteArray() << none
                               << "Use settings menu to change default values." << signal << 0;
    // Four messages come before the hint: two for the argument, then "Can't locate" and "Starting
    // new empty".
    QTest::newRow("first run, after the others")
        << args << none << none << "Use settings menu to change default values." << signal << 4;
    QTest::newRow("first run, logout")
        << QStringList() << QByteArray() << none << "Use settings menu to change default values."
        << logout << 0;
    QTest::newRow("can't locate, logout") << args << none << none << "Can't locate " << logout << 2;
}

void TestStartup::endingDuringAMessageStopsStartUp()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, settings);
    QFETCH(QString, endingAt);
    QFETCH(Shell::CloseReason, reason);
    QFETCH(int, messagesBefore);
    if (directory != "<none>")
        write(file("TARNIVEL.DIR"), directory);
    if (settings != "<none>")
        write(file("TARNIVEL.INI"), settings);

    Start s(folder());
    bool ended = false;
    // The fake calls this while a message is up, which puts the close request inside StartUp's own
    // call, as when a real program is ended with a box open. The flag is set before CloseRequest
    // because a session end shows a message of its own and so enters this function again.
    s.fake.whileMessageShown = [&](const QString& text) {
        if (!ended && text.contains(endingAt)) {
            ended = true;
            s.shell.CloseRequest(reason);
        }
    };
    // StartUp must report failure once the program has ended under it; the check of the flag makes
    // sure that the awaited message really came up.
    QVERIFY(!s.shell.StartUp(arguments));
    QVERIFY(ended);

    // Nothing follows the end: no further message, no help, no write.
    QStringList expected;
    // A session end first shows its own message and runs the exit steps; the entries of the actual
    // end follow in both cases.
    if (reason == Shell::SessionEnding)
        expected << QStringLiteral("message|") + msg(QStringLiteral("Please exit Windows again."))
                 << "help quit"
                 << "bell on";
    expected << "help quit"
             << "bell on"
             << "end";
    // Finds the entry at which the end came. Only messages are logged up to that point, so its
    // index equals the number of messages before it.
    qsizetype shown = 0;
    while (shown < s.fake.log.size() && !s.fake.log[shown].contains(endingAt))
        ++shown;
    QCOMPARE(shown, messagesBefore);
    // Everything after that entry must match, so one further start-up message or a help call would
    // fail here.
    QCOMPARE(s.fake.log.mid(shown + 1), expected);
    QCOMPARE(s.fake.endCount, 1);
    // The settings file must be as it was, or still absent: a first run interrupted at its hint
    // has not yet written AlwaysOnTop.
    QCOMPARE(read(file("TARNIVEL.INI")), settings == "<none>" ? QByteArray("<missing>") : settings);
    QVERIFY(!s.form.mnuOntop());
}

void TestStartup::settingsReachTheWindow()
{
    write(file("TARNIVEL.DIR"), {});
    // Section and key names differ in case from those the program writes, and one number has a
    // space before it; all must still be read. Both -1 and 1 switch an option on.
    write(file("TARNIVEL.INI"), "[tarnivel]\r\nminimizeonuse=-1\r\nACTIVECAPTION=1\r\n"
                                "Speakerphone=1\r\nForecolor=255\r\nBackcolor= 65280\r\n"
                                "BoldFont=0\r\nCommPort=7\r\n");
    Start s(folder());
    QVERIFY(s.shell.StartUp({}));
    QCOMPARE(s.fake.log, QStringList());
    QVERIFY(s.form.mnuMinimize());
    // AlwaysOnTop isn't in the file, and without a first run it stays off.
    QVERIFY(!s.form.mnuOntop());
    QVERIFY(s.form.mnuActiveCap());
    // Speakerphone=1 replaces the default prompt, "Lift telephone handset".
    QCOMPARE(s.form.dialPrompt(), QStringLiteral("Turn on speakerphone"));
    QCOMPARE(s.form.listForecolor(), 255);
    QCOMPARE(s.form.listBackcolor(), 65280);
    QVERIFY(!s.form.listBold());
    QCOMPARE(s.form.settings.CommPort, 7);
}

void TestStartup::invalidDialWaitWarnsAtEveryStart_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("12") << QByteArray("12");
    QTest::newRow("-1") << QByteArray("-1");
    // Too large for a 16-bit integer; it must be refused like the other values and not wrap round
    // to something acceptable.
    QTest::newRow("beyond 16 bits") << QByteArray("70000");
}

void TestStartup::invalidDialWaitWarnsAtEveryStart()
{
    QFETCH(QByteArray, value);
    write(file("TARNIVEL.DIR"), {});
    const QByteArray ini = "[Tarnivel]\r\nDialWaitSecs=" + value + "\r\n";
    write(file("TARNIVEL.INI"), ini);
    // Two starts in the same folder: the second warns again because the first uses 3 in memory and
    // leaves the bad value in the file.
    for (int start = 0; start < 2; ++start) {
        Start s(folder());
        QVERIFY(s.shell.StartUp({}));
        QCOMPARE(
            s.fake.messages(),
            QStringList{msg(QStringLiteral("Invalid DialWait entry in INI file."), "exclamation")});
        QCOMPARE(s.form.settings.DialWaitSecs, 3);
    }
    QCOMPARE(read(file("TARNIVEL.INI")), ini);
}

void TestStartup::pathsHaveOneSeparator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    // The root folder already ends in its separator, so plain joining with a slash would give
    // "//TARNIVEL.INI".
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/TARNIVEL.INI");
    QTest::newRow("plain") << QStringLiteral("/opt/t") << QStringLiteral("/opt/t/TARNIVEL.INI");
    QTest::newRow("trailing slash")
        << QStringLiteral("/opt/t/") << QStringLiteral("/opt/t/TARNIVEL.INI");
}

void TestStartup::pathsHaveOneSeparator()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    // Only the path is built here; the folders need not exist.
    QCOMPARE(ProgramConstants::inFolder(folder).IniFilePath, expected);
}

void TestStartup::directoryIsLoadedSorted()
{
    write(file("TARNIVEL.INI"), "[Tarnivel]\r\n");
    // Written in reverse order, so finding "ann" at index 0 shows that loading sorts the list. The
    // lines hold a name and no number, and both count as entries.
    write(file("TARNIVEL.DIR"), "zed\r\nann\r\n");
    Start s(folder());
    QVERIFY(s.shell.StartUp({}));
    QCOMPARE(s.form.SSList1().count(), 2);
    QCOMPARE(s.form.SSList1().at(0), QStringLiteral("ann"));
    // -1 means that no row is selected after loading.
    QCOMPARE(s.form.SSList1().selectedIndex(), -1);
}

void TestStartup::closeRequests_data()
{
    QTest::addColumn<Shell::CloseReason>("reason");
    QTest::addColumn<bool>("dialing");
    // What CloseRequest returns. False doesn't always mean that the program stays: an idle session
    // end is refused, yet the program ends.
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("log");
    const QString busy =
        QStringLiteral("message|") + msg(QStringLiteral("Program will exit after modem hangup."));
    const QString again =
        QStringLiteral("message|") + msg(QStringLiteral("Please exit Windows again."));
    // What one real end logs, in this order.
    const QStringList ending{"help quit", "bell on", "end"};
    QTest::newRow("close box, idle") << Shell::WindowClose << false << true << ending;
    QTest::newRow("program, idle") << Shell::ProgramClose << false << true << ending;
    QTest::newRow("close box, dialing") << Shell::WindowClose << true << false << QStringList{busy};
    QTest::newRow("program, dialing") << Shell::ProgramClose << true << false << QStringList{busy};
    // "help quit" and "bell on" come twice: once from the exit that follows the message and once
    // from the end it leads to.
    QTest::newRow("session ending, idle")
        << Shell::SessionEnding << false << false
        << QStringList{again, "help quit", "bell on", "help quit", "bell on", "end"};
    // The exit steps run once, then the dial holds up the end, so the log stops at the busy
    // message.
    QTest::newRow("session ending, dialing") << Shell::SessionEnding << true << false
                                             << QStringList{again, "help quit", "bell on", busy};
    QTest::newRow("task manager, idle") << Shell::TaskManager << false << true << ending;
    // The task manager's request is the one that doesn't wait for a dial.
    QTest::newRow("task manager, dialing") << Shell::TaskManager << true << true << ending;
}

void TestStartup::closeRequests()
{
    QFETCH(Shell::CloseReason, reason);
    QFETCH(bool, dialing);
    QFETCH(bool, accepted);
    QFETCH(QStringList, log);
    write(file("TARNIVEL.INI"), "[Tarnivel]\r\n");
    write(file("TARNIVEL.DIR"), {});
    Start s(folder());
    QVERIFY(s.shell.StartUp({}));
    s.dial.inProgress = dialing;
    QCOMPARE(s.shell.CloseRequest(reason), accepted);
    QCOMPARE(s.fake.log, log);
    // A close is put off only when a dial runs and the request isn't the task manager's. The dial
    // is then told to abort, and the marker delayedUnload remembers that the program has to end
    // afterwards.
    const bool deferred = dialing && reason != Shell::TaskManager;
    QCOMPARE(s.dial.delayedUnload, deferred);
    QCOMPARE(s.dial.abortRequested, deferred);
    if (deferred) {
        QCOMPARE(s.form.status(), QStringLiteral("Busy, please wait..."));
        QCOMPARE(s.form.progressText(), QStringLiteral("Busy, please wait..."));
    }
}

void TestStartup::closeDuringDialWaitsForTheHangup()
{
    write(file("TARNIVEL.INI"), "[Tarnivel]\r\n");
    write(file("TARNIVEL.DIR"), {});
    Start s(folder());
    QVERIFY(s.shell.StartUp({}));
    // Without a close request waiting, the check does nothing.
    s.shell.CheckDelayedUnload();
    QCOMPARE(s.fake.endCount, 0);

    s.dial.inProgress = true;
    QVERIFY(!s.shell.CloseRequest(Shell::WindowClose));
    // Asking again during the dial shows the message a second time but doesn't force the end.
    QVERIFY(!s.shell.CloseRequest(Shell::WindowClose));
    QCOMPARE(s.fake.messages().size(), 2);
    QCOMPARE(s.fake.endCount, 0);

    // The dial run hangs up and then looks at the marker.
    s.dial.inProgress = false;
    // With the dial over and the marker set, this call carries out the close that was put off.
    s.shell.CheckDelayedUnload();
    QCOMPARE(s.fake.endCount, 1);
    QVERIFY(!s.dial.delayedUnload);
    QVERIFY(s.fake.bellOn);
    // The marker was cleared by the call before, so a further check can't end the program twice.
    s.shell.CheckDelayedUnload();
    QCOMPARE(s.fake.endCount, 1);
}

void TestStartup::sessionRequests_data()
{
    // What the session manager sends, one message a step:
    //   "save checkpoint <style>", "save logout <style>" with style none,
    //   errors or any; "interact"; "cancelled"; "die".
    QTest::addColumn<QStringList>("steps");
    // Whether a dial runs while the steps are sent; it is set after start-up and stays so for the
    // whole row.
    QTest::addColumn<bool>("dialing");
    QTest::addColumn<bool>("canAsk"); // whether the manager takes an interaction request
    QTest::addColumn<QStringList>("log");

    const QString saved = QStringLiteral("session save done");
    const QString asked = QStringLiteral("session interact request");
    const QString refused = QStringLiteral("session interact done, cancel shutdown");
    const QString again =
        QStringLiteral("message|") + msg(QStringLiteral("Please exit Windows again."));
    const QString busy =
        QStringLiteral("message|") + msg(QStringLiteral("Program will exit after modem hangup."));
    const QStringList ending{"help quit", "bell on", "end"};
    // The exit steps without the end itself. Idle rows add the ending after them; with a dial
    // running, the busy message comes instead.
    const QStringList exitCommand{"help quit", "bell on"};

    // A checkpoint: the session is saved and goes on, and so does the program.
    for (const char* style : {"none", "errors", "any"}) {
        // The answer is the same for all three styles, with or without a dial: save done, and
        // nothing shown.
        QTest::addRow("checkpoint, interaction %s", style)
            << QStringList{QStringLiteral("save checkpoint ") + QLatin1String(style)} << false
            << true << QStringList{saved};
        QTest::addRow("checkpoint during a dial, interaction %s", style)
            << QStringList{QStringLiteral("save checkpoint ") + QLatin1String(style)} << true
            << true << QStringList{saved};
    }
    QTest::newRow("checkpoints one after another")
        << QStringList{"save checkpoint none", "save checkpoint any", "save checkpoint any"}
        << false << true << QStringList{saved, saved, saved};

    // A logout that lets the program talk: refused, then the message and Exit.
    QTest::newRow("logout, interaction any")
        << QStringList{"save logout any", "interact"} << false << true
        << QStringList{asked, refused, saved, again} + exitCommand + ending;
    // The shutdown is refused as in the idle case, but the exit that follows finds the dial
    // running, so no "end" is logged.
    QTest::newRow("logout, interaction any, during a dial")
        << QStringList{"save logout any", "interact"} << true << true
        << QStringList{asked, refused, saved, again} + exitCommand + QStringList{busy};
    // The permission to interact never arrives, so the program reports its save as done and shows
    // no message.
    QTest::newRow("logout called off by another program before our turn")
        << QStringList{"save logout any", "cancelled"} << false << true
        << QStringList{asked, saved};
    // When the request is turned down the save is reported at once, and the program then waits for
    // "die" to end.
    QTest::newRow("logout, manager cannot be asked, then die")
        << QStringList{"save logout any", "die"} << false << false
        << QStringList{asked, saved} + ending;

    // A logout that allows no talk: let through; the program ends when told.
    for (const char* style : {"none", "errors"}) {
        QTest::addRow("logout, interaction %s", style)
            << QStringList{QStringLiteral("save logout ") + QLatin1String(style)} << false << true
            << QStringList{saved};
        QTest::addRow("logout, interaction %s, then die", style)
            << QStringList{QStringLiteral("save logout ") + QLatin1String(style), "die"} << false
            << true << QStringList{saved} + ending;
        // "die" ends the program even during a dial, without the busy message, like a close from
        // the task manager.
        QTest::addRow("logout, interaction %s, then die, during a dial", style)
            << QStringList{QStringLiteral("save logout ") + QLatin1String(style), "die"} << true
            << true << QStringList{saved} + ending;
        QTest::addRow("logout, interaction %s, called off by another program", style)
            << QStringList{QStringLiteral("save logout ") + QLatin1String(style), "cancelled"}
            << false << true << QStringList{saved};
    }
    QTest::newRow("die without a save") << QStringList{"die"} << false << true << ending;
    // An earlier checkpoint doesn't affect how the logout is handled, and the cancellation that
    // follows the refusal adds nothing to the log.
    QTest::newRow("checkpoint, then a refused logout")
        << QStringList{"save checkpoint any", "save logout any", "interact", "cancelled"} << false
        << true << QStringList{saved, asked, refused, saved, again} + exitCommand + ending;
}

void TestStartup::sessionRequests()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, dialing);
    QFETCH(bool, canAsk);
    QFETCH(QStringList, log);
    write(file("TARNIVEL.INI"), "[Tarnivel]\r\n");
    write(file("TARNIVEL.DIR"), {});
    Start s(folder());
    QVERIFY(s.shell.StartUp({}));
    s.dial.inProgress = dialing;
    // Decides whether the fake session manager accepts the interaction request of a "save logout
    // any" step.
    s.fake.session.interactionGranted = canAsk;
    SessionRequests requests(s.fake.session, s.shell);

    using Interaction = SessionRequests::Interaction;
    const QHash<QString, Interaction> styles{{QStringLiteral("none"), Interaction::None},
                                             {QStringLiteral("errors"), Interaction::Errors},
                                             {QStringLiteral("any"), Interaction::Any}};
    // Each step is split at its spaces; only "save" has a second and third word, so those are read
    // in that branch alone.
    for (const QString& step : steps) {
        const QStringList words = step.split(u' ');
        // Marks where this step's entries begin, so that those logged during the call itself can
        // be told from those that follow through the event loop.
        const qsizetype before = s.fake.log.size();
        if (words[0] == u"save")
            requests.saveYourself(words[1] == u"logout", styles.value(words[2]));
        else if (words[0] == u"interact")
            requests.interact();
        else if (words[0] == u"cancelled")
            requests.shutdownCancelled();
        else if (words[0] == u"die")
            requests.die();
        // The manager hears its answer before the program shows anything or ends.
        for (const QString& entry : s.fake.log.mid(before))
            QVERIFY2(entry.startsWith(u"session"), qPrintable(step + QStringLiteral(": ") + entry));
        // Now the queued part runs: the message, the exit and the end. It must finish before the
        // next step is sent.
        QCoreApplication::processEvents();
    }
    QCOMPARE(s.fake.log, log);
    // The end must be reached once where the expected log finishes with it, and not at all
    // otherwise.
    QCOMPARE(s.fake.endCount, log.endsWith(QStringLiteral("end")) ? 1 : 0);
}

void TestStartup::windowMenuCommandsAreHandled_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("handled");
    QTest::newRow("scratch pad") << 100 << true;
    QTest::newRow("help") << 200 << true;
    QTest::newRow("about") << 300 << true;
    QTest::newRow("hot caption info") << 400 << true;
    QTest::newRow("other") << 500 << false;
    // Zero also occurs as a command in the menu below, and it must be reported as not handled.
    QTest::newRow("zero") << 0 << false;
}

void TestStartup::windowMenuCommandsAreHandled()
{
    QFETCH(int, command);
    QFETCH(bool, handled);
    Start s(folder());
    QVERIFY(s.shell.StartUp({}));
    // Collects the command numbers in menu order, so the comparison covers the arrangement as well
    // as the set of entries.
    const QList<int> numbers = [&] {
        QList<int> all;
        for (const WindowMenuItem& item : s.view.windowMenu)
            all << item.command;
        return all;
    }();
    QCOMPARE(numbers, (QList<int>{0, 100, 0, 400, 0, 200, 300}));
    // Starts as the opposite of the expected value, so a handler that left it untouched would fail
    // in every row.
    bool result = !handled;
    s.form.WindowMenuCommand(command, result);
    QCOMPARE(result, handled);
}

// Runs the tests under a QCoreApplication, which supplies the event loop they use without needing
// a display. The .moc file is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
