// Contacts files of ordinary and of hostile shapes, each at three sizes, read
// as a dropped or handed-over file is: time and the memory that reading adds
// to the file's own bytes, against the file's size. Each reading runs in a
// process of its own, so that one shape's peak is not another's.

#include "import/ContactFile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds each contacts file in memory and reads it through ContactFile::readData, printing the
// cost as a row of a Markdown table. main() walks the list from shapes() and forks a child for
// each of three sizes, and the child runs measure() and exits while the parent waits for it. The
// bytes are not written to disk; the file name only goes along to the reader and settles the
// format. Two things must keep their order: output is flushed before the first fork, and the bytes
// are made before the memory baseline is taken.
struct Shape
{
    const char* name;
    const char* file; // its name says CSV or vCard
    // Bytes of about the size asked for.
    std::function<QByteArray(qsizetype)> make;
};

// Whole units only, and at least one, so the result can fall short of size by less than a unit, or
// pass it when head and tail alone nearly fill it. For 1 MB of "A,1\r\n" after a 19-byte header:
// (1048576 - 19) / 5 = 209711 units, 1048574 bytes in all. The unit must not be empty, as its size
// is the divisor.
QByteArray repeatedTo(const QByteArray& head, const QByteArray& unit, const QByteArray& tail,
                      qsizetype size)
{
    const qsizetype count =
        std::max<qsizetype>(1, (size - head.size() - tail.size()) / unit.size());
    return head + unit.repeated(count) + tail;
}

// For i of 0 or more the last part runs from 1000 to 9999, so it has four digits without padding;
// i = 9000 starts again at 1000.
QByteArray number(int i)
{
    return "+1 212 555 " + QByteArray::number(1000 + i % 9000);
}

// Left open, without END:VCARD, so that a shape can add its own properties and decide whether and
// where the card ends.
const QByteArray Card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Jane;;;\r\nFN:Jane Smith\r\n";

QList<Shape> shapes()
{
    return {
        {"CSV: an export's contacts, two numbers each", "export.csv",
         [](qsizetype size) {
             QByteArray bytes = "First Name,Last Name,Mobile Phone,Home Phone,E-mail Address\r\n";
             // Stops at the first row that reaches the size, so the file can be longer than asked
             // by part of a row.
             for (int i = 0; bytes.size() < size; ++i)
                 bytes += "Jane" + QByteArray::number(i) + ",Smith," + number(i) + "," +
                          number(i * 7) + ",jane" + QByteArray::number(i) + "@example.com\r\n";
             return bytes;
         }},
        {"CSV: one wide row, then short lines", "wide.csv",
         [](qsizetype size) {
             // Half the size goes into commas on a single row: at 4 MB that row has over two
             // million empty fields, while the rows after it have two.
             return repeatedTo("Name,Mobile Phone\r\nA,+12125550100" + QByteArray(size / 2, ',') +
                                   "\r\n",
                               "B,+12125550101\r\n", {}, size);
         }},
        {"CSV: lines of 512 empty fields", "empty.csv",
         [](qsizetype size) {
             // 511 commas separate 512 fields. A unit is 513 bytes, so 1 MB holds 2043 such lines,
             // about a million fields.
             return repeatedTo("Name,Mobile Phone\r\nA,+12125550100\r\n",
                               QByteArray(511, ',') + "\r\n", {}, size);
         }},
        {"CSV: short lines of one-letter fields", "short.csv",
         [](qsizetype size) {
             return repeatedTo("Name,Mobile Phone\r\n", "A,1\r\n", {}, size);
         }},
        {"CSV: a header of \"Phone N - Type\" columns (refused)", "types.csv",
         [](qsizetype size) {
             QByteArray bytes = "Name";
             for (int i = 1; bytes.size() < size; ++i)
                 bytes += ",Phone " + QByteArray::number(i) + " - Type";
             // Naming QByteArray fixes the lambda's return type. Where Qt is set to build +
             // through QStringBuilder, the bare expression would return a builder that still
             // refers to the local bytes.
             return QByteArray(bytes + "\r\nJane Smith\r\n");
         }},
        {"CSV: 1:::1:::... in one field (refused)", "ones.csv",
         [](qsizetype size) {
             return repeatedTo("Name,Mobile Phone\r\nA,", "1:::", "\r\n", size);
         }},
        {"vCard: cards of two numbers each", "cards.vcf",
         [](qsizetype size) {
             QByteArray bytes;
             for (int i = 0; bytes.size() < size; ++i)
                 bytes += Card + "TEL;TYPE=CELL:" + number(i) +
                          "\r\nTEL;TYPE=HOME:" + number(i * 7) +
                          "\r\nEMAIL:jane@example.com\r\nEND:VCARD\r\n";
             return bytes;
         }},
        {"vCard: a number with a parameter list to the end", "params.vcf",
         [](qsizetype size) {
             // The colon that starts the value comes only in the tail, so everything before it
             // belongs to one property's parameters.
             return repeatedTo(Card + "TEL", ";TYPE=X", ":+1 212 555 0142\r\nEND:VCARD\r\n", size);
         }},
        {"vCard: a photo on one line", "photo.vcf",
         [](qsizetype size) {
             return repeatedTo(Card + "PHOTO;ENCODING=b:", "A",
                               "\r\nTEL:+1 212 555 0142\r\nEND:VCARD\r\n", size);
         }},
        {"vCard: cards begun inside cards, none ended", "nested.vcf",
         [](qsizetype size) {
             return repeatedTo({}, "BEGIN:VCARD\r\n", "TEL:+1 212 555 0142\r\n", size);
         }},
        {"vCard: quoted-printable soft breaks to the end", "qp.vcf",
         [](qsizetype size) {
             // Each unit is an encoded "A" and a soft break, which joins the next line on, so six
             // bytes of file give one character of text. The line break that opens the tail ends
             // the value.
             return repeatedTo(Card + "NOTE;ENCODING=QUOTED-PRINTABLE:", "=41=\r\n",
                               "\r\nTEL:+1 212 555 0142\r\nEND:VCARD\r\n", size);
         }},
        {"vCard: TEL:1 lines in one card (refused)", "ones.vcf",
         [](qsizetype size) {
             return repeatedTo(Card, "TEL:1\r\n", "END:VCARD\r\n", size);
         }},
    };
}

