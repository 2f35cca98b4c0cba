/*
 * Sends file hand-over requests through a real local socket to the program's server and checks
 * both the reply and what the program does afterwards. Each test builds its own Program, in which
 * the server passes file requests to the import hand-over; that asks a fake window front whether a
 * modal window is open and calls back to open an import window, which here just records the
 * source's name. The reply goes out before that window opens, so tests read the reply first and
 * then wait for the recorded name, or let pending events run before claiming that nothing opened.
 * The server runs on the test's own thread, so whatever waits for a reply must keep the event loop
 * turning.
 */
#include "import/ImportHandOver.h"
#include "PendingEvents.h"
#include "platform/HandOverClient.h"
#include "platform/HandOverServer.h"
#include "StartedForm.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>
#include <QThread>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plays the window system's part: a test sets modal, and the counters and refusing tell it
// afterwards what the hand-over asked for.
struct FakeFront final : WindowFront
{
    // A plain flag that signals nobody when it changes: the hand-over learns of a change when it
    // next asks.
    bool modal = false;
    int fronts = 0; // raised with the keyboard
    int raises = 0; // raised without it
    // Holds the last value passed, so a test that finds it false knows that a refusal of the
    // focus, if there was one, has been lifted again.
    bool refusing = false;
    bool modalWindowOpen() const override { return modal; }
    void bringToFront() override { ++fronts; }
    void raiseWithoutFocus() override { ++raises; }
    void refuseFocus(bool on) override { refusing = on; }
};

// The running program's end of a hand-over of files: the real socket, the
// real import hand-over, and a record of the import windows it would open.
struct Program
{
    Program()
        : handOver(s.form, front,
                   [this](const ContactSource& source) -> QObject* {
                       // Called once for each window that would open, so a name recorded twice
                       // would show as two entries. There is no window object to return.
                       opened << source.name;
                       return nullptr;
                   }),
          server(numbers)
    {
        // Must come before the first request: without a file target the server answers an IMPORT
        // line as malformed.
        server.setFileTarget(&handOver);
        QString why;
        listening = server.listen(socketPath(), &why);
        if (!listening)
            qWarning() << why;
    }
    // Inside the test's own folder, so the socket is apart from that of a Tarnivel running on the
    // same machine.
    QString socketPath() const { return s.dir.filePath(QStringLiteral("tarnivel/handover")); }

    struct NoNumbers final : HandOverTarget
    {
        // Refuses every number, so a reply of "REFUSED busy" to a DIAL line shows that the line
        // got as far as this target.
        Answer handOver(const QString&) override { return Answer::Busy; }
    };
    // Members are built in this order and destroyed in reverse. The hand-over uses the form, the
    // front and opened, and the server uses both targets, so each must stand below what it uses;
    // the server goes first at the end.
    StartedForm s;
    FakeFront front;
    QStringList opened;
    ImportHandOver handOver;
    NoNumbers numbers;
    HandOverServer server;
    bool listening = false;
};

// Sends the raw bytes and returns all that comes back until the server closes the connection,
// which is what marks the end of a reply. The failure texts in brackets match no expected reply,
// so a failed comparison shows which step went wrong.
QByteArray exchange(const QString& path, const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(5000))
        return "(no connection)";
    socket.write(request);
    QByteArray reply;
    // qWaitFor runs the event loop between its checks, which both sends the request and lets the
    // server on this thread answer it. A blocking wait for the reply would stall the two ends.
    const bool closed = QTest::qWaitFor(
        [&] {
            reply += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        },
        5000);
    // Bytes may still be left in the socket's buffer once it is closed, hence the last read.
    return closed ? reply + socket.readAll() : QByteArray("(still open)");
}

} // namespace

class TestImportHandOver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersEachFileRequest_data();
    void answersEachFileRequest();
    void aFileHandedOverDuringADialIsRefused();
    void theCompanionsClientHandsAFileOver();
    void withoutAnImportFilesAreRefused();
};

