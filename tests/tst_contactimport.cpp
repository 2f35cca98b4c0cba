/*
 * Checks a contacts import from the bytes of a file to the lines written to the directory. Tests
 * of the import itself start a StartedForm over settings bytes, read a file through ContactFile,
 * build a ContactImport from the result and the dialing rules in that form's settings file, and
 * compare its rows as text; some then call Import and compare the directory files. Tests of bounds
 * and hostile input hand bytes straight to the reader. A refused read carries a message and no
 * contacts, so the message is looked at before the value. Reads that might wait on a pipe run on a
 * second thread.
 */
#include "dialing/DialingRulesModule.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModuleDialingRules.h"
#include "import/ContactFile.h"
#include "import/ContactImport.h"
#include "StartedForm.h"
#include "ui/DirectoryEditor.h"
#include "WriteCounter.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings behind the numbers that the tables expect: from the US a national number is dialed
// as "1 (212) 555-0142" and a German one as "011 49 30 1234567". Another home region here would
// change nearly all expected rows.
const QByteArray HomeUS = "[Tarnivel]\r\nHomeRegion=US\r\n";

// The folder comes from a macro set when the test is built; it must expand to a string literal,
// since QStringLiteral takes nothing else.
QString fixture(const char* name)
{
    return QDir(QStringLiteral(TARNIVEL_CONTACTS_DIR)).filePath(QString::fromLatin1(name));
}

// One engine serves all tests that do not name another; it is const, so no test can leave it
// changed for the next.
const LinkedDialingRules linkedRules;

using ContactRead = Result<ContactSource, ContactFailure>;

// What a read says when it refuses the file: its message; empty when it read.
QString refusalOf(const ContactRead& read)
{
    // The empty string stands for success, so a table can hold one error column for files that are
    // read and files that are refused, and one QCOMPARE covers both.
    return read ? QString() : read.error().message;
}

// The import of the file at path, its numbers made dialable by engine with the
// rules of the form's settings file; a file that cannot be read gives no rows.
ContactImport importOf(StartedForm& s, const QString& path,
                       const DialingRulesEngine& engine = linkedRules)
{
    // Reading and judging are separate steps: the reader yields contacts without knowing the
    // rules, and the import then applies the engine to their numbers.
    ContactRead read = ContactFile::readFile(path);
    if (!read)
        qWarning().noquote() << read.error().message;
    // The settings file is read at this moment, so it must hold the wanted HomeRegion before
    // importOf is called; the tests see to that by passing the settings to StartedForm's
    // constructor. A failed read has already been logged above, so a test that then finds no rows
    // shows the cause in its output.
    return ContactImport(s.directory, s.fake.platform().dialogs, s.form.constants().AppTitle,
                         read ? std::move(read).value() : ContactSource(), engine,
                         DialingRules::fromSettingsFile(s.form.constants().IniFilePath));
}

// "[x] name | kind | number | note", as the window shows a row.
QStringList shown(const ContactImport& import)
{
    // The kind as the list shows it.
    QStringList rows;
    // Rows come out in the order of the import, and the tables compare that order too.
    for (int r = 0; r < import.rows().size(); ++r) {
        // The four texts go in through one call of arg() with several arguments, which fills its
        // places in a single pass. Chained calls would take a "%4" inside a contact's name for a
        // place still to be filled.
        const ContactImport::Row& row = import.rows().at(r);
        rows << QStringLiteral("[%1] %2 | %3 | %4 | %5")
                    .arg(row.checked ? QStringLiteral("x") : QStringLiteral(" "))
                    .arg(row.name, import.index(r, ContactImport::KindColumn).data().toString(),
                         row.number, row.note);
    }
    return rows;
}

// Lets a reader that waits on a pipe go: a writer that comes and goes at
// once ends its wait in open(), and its read then ends.
void releasePipe(const QString& pipe)
{
    // Opening a pipe for writing with O_NONBLOCK fails at once when nobody has it open for
    // reading, instead of waiting. The helper can therefore be called again and again without
    // hanging itself.
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // A failed open is no error here: the reader may not have reached its own open() yet, or may
    // have finished, and the callers simply try again.
    if (fd >= 0)
        ::close(fd);
}

// Reads path on a thread of its own. A read still waiting after five seconds
// (in open() or read() of a pipe) gives nothing, and the pipe is let go so
// that the test itself never hangs.
std::optional<ContactRead> readWithin(const QString& path, const QString& pipe)
{
    // Filled by the reader thread and looked at here only after wait() has returned true, so the
    // two threads never use it at the same time and no lock is needed.
    std::optional<ContactRead> source;
    // The lambda holds references to source and path, which live in this call. No way out of this
    // function may leave the thread running.
    std::unique_ptr<QThread> reader(
        QThread::create([&] { source.emplace(ContactFile::readFile(path)); }));
    reader->start();
    // wait() returns true once the thread has ended and false when the time is up, so a quick read
    // costs no more than its own time.
    if (reader->wait(5000))
        return source;
    // One release may come too early or free only the wait in open(), so it is repeated every 10
    // ms until the thread has ended. Only then may source and the QThread be destroyed; Qt aborts
    // the program when a running QThread is deleted.
    while (!reader->wait(10))
        releasePipe(pipe);
    // A late result is thrown away even if the read ended after the release, since having waited
    // is itself the failure that the caller reports.
    return std::nullopt;
}

} // namespace

// Each slot is a test of its own. Where a slot with the same name and the ending _data exists, Qt
// Test runs it first and then calls the test once for each row that it added. QVERIFY and QCOMPARE
// leave the function at the first failure, so anything that must be undone or joined has to be
// guarded or come before them.
class TestContactImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixturesGiveTheirEntries_data();
    void fixturesGiveTheirEntries();
    void importedLinesAreWhatTheEditorWrites_data();
    void importedLinesAreWhatTheEditorWrites();
    void importWritesEachFileOnce();
    void duplicatesStartUnchecked_data();
    void duplicatesStartUnchecked();
    void numbersAreJudgedByTheRules_data();
    void numbersAreJudgedByTheRules();
    void theDirectoryTakesNoMoreThanItsLimit();
    void aFileThatVanishesAfterReadingStillImports();
    void aHugeFileIsRefusedBeforeItIsRead();
    void rulesThatCannotBeLoadedRefuseEachNumber_data();
    void rulesThatCannotBeLoadedRefuseEachNumber();
    void whatIsNoFileIsRefused_data();
    void whatIsNoFileIsRefused();
    void guessedColumnsCanBeChanged();
    void tipsShowNamesAsTheyAre();
    void commonExportsAreKnownByTheirColumns_data();
    void commonExportsAreKnownByTheirColumns();
    void aColumnOfWordsIsNeverTakenForNumbers();
    void readersStayLinearOnHostileInput_data();
    void readersStayLinearOnHostileInput();
    void aNameTurnedIntoAPipeNeverStopsTheRead();
    void boundsAreToldPastThem_data();
    void boundsAreToldPastThem();
    void kindsAreCleanedAsNamesAre_data();
    void kindsAreCleanedAsNamesAre();
    void aValueThatCannotBeDecodedRefusesTheFile_data();
    void aValueThatCannotBeDecodedRefusesTheFile();
};