// The field is passed with its colon. From "VmRSS:   5120 kB" the name is cut off, the rest
// trimmed and split at the space, giving 5120. The result is -1 when the file can't be opened or
// has no such line.
long kilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// In a child: makes the file's bytes, then reads them; prints one line.
void measure(const Shape& shape, qsizetype size)
{
    const QByteArray bytes = shape.make(size);
    // The peak from here on is what reading adds to the bytes.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 here resets the process's peak resident size to its present size.
    // Otherwise the peak could still be that of making the bytes.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    // QFile buffers what is written, so closing is what makes sure the 5 reaches the kernel before
    // the baseline is read.
    clear.close();
    const long before = kilobytes("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    const Result<ContactSource, ContactFailure> read =
        ContactFile::readData(bytes, QString::fromLatin1(shape.file),
                              ContactFile::formatOfName(QString::fromLatin1(shape.file)));
    const qint64 ms = clock.elapsed();
    // Peak less baseline, in kB: 9000 before and a peak of 33000 give 24000, printed as 23.4 MB.
    const long added = kilobytes("VmHWM:") - before;
    qsizetype phones = 0;
    const QString error = read ? QString() : read.error().message;
    for (const Contact& contact : read ? read.value().contacts : QList<Contact>())
        phones += contact.phones.size();
    // A refusal is shortened to fit the row. The search for a quote starts at index 1 to pass over
    // an opening one, and the text resumes two characters after the quote found: in a message
    // starting "a.csv" in quotes, the closing quote is at 6 and the text starts at 8.
    std::printf("| %s | %.1f MB | %lld ms | %.1f MB (%.1f times) | %s |\n", shape.name,
                double(bytes.size()) / (1024 * 1024), static_cast<long long>(ms),
                double(added) / 1024, double(added) * 1024 / double(bytes.size()),
                qPrintable(read ? QStringLiteral("%1 numbers").arg(phones)
                                : QStringLiteral("refused: ") +
                                      error.mid(error.indexOf(u'"', 1) + 2).left(60)));
    // The child leaves through _Exit, which does not flush stdio, so without this its row could be
    // lost.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // A part of a shape's name picks the shapes to run.
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    std::printf("| Shape | Size | Reading | Memory added to the file's bytes | Result |\n"
                "|---|---|---|---|---|\n");
    // A forked child inherits a copy of unflushed output, and its own flush would print the
    // table's head again.
    std::fflush(stdout);
    for (const Shape& shape : shapes()) {
        if (!only.isEmpty() && !QByteArray(shape.name).contains(only))
            continue;
        for (const qsizetype megabytes : {1, 4, 16}) {
            const pid_t child = ::fork();
            if (child == 0) {
                measure(shape, megabytes * 1024 * 1024);
                // Skips the exit handlers and static destructors copied from the parent.
                std::_Exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // A child that exits by itself with a status other than 0 also gets a row, with 0 as
            // its signal.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::printf("| %s | %lld MB | ended by signal %d | | |\n", shape.name,
                            static_cast<long long>(megabytes),
                            WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
    }
    return 0;
}