void TestImportHandOver::answersEachFileRequest_data()
{
    QTest::addColumn<QString>("file"); // in the test's folder; "" for none
    // Left empty, the request is built from the file column; filled, it is sent as it stands,
    // which allows lines that importRequest() would not be asked to make.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<QByteArray>(
        "reply"); // the whole reply, or its beginning where it ends in "..."
    QTest::addColumn<bool>("opened");

    const QByteArray taken = "TAKEN\n";
    QTest::newRow("a contacts file") << "contacts.vcf" << QByteArray() << false << taken << true;
    QTest::newRow("a name with blanks and 8-bit letters")
        << "Kontakte Jürgen.csv" << QByteArray() << false << taken << true;
    QTest::newRow("while a modal window is up")
        << "contacts.vcf" << QByteArray() << true << QByteArray("REFUSED busy\n") << false;
    // What the program found in the file, in the words its window would have used.
    QTest::newRow("a file without numbers")
        << "no-numbers.vcf" << QByteArray() << false
        << QByteArray("REFUSED not-imported \"no-numbers.vcf\" holds no telephone numbers. "
                      "Nothing was imported.\n")
        << false;
    QTest::newRow("no contacts file")
        << "letter.vcf" << QByteArray() << false
        << QByteArray("REFUSED not-imported \"letter.vcf\" is not a contacts file. Tarnivel "
                      "imports vCard files (.vcf) and CSV files (.csv) as address books export "
                      "them. Nothing was imported.\n")
        << false;
    QTest::newRow("a CSV file of column names only")
        << "header.csv" << QByteArray() << false
        << QByteArray("REFUSED not-imported \"header.csv\" holds no contacts. Nothing was "
                      "imported.\n")
        << false;
    // The escape in the name ends before the "l", which is no hexadecimal digit; a following
    // letter from a to f would be taken into it. The reply shows a blank for the control
    // character, yet the file itself was found and read.
    QTest::newRow("a name with a control character")
        << "two\x1blines.vcf" << QByteArray() << false
        << QByteArray("REFUSED not-imported \"two lines.vcf\" holds no telephone numbers. "
                      "Nothing was imported.\n")
        << false;
    QTest::newRow("a folder") << "folder" << QByteArray() << false
                              << QByteArray("REFUSED not-a-file \"folder\" cannot be read: it is "
                                            "not an ordinary file. Nothing was imported.\n")
                              << false;
    QTest::newRow("a pipe") << "pipe.vcf" << QByteArray() << false
                            << QByteArray("REFUSED not-a-file \"pipe.vcf\" cannot be read: it is "
                                          "not an ordinary file. Nothing was imported.\n")
                            << false;
    QTest::newRow("a link to a contacts file")
        << "link.vcf" << QByteArray() << false
        << QByteArray("REFUSED not-a-file \"link.vcf\" cannot be read: it is a link; Tarnivel "
                      "reads only the file itself. Nothing was imported.\n")
        << false;
    QTest::newRow("nothing there")
        << "missing.vcf" << QByteArray() << false
        << QByteArray("REFUSED not-a-file \"missing.vcf\" cannot be read: it is not there "
                      "(moved or deleted?). Nothing was imported.\n")
        << false;
    QTest::newRow("a relative path") << "" << QByteArray("IMPORT contacts.vcf\n") << false
                                     << QByteArray("REFUSED malformed\n") << false;
    QTest::newRow("two requests at once")
        << "" << QByteArray("IMPORT /etc/hostname\nIMPORT /etc/hostname\n") << false
        << QByteArray("REFUSED malformed\n") << false;
    // The limit counts the whole line with its line feed. Were it 100, "IMPORT /" gives 8, the
    // name 91 and the line feed 1: exactly 100, so the path is looked up and found missing. The
    // next row has one letter more, 101, and is refused for its length.
    QTest::newRow("the longest path there may be")
        << ""
        << "IMPORT /" + QByteArray(HandOver::MaxImportLineLength - 9, 'a') + '\n'
        << false << QByteArray("REFUSED not-a-file \"aaaa...") << false;
    QTest::newRow("a longer one") << ""
                                  << "IMPORT /" +
                                         QByteArray(HandOver::MaxImportLineLength - 8, 'a') + '\n'
                                  << false << QByteArray("REFUSED too-long\n") << false;
    // No line feed ever comes, so the server has to refuse by the length alone, without waiting
    // for the end of the line.
    QTest::newRow("a path that never ends") << ""
                                            << "IMPORT /" + QByteArray(100000, 'a') << false
                                            << QByteArray("REFUSED too-long\n") << false;
}