// A row expects either entries and an empty error, or an error and no entries. The entries are
// written in the format of shown(), in the order in which the import lists them.
void TestContactImport::fixturesGiveTheirEntries_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("error");

    // The ending shared by the refusals: a file is taken whole or not at all, so the user need not
    // wonder what got through.
    const QString nothing = QStringLiteral(" Nothing was imported.");
    // An entry's name holds 35 characters. "Northside Community Swim Center and" is exactly that
    // long, so the rest of the name is cut, even in the middle of a phrase. Jane has two numbers
    // and gets the kind in brackets; contacts with one number keep the bare name.
    QTest::newRow("vCard 2.1 of a phone: quoted-printable, charsets, soft break, no number")
        << fixture("phone-21.vcf")
        << QStringList{
               "[x] Smith, Jane Anne (Cell) | Cell | 1 (212) 555-0142 | ",
               "[x] Smith, Jane Anne (Home) | Home | 1 (212) 555-0100 | ",
               "[x] Müller, Jürgen | Work | 011 49 30 1234567 | ",
               "[x] François, René | Home | 011 33 1 23 45 67 89 | ",
               // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one row, two lines
               "[x] ?, ? | Cell | 1 (415) 555-0175 | Letters the directory cannot hold are saved "
               "as ?.",
               "[x] Northside Community Swim Center and | Work | 1 (212) 555-0199 | ",
           }
        << QString();
    // An iPhone's own labels show whole in the list; in the entry's name too
    // where the 35 characters leave them room, else their first words, and
    // a label of one long word its first ten letters.
    QTest::newRow("vCard 3.0 of an iPhone: labels of its user's own, long names")
        << fixture("iphone-labels-30.vcf")
        << QStringList{
               "[x] Smith, Jane (London office) | London office | 011 44 20 7946 0018 | ",
               "[x] Smith, Jane (Cell) | Cell | 1 (212) 555-0142 | ",
               // A row too long for one line, not a missing comma.
               // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
               "[x] Smith, Jane (Weekend house by the) | Weekend house by the lake | 1 (212) "
               "555-0150 | ",
               "[x] Featherstonehaugh-Cholmond (London) | London office | 011 44 20 7946 0019 | ",
               "[x] Featherstonehaugh-Chol (Headquarte) | Headquarters | 1 (212) 555-0151 | ",
           }
        << QString();
    // Other tests count on this fixture's seven rows: six start checked, Corner Bakery is at index
    // 4, and the fax at index 6 starts unchecked. A change to it must be carried into the tests of
    // writing, duplicates, the limit and the vanished file. The bakery's number has no area code
    // and stays as it is, "555-0123".
    QTest::newRow("vCard 3.0 of a web address book: types, groups, escapes, a photo, a fax")
        << fixture("web-30.vcf")
        << QStringList{
               "[x] Smith, Jane (Cell) | Cell | 1 (212) 555-0142 | ",
               "[x] Smith, Jane (Work) | Work | 1 (212) 555-0199 | ",
               "[x] Smith, Jane (Other) | Other | 1 (646) 555-0123 | ",
               "[x] O'Brien, Patrick | Home | 1 (617) 555-0111 | ",
               "[x] Corner Bakery | Work | 555-0123 | ",
               "[x] Ångström, Zoë (Cell) | Cell | 011 46 70 123 45 67 | ",
               "[ ] Ångström, Zoë (Fax) | Fax | 011 46 8 123 456 78 | A fax number.",
           }
        << QString();
    // An extension follows its number behind a comma, as in "1 (212) 555-0150,42". A number
    // without a kind leaves the kind empty and the name without brackets, although the same
    // contact has another number. The test of rules that cannot be loaded looks up the row at
    // index 2 of this fixture.
    QTest::newRow("vCard 4.0 of a desktop: tel: URIs, an extension, a folded full name")
        << fixture("desktop-40.vcf")
        << QStringList{
               "[x] García, Ana María (Home) | Home | 011 34 915 55 01 23 | ",
               "[x] García, Ana María (Cell) | Cell | 011 34 600 55 50 12 | ",
               "[x] Chen, Lee (Work) | Work | 1 (212) 555-0150,42 | ",
               "[x] Chen, Lee |  | 1 (212) 555-0151 | ",
               "[x] Harbour Road Veterinary Practice an | Work | 011 44 20 7946 0018 | ",
           }
        << QString();
    // A fax type anywhere, labels of the person's own as written, each number
    // of a contact once with its most telling kind, and never one name twice.
    QTest::newRow("vCard 2.1 of a phone: custom labels, a second fax type, repeated numbers")
        << fixture("android-labels-21.vcf")
        << QStringList{
               "[x] Kowalski, Anna (Cell) | Cell | 1 (212) 555-0142 | ",
               "[ ] Kowalski, Anna (Fax) | Fax | 1 (212) 555-0143 | A fax number.",
               "[x] Kowalski, Anna (Assistant) | Assistant | 1 (212) 555-0144 | ",
               "[x] Kowalski, Anna (NYC office) | NYC office | 1 (212) 555-0145 | ",
               "[x] Kowalski, Anna (Work 1) | Work | 1 (212) 555-0146 | ",
               "[x] Kowalski, Anna (Work 2) | Work | 1 (212) 555-0147 | ",
           }
        << QString();
    // Two numbers of one kind would give two entries the same name, so the name counts them, "Fax
    // 1" and "Fax 2", while the kind column still says "Fax" for both.
    QTest::newRow("vCard 3.0 of a phone: its own label markers, fax types, a business")
        << fixture("apple-labels-30.vcf")
        << QStringList{
               "[x] Okafor, Chidi (Main) | Main | 1 (646) 555-0101 | ",
               "[x] Okafor, Chidi (Other) | Other | 1 (646) 555-0102 | ",
               "[ ] Okafor, Chidi (Fax 1) | Fax | 1 (646) 555-0103 | A fax number.",
               "[ ] Okafor, Chidi (Fax 2) | Fax | 1 (646) 555-0104 | A fax number.",
               "[x] Okafor, Chidi (Cell) | Cell | 1 (646) 555-0105 | ",
               "[x] Okafor, Chidi (NYC office) | NYC office | 1 (646) 555-0106 | ",
               "[ ] Harbour Fish (Fax) | Fax | 1 (212) 555-0190 | A fax number.",
               "[x] Harbour Fish (Work) | Work | 1 (212) 555-0191 | ",
           }
        << QString();
    // Numbers that share one field share its kind as well, so they are told apart by a count in
    // the name: (Work 1) and (Work 2).
    QTest::newRow("CSV of a web address book: kinds beside, two numbers in a field")
        << fixture("google.csv")
        << QStringList{
               "[x] Smith, Jane (Cell) | Cell | 1 (212) 555-0142 | ",
               "[x] Smith, Jane (Work 1) | Work | 1 (212) 555-0199 | ",
               "[x] Smith, Jane (Work 2) | Work | 1 (212) 555-0198 | ",
               "[x] Ångström, Zoë | Cell | 011 46 70 123 45 67 | ",
               "[x] Corner Bakery, The | Work | 555-0123 | ",
           }
        << QString();
    // The accented letters must come out right although the bytes are not UTF-8, which a vCard of
    // version 3.0 would be refused for. The fax is listed but starts unchecked, as in the vCard
    // fixtures.
    QTest::newRow("CSV of a mail program: all quoted, Windows-1252, a line break in a field")
        << fixture("outlook.csv")
        << QStringList{
               "[x] Dupont, François René (Work) | Work | 011 33 1 23 45 67 89 | ",
               "[x] Dupont, François René (Cell) | Cell | 011 33 6 12 34 56 78 | ",
               "[ ] Dupont, François René (Fax) | Fax | 011 33 1 23 45 67 00 | A fax number.",
               "[x] Chen, Lee (Work) | Work | 1 (212) 555-0150 | ",
               "[x] Chen, Lee (Home) | Home | 1 (212) 555-0151 | ",
           }
        << QString();
    // A contact that has only a display name keeps it as written: "Harbour Road Vet" is not turned
    // around into a last and a first name.
    QTest::newRow("CSV of another mail program: LF, a display name only, an empty row")
        << fixture("thunderbird.csv")
        << QStringList{
               "[x] García, Ana María (Home) | Home | 011 34 915 55 01 23 | ",
               "[x] García, Ana María (Cell) | Cell | 011 34 600 55 50 12 | ",
               "[x] Harbour Road Vet | Work | 011 44 20 7946 0018 | ",
           }
        << QString();
    // Today's exports: phonetic names beside the names, a business's name in
    // its organization column, a number repeated under another kind.
    QTest::newRow("CSV of a web address book as it exports today")
        << fixture("google-2024.csv")
        << QStringList{
               "[x] Smith, Jane | Cell | 1 (212) 555-0142 | ",
               "[x] Corner Bakery (Work) | Work | 1 (212) 555-0123 | ",
               "[x] Corner Bakery (Main) | Main | 1 (212) 555-0124 | ",
           }
        << QString();
    // Many number columns may stand in one row; each filled one gives a row of its own, and a
    // contact with a single number keeps its bare name.
    QTest::newRow("CSV of a mail program, all 92 columns")
        << fixture("outlook-full.csv")
        << QStringList{
               "[x] Chen, Lee (Home) | Home | 1 (212) 555-0151 | ",
               "[x] Chen, Lee (Cell) | Cell | 1 (212) 555-0152 | ",
               "[x] Corner Bakery | Work | 1 (212) 555-0123 | ",
           }
        << QString();
    // Column names that say nothing leave the kind empty; the roles are guessed instead.
    // guessedColumnsCanBeChanged starts from this same file and changes those guesses.
    QTest::newRow("CSV with unknown column names and semicolons")
        << fixture("unknown-columns.csv")
        << QStringList{
               "[x] Smith, Jane |  | 1 (212) 555-0142 | ",
               "[x] Okafor, Chidi |  | 1 (646) 555-0123 | ",
           }
        << QString();

    // From here on the files are refused. The test returns once the message matches, so the empty
    // list of rows in these cases is not compared with anything.
    QTest::newRow("empty") << fixture("empty.vcf") << QStringList{}
                           << "\"empty.vcf\" is empty." + nothing;
    QTest::newRow("no numbers") << fixture("no-numbers.vcf") << QStringList{}
                                << "\"no-numbers.vcf\" holds no telephone numbers." + nothing;
    // The ending of a file name does not make a contacts file: the two files below carry the right
    // endings, and their contents get them refused.
    const QString notContacts =
        QStringLiteral(" is not a contacts file. Tarnivel imports vCard files (.vcf) and CSV "
                       "files (.csv) as address books export them.") +
        nothing;
    QTest::newRow("a letter named .vcf")
        << fixture("letter.vcf") << QStringList{} << "\"letter.vcf\"" + notContacts;
    QTest::newRow("a picture named .csv")
        << fixture("picture.csv") << QStringList{} << "\"picture.csv\"" + notContacts;
    // The message tells the line to look at, counted from 1. The encoding is strict because
    // version 3.0 fixes it; the 2.1 fixture above names its character sets and is read.
    QTest::newRow("vCard 3.0 that is not UTF-8")
        << fixture("broken-utf8.vcf") << QStringList{}
        << "\"broken-utf8.vcf\" cannot be read: Line 3 is not UTF-8 text, as a vCard file of "
           "version 3.0 must be." +
               nothing;
    QTest::newRow("broken quoted-printable")
        << fixture("broken-qp.vcf") << QStringList{}
        << "\"broken-qp.vcf\" cannot be read: Line 3 holds a broken quoted-printable value." +
               nothing;
    // The line named is the one where the open quote begins. The reader notices only at the end of
    // the file, but that place would not help the user find the quote.
    QTest::newRow("a quote that never closes")
        << fixture("broken-quote.csv") << QStringList{}
        << "\"broken-quote.csv\" cannot be read: The quoted field that begins in line 2 never "
           "ends." +
               nothing;
}

// Calls the reader directly instead of importOf, because importOf turns a refusal into an import
// without rows and the message would be lost for the comparison.
void TestContactImport::fixturesGiveTheirEntries()
{
    QFETCH(QString, file);
    QFETCH(QStringList, rows);
    QFETCH(QString, error);
    StartedForm s({}, HomeUS);
    const ContactRead read = ContactFile::readFile(file);
    QCOMPARE(refusalOf(read), error);
    // A refused read has no value, so the import below may be built only for files that were read.
    if (!error.isEmpty())
        return;
    ContactImport import(s.directory, s.fake.platform().dialogs, s.form.constants().AppTitle,
                         read.value(), linkedRules,
                         DialingRules::fromSettingsFile(s.form.constants().IniFilePath));
    QCOMPARE(shown(import), rows);
}

// Three vCard versions and a CSV file, all with names that need letters outside ASCII, so that the
// encoding of the written lines is compared as well.
void TestContactImport::importedLinesAreWhatTheEditorWrites_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("phone") << fixture("phone-21.vcf");
    QTest::newRow("web") << fixture("web-30.vcf");
    QTest::newRow("desktop") << fixture("desktop-40.vcf");
    QTest::newRow("csv") << fixture("outlook.csv");
}

// Carries the same entries into two directories that start alike, once through Import and once by
// typing them into the editor, and compares the resulting files byte for byte. The editor is the
// yardstick: sorting, padding and encoding need not be spelled out here.
void TestContactImport::importedLinesAreWhatTheEditorWrites()
{
    QFETCH(QString, file);
    // One name near each end of the alphabet, so that the new lines have to be sorted in between
    // them; an import that merely appended its lines would not match.
    const QByteArray existing =
        entryLine("Baker, Ann", "555-0101") + entryLine("Zimmermann, Otto", "555-0199");

    StartedForm imported(existing, HomeUS);
    ContactImport import = importOf(imported, file);
    // The rows and their check marks survive the import: the count is compared after it, and the
    // loop below still picks the checked rows from the same object.
    const int added = import.Import();
    QCOMPARE(added, import.checkedCount());

    // The same names and numbers typed into the editor's add pane, one by one.
    StartedForm typed(existing, HomeUS);
    // Works on the second form only, so nothing of the first import can leak into the files it is
    // compared with.
    DirectoryEditor editor(typed.form);
    for (const ContactImport::Row& row : import.rows()) {
        // Import takes checked rows only, so the typed side has to leave out the same ones, such
        // as the fax in the web and CSV fixtures.
        if (!row.checked)
            continue;
        // Name and number are typed as the row holds them, already cut to length and made
        // dialable. Passing the raw text of the file instead would compare the rules and not the
        // writing.
        editor.Text1 = row.name;
        editor.Text2 = row.number;
        editor.cmdSave_Click();
    }
    // Both the directory and its second copy have to agree, since either path could keep one of
    // them up to date and forget the other.
    QCOMPARE(imported.readFile("TARNIVEL.DIR"), typed.readFile("TARNIVEL.DIR"));
    QCOMPARE(imported.readFile("TARNIVEL.DI$"), typed.readFile("TARNIVEL.DI$"));
    // Two equal files could both be wrong, for instance both without the new entries. Counting
    // lines rules that out: the two that existed plus one for each entry added.
    QCOMPARE(imported.readFile("TARNIVEL.DIR").count("\r\n"), 2 + added);
}

// All entries of one import go out in a single save. Writing after each entry would also end with
// the right contents, so the writes are watched, not just the result.
void TestContactImport::importWritesEachFileOnce()
{
    StartedForm s(entryLine("Baker, Ann", "555-0101"), HomeUS);
    // Selected before the import, so that the last check can tell whether the selection followed
    // its entry or only kept its place in the list.
    s.select(0);
    ContactImport import = importOf(s, fixture("web-30.vcf"));
    // Watching starts after the form was started and the contacts were read, so only the writes of
    // Import itself are seen.
    WriteCounter writes(s.dir.path());
    QVERIFY(writes.ok());
    // Seven rows less the unchecked fax.
    QCOMPARE(import.Import(), 6);

    // Other files in the folder do not matter here. A file written twice would appear twice in the
    // list and break the comparison.
    const QStringList written = writes.names().filter(QRegularExpression("^TARNIVEL\\.DI.$"));
    QCOMPARE(written, (QStringList{"TARNIVEL.DI$", "TARNIVEL.DIR"}));
    // Sorted as the test's C locale sorts: by character codes, letter case aside.
    const QByteArray expected = entryLine("Baker, Ann", "555-0101") +
                                entryLine("Corner Bakery", "555-0123") +
                                entryLine("O'Brien, Patrick", "1 (617) 555-0111") +
                                entryLine("Smith, Jane (Cell)", "1 (212) 555-0142") +
                                entryLine("Smith, Jane (Other)", "1 (646) 555-0123") +
                                entryLine("Smith, Jane (Work)", "1 (212) 555-0199") +
                                entryLine("\xC5ngstr\xF6m, Zo\xEB (Cell)", "011 46 70 123 45 67");
    // Names are stored with one byte for each letter: \xC5 is Å, \xF6 is ö and \xEB is ë. Å has
    // code 197, above the codes of all ASCII letters, so Ångström stands last instead of under A.
    QCOMPARE(s.readFile("TARNIVEL.DIR"), expected);
    QCOMPARE(s.readFile("TARNIVEL.DI$"), s.readFile("TARNIVEL.DIR"));
    // One message for the whole import, with the count in it; comparing the full list also shows
    // that no second message came up.
    QCOMPARE(s.fake.messages(), QStringList{"Tarnivel Pro97|6 entries added|information"});
    // The entry that was selected stays selected, wherever it moved.
    QCOMPARE(s.form.SSList1().at(s.form.SSList1().selectedIndex()).left(10), "Baker, Ann");
}