void TestImportHandOver::answersEachFileRequest()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, request);
    QFETCH(bool, modal);
    QFETCH(QByteArray, reply);
    QFETCH(bool, opened);
    Program program;
    QVERIFY(program.listening);
    program.front.modal = modal;
    const QByteArray card = "BEGIN:VCARD\r\nFN:Jane\r\nTEL:+1 212 555 0142\r\nEND:VCARD\r\n";
    program.s.writeFile(QStringLiteral("contacts.vcf"), card);
    program.s.writeFile(QStringLiteral("Kontakte Jürgen.csv"),
                        "Name,Mobile Phone\r\nJane,+1 212 555 0142\r\n");
    program.s.writeFile(QStringLiteral("no-numbers.vcf"),
                        "BEGIN:VCARD\r\nFN:Jane\r\nEND:VCARD\r\n");
    program.s.writeFile(QStringLiteral("two\x1blines.vcf"),
                        "BEGIN:VCARD\r\nFN:Jane\r\nEND:VCARD\r\n");
    program.s.writeFile(QStringLiteral("letter.vcf"), "Dear Jane,\r\nthe numbers follow.\r\n");
    program.s.writeFile(QStringLiteral("header.csv"), "Name,Mobile Phone\r\n");
    QVERIFY(QDir(program.s.dir.path()).mkdir(QStringLiteral("folder")));
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
    // does here: a reply at all shows that the program did not get stuck on it.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(program.s.path(QStringLiteral("pipe.vcf"))).constData(), 0600),
        0);
    // The link points to a file that is taken under its own name, so the refusal can only be due
    // to the link.
    QVERIFY(QFile::link(program.s.path(QStringLiteral("contacts.vcf")),
                        program.s.path(QStringLiteral("link.vcf"))));
    const QString path = program.s.path(file);
    if (request.isEmpty())
        request = HandOver::importRequest(path);

    const QString statusBefore = program.s.form.status();
    const QByteArray answer = exchange(program.socketPath(), request);
    if (reply.endsWith("...")) {
        // The three dots are cut off and the rest compared as a beginning. The long name does not
        // fit into a reply in full, so the line feed and the length limit are checked instead of
        // the exact text.
        QVERIFY2(answer.startsWith(reply.chopped(3)), answer.constData());
        QVERIFY(answer.endsWith('\n'));
        QVERIFY(answer.size() <= HandOver::MaxReplyLength);
    } else {
        QCOMPARE(answer, reply);
    }
    // The window opens after the answer has gone out.
    QCOMPARE(program.s.form.status() == program.s.form.constants().BusyText, modal);
    // Once the modal window has closed, the status panel says again what it
    // said before.
    program.front.modal = false;
    // Clearing the flag above tells nobody, so the status returns only when the program looks
    // again; the check is repeated until then.
    QTRY_COMPARE(program.s.form.status(), statusBefore);
    if (opened) {
        QTRY_COMPARE(program.opened, QStringList{QFileInfo(path).fileName()});
        // In front, but the keyboard stays where the user types.
        QCOMPARE(program.front.raises, 1);
        QCOMPARE(program.front.fronts, 0);
        QVERIFY(!program.front.refusing);
    } else {
        // The window would open after the reply, so an empty list at this moment would prove
        // nothing until the pending events have run.
        handlePendingEvents();
        QVERIFY(program.opened.isEmpty());
    }
}

// While the modem is off the hook, a window opened by another program would
// take the keyboard from the dial, whose Escape aborts it: a file is refused
// as busy, as a number is, and the status panel says so until the dial ends.
void TestImportHandOver::aFileHandedOverDuringADialIsRefused()
{
    Program program;
    QVERIFY(program.listening);
    program.s.writeFile(QStringLiteral("contacts.vcf"),
                        "BEGIN:VCARD\r\nFN:Jane\r\nTEL:+1 212 555 0142\r\nEND:VCARD\r\n");
    // The front's modal flag stays false, so the dial alone is the reason for the busy reply.
    program.s.dial.inProgress = true;
    const QString statusBefore = program.s.form.status();
    QCOMPARE(exchange(program.socketPath(),
                      HandOver::importRequest(program.s.path(QStringLiteral("contacts.vcf")))),
             QByteArray("REFUSED busy\n"));
    QCOMPARE(program.s.form.status(), program.s.form.constants().BusyText);
    handlePendingEvents();
    QVERIFY(program.opened.isEmpty());
    program.s.dial.inProgress = false;
    QTRY_COMPARE(program.s.form.status(), statusBefore);
    // Once the dial is over, the same file is taken.
    QCOMPARE(exchange(program.socketPath(),
                      HandOver::importRequest(program.s.path(QStringLiteral("contacts.vcf")))),
             QByteArray("TAKEN\n"));
    QTRY_COMPARE(program.opened, QStringList{QStringLiteral("contacts.vcf")});
}