// Each list holds a note for each of the seven rows of web-30.vcf, in order. The last is the fax
// note in all cases, whatever the directory holds.
void TestContactImport::duplicatesStartUnchecked_data()
{
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("the same line")
        << entryLine("Corner Bakery", "555-0123")
        << QStringList{"", "", "", "", "Already in the directory.", "", "A fax number."};
    // A name that differs only in case is still the same entry to a user, but not the same line;
    // hence a note of its own, different from the one for an identical line.
    QTest::newRow("the same name and number, letter case aside")
        << entryLine("CORNER BAKERY", "555-0123")
        << QStringList{"",
                       "",
                       "",
                       "",
                       "The same name and number are in the directory.",
                       "",
                       "A fax number."};
    // The import would write this number as "Smith, Jane (Cell)". Comparing only finished names
    // would miss the entry that the user once typed without the kind, so the contact's bare name
    // counts as well.
    QTest::newRow("the bare name of a contact with several numbers")
        << entryLine("Smith, Jane", "1 (212) 555-0142")
        << QStringList{"The same name and number are in the directory.",
                       "",
                       "",
                       "",
                       "",
                       "",
                       "A fax number."};
    // The name alone does not make a duplicate: one digit differs, 0124 against 0123, and the row
    // stays checked and without a note.
    QTest::newRow("the same name with another number")
        << entryLine("Corner Bakery", "555-0124")
        << QStringList{"", "", "", "", "", "", "A fax number."};
}

// Imports the same fixture into directories that differ by one entry, so a changed note can come
// only from that entry.
void TestContactImport::duplicatesStartUnchecked()
{
    QFETCH(QByteArray, directory);
    QFETCH(QStringList, notes);
    StartedForm s(directory, HomeUS);
    ContactImport import = importOf(s, fixture("web-30.vcf"));
    QStringList got;
    for (const ContactImport::Row& row : import.rows()) {
        got << row.note;
        // A note and a check mark exclude each other in this fixture, but not in general: in
        // phone-21.vcf the row whose letters are saved as ? has a note and is checked.
        QCOMPARE(row.checked, row.note.isEmpty());
    }
    QCOMPARE(got, notes);
    // Still allowed: the user may check a duplicate.
    const int duplicate = int(notes.indexOf(QRegularExpression("directory")));
    if (duplicate >= 0) {
        import.setChecked(duplicate, true);
        QCOMPARE(import.rows()[duplicate].checked, true);
    }
}

// Each number as the rules judge it: dialable and checked, dialable but
// doubted and unchecked with the reason, or refused with the reason; alike
// with the rules linked in and loaded from the module.
void TestContactImport::numbersAreJudgedByTheRules_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QStringList>("rows");

    // Makes one vCard for each pair. Each has a full name and one work number, so all rows have
    // the kind Work and no brackets in the name. The number goes in as given: a comma needs its
    // vCard escape, written "\\," in the source.
    auto cards = [](std::initializer_list<std::pair<const char*, const char*>> contacts) {
        QByteArray bytes;
        for (const auto& [name, number] : contacts)
            bytes += QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:") + name +
                     "\r\nTEL;TYPE=WORK:" + number + "\r\nEND:VCARD\r\n";
        return bytes;
    };
    // The notes begin with the number as the file has it, in quotes, so these texts are only the
    // part that follows it.
    const QString noArea = QStringLiteral(
        " is not a valid number in its country (no such area code, or a wrong length for it).");
    const QString noCharacters =
        QStringLiteral("The number holds characters that a number may not hold.");
    const QString doubt =
        QStringLiteral(" is in an area code or number range that the dialing rules do not know.");
    // A doubted number is still shown in its dialable form, "1 (555) 555-5555". A refused one
    // keeps the file's own text, "030 1234567", since there is no dialable form to show. For
    // Bridge the escapes are gone: "\,\," has become ",,".
    QTest::newRow("US")
        << HomeUS
        << cards({{"Unknown Area", "+1-555-555-5555"},
                  {"Emergency", "911"},
                  {"Voicemail", "*86"},
                  {"No Area", "030 1234567"},
                  {"Bridge", "+16465550100\\,\\,123456#"}})
        << QStringList{"[ ] Unknown Area | Work | 1 (555) 555-5555 | \"+1-555-555-5555\"" + doubt,
                       "[x] Emergency | Work | 911 | ", "[x] Voicemail | Work | *86 | ",
                       u"[ ] No Area | Work | 030 1234567 | \"030 1234567\"" + noArea,
                       // A tone the directory cannot hold, though a link may dial it.
                       u"[ ] Bridge | Work | +16465550100,,123456# | " + noCharacters};
    // The outside line goes in front of what can be dialed, the emergency number included: "999"
    // becomes "9,999". The refused "*86" is shown without it, since nothing was made dialable.
    QTest::newRow("GB behind an outside line")
        << QByteArray("[Tarnivel]\r\nHomeRegion=GB\r\nOutsideLine=9,\r\n")
        << cards({{"Unused Range", "07700 900123"}, {"Emergency", "999"}, {"Voicemail", "*86"}})
        << QStringList{"[ ] Unused Range | Work | 9,07700 900123 | \"07700 900123\"" + doubt,
                       "[x] Emergency | Work | 9,999 | ",
                       "[ ] Voicemail | Work | *86 | \"*86\" is no service code that can be "
                       "dialed in GB."};
}

// Runs the same table through both engines. The rules must not depend on how they are loaded, down
// to the wording of the notes.
void TestContactImport::numbersAreJudgedByTheRules()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, card);
    QFETCH(QStringList, rows);
    const ModuleDialingRules module;
    // The casts give both pointers one type; without them the braces hold pointers to two
    // unrelated classes and the loop does not compile.
    for (const DialingRulesEngine* engine : {static_cast<const DialingRulesEngine*>(&linkedRules),
                                             static_cast<const DialingRulesEngine*>(&module)}) {
        // A new form for each engine, so that the second run does not start from files or check
        // marks left by the first.
        StartedForm s({}, settings);
        s.writeFile(QStringLiteral("numbers.vcf"), card);
        ContactImport import = importOf(s, s.path(QStringLiteral("numbers.vcf")), *engine);
        QCOMPARE(shown(import), rows);
        // A doubted number is the user's to take; a refused one is not.
        for (int i = 0; i < import.rows().size(); ++i) {
            // The doubt is recognized by the end of its note, because the note starts with the
            // number. A changed wording of that message has to be changed here and in the table.
            const bool doubted = import.rows()[i].note.endsWith(u"dialing rules do not know.");
            import.setChecked(i, true);
            // The table has three kinds of rows: checked, unchecked with a doubt, and refused.
            // What is neither checked nor doubted must be refused, such as "No Area" in the US
            // case; "Unknown Area" is only doubted.
            QCOMPARE(import.rows()[i].refused, !doubted && !rows[i].startsWith(u"[x]"));
            // Checking was tried on each row just above. It takes effect for doubted rows and does
            // nothing for refused ones, so after it only the refused ones are unchecked.
            QCOMPARE(import.rows()[i].checked, !import.rows()[i].refused);
        }
    }
}

// Fills the directory up to four short of its limit and offers it six entries. The import has to
// refuse as a whole until the user unchecks enough of them.
void TestContactImport::theDirectoryTakesNoMoreThanItsLimit()
{
    QByteArray directory;
    // The names differ and the numbers do not, so no two of these entries are duplicates of each
    // other.
    for (int i = 0; i < DirectoryList::MaxEntries - 4; ++i)
        directory +=
            entryLine(QByteArray("Entry " + QByteArray::number(i)).constData(), "555-0100");
    StartedForm s(directory, HomeUS);
    ContactImport import = importOf(s, fixture("web-30.vcf"));
    QCOMPARE(import.checkedCount(), 6);
    QCOMPARE(import.countText(), "6 of 7 checked");
    // The free places are counted against the directory alone; check marks do not use them up
    // before the import.
    QCOMPARE(import.roomLeft(), 4);
    QCOMPARE(import.roomText(), "Only 4 more entries fit.");
    QVERIFY(!import.canImport());
    // Import itself refuses too, not only the button that canImport stands for. It adds nothing at
    // all rather than the first four, which would leave the user to find out which ones are
    // missing.
    QCOMPARE(import.Import(), 0);
    QCOMPARE(s.form.SSList1().count(), DirectoryList::MaxEntries - 4);

    import.setChecked(0, false);
    import.setChecked(1, false);
    // Six less two leaves four, exactly the room there is. A full fit is allowed, and the warning
    // is gone.
    QCOMPARE(import.roomText(), QString());
    QVERIFY(import.canImport());
    QCOMPARE(import.Import(), 4);
    QCOMPARE(s.form.SSList1().count(), DirectoryList::MaxEntries);
    // The limit is compared with the lines in the file as well as with the list, since the two
    // could come apart.
    QCOMPARE(s.readFile("TARNIVEL.DIR").count("\r\n"), DirectoryList::MaxEntries);
}

void TestContactImport::aFileThatVanishesAfterReadingStillImports()
{
    StartedForm s({}, HomeUS);
    // A copy in the form's own folder, because the test deletes the file and the fixture is needed
    // by others.
    const QString copy = s.path("contacts.vcf");
    QVERIFY(QFile::copy(fixture("web-30.vcf"), copy));
    ContactImport import = importOf(s, copy);
    QVERIFY(QFile::remove(copy));
    // What was read is what is imported: the window holds it.
    QCOMPARE(import.Import(), 6);
    QCOMPARE(s.readFile("TARNIVEL.DIR").count("\r\n"), 6);
}

// The first column chooses how the test builds the bad module; the second is a piece of the
// dynamic loader's own message. These are glibc's words, so another C library would need other
// ones.
void TestContactImport::rulesThatCannotBeLoadedRefuseEachNumber_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("error");
    QTest::newRow("no module in an empty folder")
        << QString() << "cannot open shared object file: No such file or directory";
    QTest::newRow("a text file in the module's place")
        << QStringLiteral("text") << QStringLiteral("invalid ELF header");
    QTest::newRow("a library without the entry point")
        << QStringLiteral("library")
        << QStringLiteral("undefined symbol: ") + QLatin1StringView(DialingRulesModule::EntryName);
}

// Points the loader to a module it cannot use and expects the import to list all rows, each
// refused with the reason. Then it takes the setting away and expects the normal module to load in
// the same process.
void TestContactImport::rulesThatCannotBeLoadedRefuseEachNumber()
{
    QFETCH(QString, module);
    QFETCH(QString, error);
    const QTemporaryDir empty;
    // In the first case nothing is created here, so this path names a file that does not exist.
    QString path = empty.filePath(QStringLiteral("tarnivel-dialingrules.so"));
    if (module == u"text") {
        // The line is 50 bytes long, less than the 64 bytes of a 64-bit ELF header, and the loader
        // would complain about a file too short. Four times that, 200 bytes, gets it as far as the
        // header check that the table expects.
        writeBytes(path,
                   QByteArray("Not a library, but long enough to be read as one.\n").repeated(4));
    } else if (module == u"library") {
        // Qt Core: a real library, already loaded, that has no such symbol.
        Dl_info info{};
        // Asks the loader which file holds qVersion. dladdr returns 0 on failure, unlike most C
        // calls, so anything else is success.
        QVERIFY(::dladdr(reinterpret_cast<void*>(&qVersion), &info) != 0);
        path = QString::fromLocal8Bit(info.dli_fname);
    }
    const char* hook = "TARNIVEL_DIALINGRULES_MODULE";
    qputenv(hook, QFile::encodeName(path));
    // A failed check returns from the function early. The guard removes the variable on that way
    // out too, so that later tests do not load the bad module.
    const auto restore = qScopeGuard([hook] { qunsetenv(hook); });
    StartedForm s({}, HomeUS);

    const ModuleDialingRules missing;
    const ContactImport broken = importOf(s, fixture("desktop-40.vcf"), missing);
    // Without rows the loop below would check nothing and pass.
    QVERIFY(!broken.rows().isEmpty());
    const QString why = QStringLiteral("The dialing rules cannot be loaded: ") + path + u": ";
    for (const ContactImport::Row& row : broken.rows()) {
        // Both flags matter: an unchecked row could still be checked by the user, a refused one
        // could not.
        QVERIFY2(row.refused && !row.checked, qPrintable(row.name));
        // The start of the note names the path that was tried, and the loader's reason follows
        // somewhere behind it. The reason is only searched for, as the loader puts words of its
        // own around it.
        QVERIFY2(row.note.startsWith(why) && row.note.contains(error), qPrintable(row.note));
    }
    QCOMPARE(broken.checkedCount(), 0);

    // The program's own module, beside the executable, still loads afterwards.
    qunsetenv(hook);
    // A new engine after the variable is gone: the earlier failure must not be remembered for the
    // rest of the process.
    const ModuleDialingRules own;
    const ContactImport working = importOf(s, fixture("desktop-40.vcf"), own);
    // Row 2 is Chen's work number with its extension. value() gives an empty row when there are
    // fewer, so a failed load shows as a failed comparison and not as a crash.
    QCOMPARE(working.rows().value(2).number, QStringLiteral("1 (212) 555-0150,42"));
    QVERIFY(!working.rows().value(2).refused);
}

// The size alone is the reason for the refusal here; the file has no contents that could be read
// as contacts.
void TestContactImport::aHugeFileIsRefusedBeforeItIsRead()
{
    StartedForm s({}, HomeUS);
    QFile huge(s.path("huge.vcf"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // 100 times 1024 times 1024 bytes, which the message calls 100.0 MB: a megabyte in these
    // messages is 1024 times 1024 bytes.
    QVERIFY(huge.resize(100LL * 1024 * 1024)); // sparse: nothing is written
    huge.close();
    QCOMPARE(refusalOf(ContactFile::readFile(huge.fileName())),
             "\"huge.vcf\" holds 100.0 MB, more than a contacts file can: Tarnivel "
             "reads files of up to 20 MB. Nothing was imported.");
}

void TestContactImport::whatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // No step of the test creates this name. It gets a message of its own, since a missing file
    // calls for something else from the user than a file of the wrong kind.
    QTest::newRow("gone") << "gone.vcf"
                          << "\"gone.vcf\" cannot be read: it is not there (moved or deleted?). "
                             "Nothing was imported.";
    QTest::newRow("a folder") << "folder.vcf"
                              << "\"folder.vcf\" cannot be read: it is not an ordinary file. "
                                 "Nothing was imported.";
    QTest::newRow("a pipe") << "pipe.csv"
                            << "\"pipe.csv\" cannot be read: it is not an ordinary file. "
                               "Nothing was imported.";
    // What is opened is checked, never what a link points to.
    const QString link =
        " cannot be read: it is a link; Tarnivel reads only the file itself. Nothing was imported.";
    // A link is refused before its target matters, so the three link cases expect the same reason
    // although they lead to a pipe, a contacts file and a folder.
    QTest::newRow("a link to a pipe") << "pipe-link.csv"
                                      << "\"pipe-link.csv\"" + link;
    QTest::newRow("a link to a contacts file") << "link.vcf"
                                               << "\"link.vcf\"" + link;
    QTest::newRow("a link to a folder") << "folder-link.vcf"
                                        << "\"folder-link.vcf\"" + link;
    // The one absolute path in the table. The message shows only its last part, "zero". A read of
    // this device would not come to an end by itself.
    QTest::newRow("a device") << "/dev/zero"
                              << "\"zero\" cannot be read: it is not an ordinary file. Nothing "
                                 "was imported.";
    QTest::newRow("a file of another user's")
        << "foreign.vcf"
        << "\"foreign.vcf\" cannot be read: it belongs to another user; Tarnivel imports only "
           "your own files. Nothing was imported.";
}

// Builds the whole set of objects for each row and then reads just one of them, so the cases
// differ in nothing but the name.
void TestContactImport::whatIsNoFileIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    StartedForm s({}, HomeUS);
    QVERIFY(QDir(s.dir.path()).mkdir("folder.vcf"));
    QCOMPARE(::mkfifo(QFile::encodeName(s.path("pipe.csv")).constData(), 0600), 0);
    // A card that can be imported. It is the target of a link and the contents of the foreign
    // file, so those refusals can come only from what the file is and whose it is.
    const QByteArray card = "BEGIN:VCARD\r\nFN:Jane\r\nTEL:+1 212 555 0142\r\nEND:VCARD\r\n";
    s.writeFile(QStringLiteral("contacts.vcf"), card);
    QVERIFY(QFile::link(s.path("pipe.csv"), s.path("pipe-link.csv")));
    QVERIFY(QFile::link(s.path("contacts.vcf"), s.path("link.vcf")));
    QVERIFY(QFile::link(s.path("folder.vcf"), s.path("folder-link.vcf")));
    // Set up only for its own row, because it needs root, and the skip would otherwise take all
    // the other rows with it.
    if (name == u"foreign.vcf") {
        if (::getuid() != 0)
            QSKIP("Only root can give a file to another user.");
        s.writeFile(name, card);
        // Given away after it was written. Root may open the file all the same, so the refusal
        // must come from comparing the owner and not from a failed open.
        QCOMPARE(::chown(QFile::encodeName(s.path(name)).constData(), 65534, 65534), 0);
    }
    // A pipe without a writer must not stop the read: bounded, and let go if it does.
    const QString path = name.startsWith(u'/') ? name : s.path(name);
    const std::optional<ContactRead> read = readWithin(path, s.path("pipe.csv"));
    // Checked before the result is used, since readWithin returns an empty optional when the read
    // had to be freed.
    QVERIFY2(read.has_value(), "the read waited on a pipe");
    QCOMPARE(refusalOf(*read), error);
}