void TestImportHandOver::theCompanionsClientHandsAFileOver()
{
    Program program;
    QVERIFY(program.listening);
    const QString path = program.s.path(QStringLiteral("contacts.vcf"));
    program.s.writeFile(QStringLiteral("contacts.vcf"),
                        "BEGIN:VCARD\r\nFN:Jane\r\nTEL:+1 212 555 0142\r\nEND:VCARD\r\n");

    // The client blocks, as the companion does; the server answers from a
    // thread of its own here.
    HandOverClient::Result result{HandOverClient::Outcome::NoAnswer, {}, {}};
    std::unique_ptr<QThread> client(
        QThread::create([&] { result = HandOverClient::sendFile(program.socketPath(), path); }));
    client->start();
    // Keeps this thread's event loop running while the client waits. A plain wait() on the client
    // would block the server too, and neither would finish. The result is read only after the
    // thread has ended, since the thread writes to it.
    QTRY_VERIFY(client->isFinished());
    QCOMPARE(result.outcome, HandOverClient::Outcome::Taken);
    QTRY_COMPARE(program.opened, QStringList{QStringLiteral("contacts.vcf")});

    // A file the program cannot show comes back with its reason in words.
    program.s.writeFile(QStringLiteral("none.vcf"), "BEGIN:VCARD\r\nFN:Jane\r\nEND:VCARD\r\n");
    std::unique_ptr<QThread> refused(QThread::create([&] {
        result = HandOverClient::sendFile(program.socketPath(),
                                          program.s.path(QStringLiteral("none.vcf")));
    }));
    refused->start();
    QTRY_VERIFY(refused->isFinished());
    // The same result variable still held Taken from the first file, so Refused must come from
    // this second call.
    QCOMPARE(result.outcome, HandOverClient::Outcome::Refused);
    // The client splits the refusal: the reason word goes into detail, the sentence after it into
    // message.
    QCOMPARE(result.detail, QString::fromLatin1(HandOver::NotImported));
    QCOMPARE(result.message, "\"none.vcf\" holds no telephone numbers. Nothing was imported.");

    // A file of another user's is refused by the program too, not only by
    // the companion.
    if (::getuid() == 0) {
        const QString foreign = program.s.path(QStringLiteral("foreign.vcf"));
        program.s.writeFile(QStringLiteral("foreign.vcf"),
                            "BEGIN:VCARD\r\nFN:Jane\r\nTEL:+1 212 555 0142\r\nEND:VCARD\r\n");
        // Giving a file to another user takes root's rights, hence the condition. The request then
        // goes through exchange(), past the client and any check of its own, so the refusal is the
        // program's.
        QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        QCOMPARE(exchange(program.socketPath(), HandOver::importRequest(foreign)),
                 QByteArray("REFUSED not-yours \"foreign.vcf\" cannot be read: it belongs to "
                            "another user; Tarnivel imports only your own files. Nothing was "
                            "imported.\n"));
    }
}

void TestImportHandOver::withoutAnImportFilesAreRefused()
{
    Program program;
    QVERIFY(program.listening);
    program.server.setFileTarget(nullptr);
    // The file is there, so the refusal below is about the request and not about a missing file.
    program.s.writeFile(QStringLiteral("contacts.vcf"), "BEGIN:VCARD\r\nEND:VCARD\r\n");
    QCOMPARE(exchange(program.socketPath(),
                      HandOver::importRequest(program.s.path(QStringLiteral("contacts.vcf")))),
             QByteArray("REFUSED malformed\n"));
    // Numbers still go their own way.
    QCOMPARE(exchange(program.socketPath(), "DIAL 555-0100\n"), QByteArray("REFUSED busy\n"));
}

// Runs with a QCoreApplication, enough for sockets, timers and events but not for widgets; a test
// that needs a real window cannot go here.
QTEST_GUILESS_MAIN(TestImportHandOver)
#include "tst_importhandover.moc"