void TestContactImport::aNameTurnedIntoAPipeNeverStopsTheRead()
{
    // A name that turns between a contacts file and a pipe while it is read:
    // whatever it is when opened, the read ends, with the file's contacts or
    // with a refusal.
    StartedForm s({}, HomeUS);
    // Four names in one folder: "file" and "pipe" stay as they are, "next" is prepared out of
    // sight, and "turning.vcf" is the name being read. They are hard links; a symbolic link would
    // be refused for being one, and the read would not get as far as the pipe.
    const QByteArray name = QFile::encodeName(s.path("turning.vcf"));
    const QByteArray file = QFile::encodeName(s.path("file"));
    const QByteArray pipe = QFile::encodeName(s.path("pipe"));
    const QByteArray next = QFile::encodeName(s.path("next"));
    s.writeFile(QStringLiteral("file"),
                "BEGIN:VCARD\r\nFN:Jane\r\nTEL:+1 212 555 0142\r\nEND:VCARD\r\n");
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    QCOMPARE(::link(file.constData(), name.constData()), 0);

    // Set by the main thread and watched by the two others, so it has to be atomic.
    std::atomic<bool> stop = false;
    std::unique_ptr<QThread> turner(QThread::create([&] {
        // A link is made under "next" and renamed over the name being read, which replaces it in
        // one step. The unlink at the start of each pass is needed because rename does nothing
        // when both names already belong to the same file, and "next" would then stay behind and
        // make link() fail.
        for (bool toPipe = true; !stop; toPipe = !toPipe) {
            ::unlink(next.constData());
            if (::link((toPipe ? pipe : file).constData(), next.constData()) == 0)
                ::rename(next.constData(), name.constData());
        }
    }));
    // Filled by the reader thread alone and looked at by the main thread only after that thread
    // has ended.
    QStringList results;
    std::unique_ptr<QThread> reader(QThread::create([&] {
        // Many rounds, because the change has to fall between two steps of one read to matter. The
        // look at stop ends the loop early when the main thread has given up.
        for (int round = 0; round < 3000 && !stop; ++round) {
            const ContactRead read = ContactFile::readFile(QFile::decodeName(name));
            // Only different messages are kept, so the list stays short over 3000 rounds.
            // Successful reads leave no trace, as they are one of the allowed outcomes.
            if (!read && !results.contains(read.error().message))
                results << read.error().message;
        }
    }));
    turner->start();
    reader->start();
    // The verdict is taken here and reported only further down, since the threads must be brought
    // to an end first.
    const bool ended = reader->wait(30000);
    // Must come before the loop below: a reader freed from one wait would otherwise go on with its
    // next round and could wait again.
    stop = true;
    while (!reader->wait(10))
        releasePipe(QFile::decodeName(pipe));
    // Both threads use variables of this function through references. They have to be finished
    // before the first check that can return, so no QVERIFY or QCOMPARE may stand between starting
    // them and this line.
    turner->wait();
    QVERIFY2(ended, "a read waited on the pipe");
    for (const QString& error : std::as_const(results)) {
        // Either answer is right, depending on what the name was at that moment. Anything else,
        // such as a complaint about the contents, would mean that bytes were read from the wrong
        // thing.
        QVERIFY2(error.endsWith(u"it is not an ordinary file. Nothing was imported.") ||
                     error.endsWith(u"it is not there (moved or deleted?). Nothing was imported."),
                 qPrintable(error));
    }
}

// Walks each limit from both sides: the largest input that is still read, and the next one up,
// refused with a message that states the limit. The much larger inputs must end with the same
// message.
void TestContactImport::boundsAreToldPastThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("phones"); // of the first contact, when read

    const QByteArray header = "Name,Mobile Phone\r\n";
    const QByteArray number = "+1 212 555 0100";
    // The name, the number and 510 further fields make 512 columns; the next case adds one more
    // field and goes over.
    QTest::newRow("512 filled columns are read")
        << header + "Jane Smith," + number + QByteArray(",x").repeated(510) + "\r\n"
        << "wide.csv" << QString() << 1;
    QTest::newRow("a 513th filled column")
        << header + "Jane Smith," + number + QByteArray(",x").repeated(511) + "\r\n"
        << "wide.csv"
        << "\"wide.csv\" cannot be read: Line 2 holds more than 512 columns; Tarnivel reads up "
           "to 512. Nothing was imported."
        << 0;
    // Only filled columns count. Spreadsheets pad their rows with commas, and such a file must not
    // be refused for holding nothing.
    QTest::newRow("empty columns past the 512th are dropped")
        << header + "Jane Smith," + number + QByteArray(",").repeated(5000) + "\r\n"
        << "padded.csv" << QString() << 1;
    // The header line is bound by the same limit as the rows: the name and 20,000 kinds are 20,001
    // columns.
    QByteArray types = "Name";
    for (int i = 1; i <= 20000; ++i)
        types += ",Phone " + QByteArray::number(i) + " - Type";
    QTest::newRow("a header of 20,000 number kinds")
        << types + "\r\nJane Smith\r\n"
        << "types.csv"
        << "\"types.csv\" cannot be read: Line 1 holds more than 512 columns; Tarnivel reads up "
           "to 512. Nothing was imported."
        << 0;
    // ":::" separates numbers that share a field. It also stands behind the last one here, and the
    // empty piece after it does not count as a 101st number.
    QTest::newRow("100 numbers in one field are taken")
        << header + "Jane Smith," + QByteArray(number + ":::").repeated(100) + "\r\n"
        << "many.csv" << QString() << 100;
    QTest::newRow("a 101st number in one field")
        << header + "Jane Smith," + QByteArray(number + ":::").repeated(101) + "\r\n"
        << "many.csv"
        << "\"many.csv\" cannot be read: Line 2 holds more than 100 numbers; Tarnivel takes up "
           "to 100 numbers a contact. Nothing was imported."
        << 0;
    // The limit is for the contact and not for a field: 100 numbers in one column and a single one
    // in the next are too many together.
    QTest::newRow("a 101st number in another column")
        << "Name,Home Phone,Mobile Phone\r\nJane Smith," +
               QByteArray(number + ":::").repeated(100) + "," + number + "\r\n"
        << "many.csv"
        << "\"many.csv\" cannot be read: Line 2 holds more than 100 numbers; Tarnivel takes up "
           "to 100 numbers a contact. Nothing was imported."
        << 0;
    // Four bytes repeated 4,194,304 times are 16 MB, below the limit of 20 MB for a file, so it is
    // the limit on numbers that has to stop this one.
    QTest::newRow("4 million numbers of one digit")
        << header + "Jane Smith," + QByteArray("1:::").repeated(qsizetype(4) * 1024 * 1024) + "\r\n"
        << "ones.csv"
        << "\"ones.csv\" cannot be read: Line 2 holds more than 100 numbers; Tarnivel takes up "
           "to 100 numbers a contact. Nothing was imported."
        << 0;
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane Smith\r\n";
    QTest::newRow("a card of 100 numbers")
        << card + QByteArray("TEL:" + number + "\r\n").repeated(100) + "END:VCARD\r\n"
        << "many.vcf" << QString() << 100;
    // A card is named as "A contact" and not by its line, since its numbers are spread over many
    // lines.
    QTest::newRow("a card of 101 numbers")
        << card + QByteArray("TEL:" + number + "\r\n").repeated(101) + "END:VCARD\r\n"
        << "many.vcf"
        << "\"many.vcf\" cannot be read: A contact holds more than 100 numbers; Tarnivel takes "
           "up to 100 numbers a contact. Nothing was imported."
        << 0;
    // Seven bytes a line make 14 MB, again below the size limit for a file.
    QTest::newRow("a card of 2 million numbers")
        << card + QByteArray("TEL:1\r\n").repeated(qsizetype(2) * 1024 * 1024) + "END:VCARD\r\n"
        << "ones.vcf"
        << "\"ones.vcf\" cannot be read: A contact holds more than 100 numbers; Tarnivel takes "
           "up to 100 numbers a contact. Nothing was imported."
        << 0;
    // Many small contacts: as many as the bound are read, one more is refused.
    const QString tooMany = QStringLiteral(
        " cannot be read: It holds more than 100000 contacts or numbers; Tarnivel reads files of "
        "up to 100000. Nothing was imported.");
    // The header is not a contact: there are 100,001 lines here and 100,000 contacts, which is
    // still allowed.
    QTest::newRow("100,000 contacts of a letter and a digit")
        << header + QByteArray("A,1\r\n").repeated(100000) << "short.csv" << QString() << 1;
    QTest::newRow("a 100,001st contact of a letter and a digit")
        << header + QByteArray("A,1\r\n").repeated(100001) << "short.csv"
        << "\"short.csv\"" + tooMany << 0;
    // Contacts without a number give no rows but count all the same. Otherwise such a file could
    // fill memory and then be called empty of numbers.
    QTest::newRow("a million names without numbers")
        << header + QByteArray("A\r\n").repeated(1000000) << "names.csv"
        << "\"names.csv\"" + tooMany << 0;
    QTest::newRow("a 100,001st card")
        << QByteArray("BEGIN:VCARD\r\nFN:A\r\nTEL:1\r\nEND:VCARD\r\n").repeated(100001)
        << "short.vcf"
        << "\"short.vcf\"" + tooMany << 0;
}

// Hands the bytes to readData, so no file is written. The name still matters: it decides the
// format and appears in the message.
void TestContactImport::boundsAreToldPastThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, error);
    QFETCH(int, phones);
    const ContactRead read = ContactFile::readData(bytes, name, ContactFile::formatOfName(name));
    QCOMPARE(refusalOf(read), error);
    // value(0) gives an empty contact when there is none, so a read that lost the contact fails
    // the comparison with 0 phones.
    if (error.isEmpty())
        QCOMPARE(read.value().contacts.value(0).phones.size(), phones);
}

void TestContactImport::kindsAreCleanedAsNamesAre_data()
{
    // The vCard case states its length, 141 bytes, because the data holds a NUL: without the
    // number the array would end there. Any change to that text has to change the number too.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // An escape sequence, a bell and a NUL in the label of a number.
    QTest::newRow("a vCard label")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Jane;;;\r\n"
                      "item1.TEL:+1 212 555 0142\r\nitem1.X-ABLabel:\x1b[31mCar\x07\x00x\r\n"
                      "TEL;TYPE=HOME:+1 212 555 0100\r\nEND:VCARD\r\n",
                      141)
        << "label.vcf";
    // The same label in a CSV file, with a vertical tab where the vCard has its NUL. Both must
    // come out alike, as one expectation serves both.
    QTest::newRow("a CSV kind column")
        << QByteArray(
               "Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\r\n"
               "\"Smith, Jane\",\x1b[31mCar\x07\x0bx,+1 212 555 0142,Home,+1 212 555 0100\r\n")
        << "kinds.csv";
}

void TestContactImport::kindsAreCleanedAsNamesAre()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    StartedForm s({}, HomeUS);
    s.writeFile(name, bytes);
    const ContactRead read = ContactFile::readFile(s.path(name));
    QVERIFY2(read, qPrintable(refusalOf(read)));
    ContactImport import(s.directory, s.fake.platform().dialogs, s.form.constants().AppTitle,
                         read.value(), linkedRules,
                         DialingRules::fromSettingsFile(s.form.constants().IniFilePath));
    // The escape character at the front is gone, and the two control characters in the middle have
    // left a single space. The printable rest, "[31mCar x", stays: it is harmless as text and is
    // what the file says.
    QCOMPARE(shown(import),
             (QStringList{"[x] Smith, Jane ([31mCar x) | [31mCar x | 1 (212) 555-0142 | ",
                          "[x] Smith, Jane (Home) | Home | 1 (212) 555-0100 | "}));
    // The entry is what would be written as a line of the directory. A control character in it
    // could break the line or reach a terminal, so all its characters are checked, not only the
    // kind.
    for (const ContactImport::Row& row : import.rows()) {
        for (const QChar c : row.entry)
            QVERIFY2(c.unicode() >= 32 && c.unicode() != 127, qPrintable(row.entry));
    }
}

// A contact's name is whatever the file says: where the list shows a tip, it
// shows the characters, never markup made into headings and pictures.
void TestContactImport::tipsShowNamesAsTheyAre()
{
    // Short enough to stay whole in a directory entry's name.
    const QString name = QStringLiteral("<h1>J</h1><img src=/x.png>");
    // The name below is 26 characters long, within the 35 of an entry's name, and the only number
    // adds no kind in brackets. The cell can thus be searched for the whole name.
    StartedForm s({}, HomeUS);
    s.writeFile(QStringLiteral("markup.vcf"),
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() +
                    "\r\nTEL;TYPE=HOME:+1 212 555 0100\r\nEND:VCARD\r\n");
    const ContactRead read = ContactFile::readFile(s.path(QStringLiteral("markup.vcf")));
    QVERIFY2(read, qPrintable(refusalOf(read)));
    ContactImport import(s.directory, s.fake.platform().dialogs, s.form.constants().AppTitle,
                         read.value(), linkedRules,
                         DialingRules::fromSettingsFile(s.form.constants().IniFilePath));
    // The first column of the only row, the cell that shows the name.
    const QModelIndex cell = import.index(0, 0);
    // The cell itself is plain text and must hold the name unescaped; escaping it here would show
    // the user "&lt;".
    QVERIFY2(cell.data(Qt::DisplayRole).toString().contains(name),
             qPrintable(cell.data().toString()));
    // The tip is rich text (else Qt would guess), every character of the
    // name escaped: no tag of the file's reaches the tip.
    const QString tip = cell.data(Qt::ToolTipRole).toString();
    // The first check wants the escaped form to be there, the second the raw tags to be absent.
    // Either alone could pass for a tip that holds the name twice, once in each form.
    QVERIFY2(tip.contains(QStringLiteral("&lt;h1&gt;J&lt;/h1&gt;&lt;img src=/x.png&gt;")),
             qPrintable(tip));
    QVERIFY2(!tip.contains(QStringLiteral("<h1>")) && !tip.contains(QStringLiteral("<img")),
             qPrintable(tip));
}

void TestContactImport::commonExportsAreKnownByTheirColumns_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("a web address book's older export") << fixture("google.csv");
    QTest::newRow("a web address book's export of today") << fixture("google-2024.csv");
    QTest::newRow("a mail program's 92 columns") << fixture("outlook-full.csv");
    QTest::newRow("another mail program's") << fixture("thunderbird.csv");
}

// Nothing to check: every column is known by its name.
void TestContactImport::commonExportsAreKnownByTheirColumns()
{
    QFETCH(QString, file);
    StartedForm s({}, HomeUS);
    const ContactImport import = importOf(s, file);
    // The columns are shown for the user to correct only when some of them had to be guessed, so
    // this one flag tells whether all were recognized.
    QVERIFY(!import.showsMapping());
}

// Named like a number column, but holding words: a phonetic name, notes on
// calls. A column of numbers with an extension written out is still one.
void TestContactImport::aColumnOfWordsIsNeverTakenForNumbers()
{
    StartedForm s({}, HomeUS);
    // "Phonetic Name" and "Telephone notes" contain the words that number and name columns are
    // known by. The last number has "ext. 42" behind it: letters alone must not rule a number
    // column out.
    s.writeFile("words.csv", "Name,Phonetic Name,Telephone notes,Cell\r\n"
                             "Jane Smith,jayn smith,call after six,+1 212 555 0142\r\n"
                             "Lee Chen,lee chen,,+1 212 555 0151 ext. 42\r\n");
    const ContactImport import = importOf(s, s.path("words.csv"));
    // A column whose name promises something that its contents do not bear out is a case for the
    // user, so the mapping is shown.
    QVERIFY(import.showsMapping());
    QList<CsvColumns::Role> roles;
    for (const CsvColumns::Column& column : import.mapping().columns)
        roles << column.role;
    // One role for each column, in the order of the file; both misleading columns end up unused.
    QCOMPARE(roles, (QList<CsvColumns::Role>{CsvColumns::Role::FullName, CsvColumns::Role::Unused,
                                             CsvColumns::Role::Unused, CsvColumns::Role::Number}));
    QCOMPARE(shown(import).size(), 2);
}

// Changes the roles as a user would in the window and looks at the rows after each step: they are
// worked out anew from the contacts file's columns each time.
void TestContactImport::guessedColumnsCanBeChanged()
{
    StartedForm s({}, HomeUS);
    ContactImport import = importOf(s, fixture("unknown-columns.csv"));
    QVERIFY(import.showsMapping());
    // Columns 0 and 2 are guessed as name and number; column 1, the comment, is the one that the
    // steps below make use of.
    QCOMPARE(import.mapping().columns[0].role, CsvColumns::Role::FullName);
    QCOMPARE(import.mapping().columns[2].role, CsvColumns::Role::Number);

    // The comment column taken for the name: its words become the names.
    import.setColumnRole(0, CsvColumns::Role::Unused);
    import.setColumnRole(1, CsvColumns::Role::FullName);
    // The second contact has no comment and so no name now. Its row is kept, unchecked with the
    // reason, and its number stays as the file has it, "646 555 0123", where a usable row would
    // show "1 (646) 555-0123".
    QCOMPARE(shown(import), (QStringList{"[x] friend |  | 1 (212) 555-0142 | ",
                                         "[ ]  |  | 646 555 0123 | It has no name."}));
    // Numbers from a column of words cannot be dialed.
    import.setColumnRole(0, CsvColumns::Role::Number);
    // The names column now counts as numbers, and the first row is made from it. The text is
    // quoted so that the user sees which column was meant.
    QCOMPARE(import.rows()[0].note, "\"Smith, Jane\" is not a telephone number.");
    QVERIFY(import.rows()[0].refused);
    import.setChecked(0, true);
    // The attempt to check the row has no effect, because it is refused and not merely doubted.
    QVERIFY(!import.rows()[0].checked);
}

// Inputs that are cheap to write and expensive for a reader that starts over at each part. Except
// for the nested cards, each holds one ordinary number behind the bulk, so a reader that gives up
// halfway is noticed.
void TestContactImport::readersStayLinearOnHostileInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasNumber");
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Jane;;;\r\n";
    QTest::newRow("a property with 100,000 parameters")
        << card + "TEL" + QByteArray(";TYPE=X").repeated(100000) +
               ":1 212 555 0142\r\nEND:VCARD\r\n"
        << "many.vcf" << true;
    QTest::newRow("a 5 MB photo on one line")
        << card + "PHOTO;ENCODING=b:" + QByteArray(qsizetype(5) * 1024 * 1024, 'A') +
               "\r\nTEL:1 212 555 0142\r\nEND:VCARD\r\n"
        << "photo.vcf" << true;
    // A line break followed by a space continues the line, so all the pieces form one value.
    // Joining them by copying the whole value each time would take time that grows with the square
    // of their count.
    QTest::newRow("a 5 MB photo folded")
        << card +
               "PHOTO;ENCODING=b:" + QByteArray("AAAAAAAAAAAAAAAAAAAAAAA\r\n ").repeated(200000) +
               "\r\nTEL:1 212 555 0142\r\nEND:VCARD\r\n"
        << "folded.vcf" << true;
    // Cards inside cards are stepped over: the number is in the innermost.
    QTest::newRow("20,000 cards begun, none ended")
        << QByteArray("BEGIN:VCARD\r\n").repeated(20000) + "TEL:1 212 555 0142\r\n"
        << "nested.vcf" << false;
    // "=41" is an A, and the "=" at the end of a line joins the next one to it. The extra line
    // break before TEL is needed: the last "=" takes in that empty line, and without it the number
    // would become part of the note.
    QTest::newRow("a quoted-printable value that goes on to the end")
        << card + "NOTE;ENCODING=QUOTED-PRINTABLE:" + QByteArray("=41=\r\n").repeated(300000) +
               "\r\nTEL:1 212 555 0142\r\nEND:VCARD\r\n"
        << "qp.vcf" << true;
    // Every short line after a wide one would be looked at as wide as it.
    QTest::newRow("a wide row, then 100,000 short lines")
        << "Name,Mobile Phone\r\nJane Smith,1 212 555 0142" + QByteArray(300000, ',') + "\r\n" +
               QByteArray(",\r\n").repeated(100000)
        << "short.csv" << true;
    // All columns behind the number are empty, so this row is wide without breaking the limit of
    // 512 filled ones.
    QTest::newRow("a CSV row of 1,000,000 commas")
        << "Name,Mobile Phone\r\nJane Smith,1 212 555 0142" + QByteArray(1000000, ',') + "\r\n"
        << "commas.csv" << true;
}

// No time is measured, since a limit would fail on a slow machine. A reader that is no longer
// linear shows by the test running on and on.
void TestContactImport::readersStayLinearOnHostileInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(bool, hasNumber);
    // Each of these reads in well under a second; a reader that went back
    // over a long line for each of its parts would take minutes.
    const ContactRead read = ContactFile::readData(bytes, name, ContactFile::formatOfName(name));
    // The nested cards give no contact, and that must be said as for any file without numbers, not
    // as a broken file.
    if (!hasNumber) {
        QCOMPARE(refusalOf(read),
                 "\"" + name + "\" holds no telephone numbers. Nothing was imported.");
        return;
    }
    QVERIFY2(read, qPrintable(refusalOf(read)));
    const ContactSource& source = read.value();
    // Exactly one: the 100,000 short lines hold nothing but a comma and must not become contacts.
    QCOMPARE(source.contacts.size(), 1);
    // The reader passes the number on as written. Making it dialable is the work of the import,
    // which is not part of this test.
    QCOMPARE(source.contacts[0].phones.value(0).value, "1 212 555 0142");
}

// One value that cannot be decoded refuses the whole file, since leaving it out would import a
// contact with a wrong or missing name without a word.
void TestContactImport::aValueThatCannotBeDecodedRefusesTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    const QString nothing = QStringLiteral(" Nothing was imported.");
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane Smith\r\n"
                            "item1.TEL:+1 212 555 0142\r\n";
    // Read before the card's other properties, and refused all the same.
    QTest::newRow("a label in a character set nobody knows")
        << card + "item1.X-ABLabel;CHARSET=X-NO-SUCH-SET:Car\r\nEND:VCARD\r\n"
        << "label.vcf"
        << "\"label.vcf\" cannot be read: Line 5 names a character set that Tarnivel does not "
           "know: X-NO-SUCH-SET." +
               nothing;
    // "=" must be followed by two hexadecimal digits or end the line; "ZZ" is neither.
    QTest::newRow("a name in broken quoted-printable")
        << card + "N;ENCODING=QUOTED-PRINTABLE:Sm=ZZith;Jane\r\nEND:VCARD\r\n"
        << "name.vcf"
        << "\"name.vcf\" cannot be read: Line 5 holds a broken quoted-printable value." + nothing;
    // The second card has no fault and is not imported either: the file is taken whole or not at
    // all.
    QTest::newRow("a card after the broken one")
        << card + "ORG;CHARSET=X-NO-SUCH-SET:Acme\r\nEND:VCARD\r\n" + card + "END:VCARD\r\n"
        << "two.vcf"
        << "\"two.vcf\" cannot be read: Line 5 names a character set that Tarnivel does not "
           "know: X-NO-SUCH-SET." +
               nothing;
    // UTF-16 that holds a NUL is no text: not a broken CSV file, but none.
    QTest::newRow("UTF-16 with a NUL named .csv")
        << QByteArray("\xFF\xFEN\0a\0\0\0,\0", 10) << "nul.csv"
        << "\"nul.csv\" is not a contacts file. Tarnivel imports vCard files (.vcf) and CSV "
           "files (.csv) as address books export them." +
               nothing;
}

void TestContactImport::aValueThatCannotBeDecodedRefusesTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, error);
    const ContactRead read = ContactFile::readData(bytes, name, ContactFile::formatOfName(name));
    QCOMPARE(refusalOf(read), error);
}

QTEST_GUILESS_MAIN(TestContactImport)
#include "tst_contactimport.moc"
