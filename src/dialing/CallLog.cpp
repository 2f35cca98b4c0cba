#include "CallLog.h"

#include "platform/AtomicFile.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char Header[] = "time\tsource\tname\tnumber\tline\toutcome\tdetail\n";
constexpr int FieldCount = 7;

// What each text field may hold, in bytes of UTF-8, cut at a character's
// start. With the longest time (32), source (9) and outcome (10) words, six
// tabs and the line end they make 1,018 bytes, so a line fits MaxLineBytes.
constexpr qsizetype MaxTimeBytes = 32;
constexpr qsizetype MaxNameBytes = 192;   // 64 characters of any script
constexpr qsizetype MaxNumberBytes = 128; // far beyond any number a line dials
constexpr qsizetype MaxLineFieldBytes = 256;
constexpr qsizetype MaxDetailBytes = 384;
static_assert(MaxTimeBytes + 9 + MaxNameBytes + MaxNumberBytes + MaxLineFieldBytes + 10 +
                  MaxDetailBytes + FieldCount <=
              CallLog::MaxLineBytes);

// The most of the file's end that is read: room for MaxCalls full lines.
constexpr qint64 TailBytes = qint64(CallLog::MaxCalls) * CallLog::MaxLineBytes;
// The shortest line read as a call: a date alone, "link", "ended", six tabs
// and the line end. A smaller file cannot hold more than MaxCalls calls, so
// an append to it need not count them.
constexpr qint64 MinCallBytes = 10 + 4 + 5 + 6 + 1;

constexpr std::array<CallRecord::Source, 4> Sources = {
    CallRecord::Source::Directory, CallRecord::Source::ManualDial, CallRecord::Source::Link,
    CallRecord::Source::Redial};
constexpr std::array<CallRecord::Outcome, 5> Outcomes = {
    CallRecord::Outcome::Dialed, CallRecord::Outcome::Aborted, CallRecord::Outcome::NotOpened,
    CallRecord::Outcome::Failed, CallRecord::Outcome::Ended};

// A descriptor closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(Descriptor)
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Opens the log without following a link and without waiting on a pipe, and
// keeps the descriptor only for an ordinary file of the user's own: the
// checks hold for the file opened, whatever is put in its place meanwhile.
int openOwnFile(const QString& path, int flags, struct stat* st)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// As much as can be read of length bytes at offset; short when the file is.
QByteArray readAt(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

// The whole lines among the file's last TailBytes bytes; a line begun before
// them is dropped. *whole turns false when the file holds more than that.
QByteArray readTail(int fd, qint64 size, bool* whole)
{
    const qint64 offset = size > TailBytes ? size - TailBytes : 0;
    *whole = offset == 0;
    QByteArray tail = readAt(fd, offset, size - offset);
    if (offset > 0 && readAt(fd, offset - 1, 1) != "\n") {
        const qsizetype end = tail.indexOf('\n');
        tail.remove(0, end < 0 ? tail.size() : end + 1);
    }
    return tail;
}

// Tabs, line ends and every other control character become blanks, in what
// is written and in what a hand-edited file hands back; so do the format
// characters (a right-to-left override would show "0150-555" as "555-0510"),
// each code point as one blank.
QString blanked(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t point = text.at(i).unicode();
        qsizetype units = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        const QChar::Category kind = QChar::category(point);
        if (kind == QChar::Other_Control || kind == QChar::Other_Format)
            out += u' ';
        else
            out += QStringView(text).sliced(i, units);
        i += units - 1;
    }
    return out;
}

QByteArray field(const QString& text, qsizetype maxBytes)
{
    QByteArray bytes = blanked(text).toUtf8();
    if (bytes.size() > maxBytes) {
        qsizetype cut = maxBytes;
        // Back to the first byte of the character that would be split.
        while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes;
}

QString timeText(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

// The call's line, its line end included; empty when its time cannot be
// written so as to be read back.
QByteArray formatLine(const CallRecord& call)
{
    const QString time = timeText(call.time);
    if (time.size() > MaxTimeBytes || !QDateTime::fromString(time, Qt::ISODate).isValid())
        return {};
    return time.toLatin1() + '\t' + CallRecord::sourceWord(call.source).toLatin1() + '\t' +
           field(call.name, MaxNameBytes) + '\t' + field(call.number, MaxNumberBytes) + '\t' +
           field(call.line, MaxLineFieldBytes) + '\t' +
           CallRecord::outcomeWord(call.outcome).toLatin1() + '\t' +
           field(call.detail, MaxDetailBytes) + '\n';
}

// A line without its line end, as a call; false when it is not one.
bool parseLine(QByteArrayView line, CallRecord* call)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() >= CallLog::MaxLineBytes || line.count('\t') != FieldCount - 1)
        return false;
    std::array<QByteArrayView, FieldCount> fields;
    qsizetype start = 0;
    for (int i = 0; i < FieldCount; ++i) {
        const qsizetype tab = i + 1 < FieldCount ? line.indexOf('\t', start) : line.size();
        fields[size_t(i)] = line.sliced(start, tab - start);
        start = tab + 1;
    }
    bool source = false;
    for (const CallRecord::Source s : Sources) {
        if (fields[1] == CallRecord::sourceWord(s).toLatin1()) {
            call->source = s;
            source = true;
        }
    }
    bool outcome = false;
    for (const CallRecord::Outcome o : Outcomes) {
        if (fields[5] == CallRecord::outcomeWord(o).toLatin1()) {
            call->outcome = o;
            outcome = true;
        }
    }
    if (!source || !outcome || fields[0].size() > MaxTimeBytes)
        return false;
    call->time = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODate);
    if (!call->time.isValid())
        return false;
    call->name = blanked(QString::fromUtf8(fields[2]));
    call->number = blanked(QString::fromUtf8(fields[3]));
    call->line = blanked(QString::fromUtf8(fields[4]));
    call->detail = blanked(QString::fromUtf8(fields[6]));
    return true;
}

struct Entry
{
    QByteArrayView line; // without its line end
    CallRecord call;
};

// The calls among whole lines, newest first, at most limit of them. A last
// line without its line end was torn by a crash and is no call.
QList<Entry> newestCalls(QByteArrayView tail, qsizetype limit)
{
    QList<Entry> entries;
    qsizetype end = tail.lastIndexOf('\n');
    while (end >= 0 && entries.size() < limit) {
        const qsizetype start = end > 0 ? tail.lastIndexOf('\n', end - 1) + 1 : 0;
        Entry entry{tail.sliced(start, end - start), {}};
        if (parseLine(entry.line, &entry.call))
            entries.append(entry);
        end = start - 1;
    }
    return entries;
}

// The log made of the header and the given calls, oldest first.
QByteArray logOf(const QList<Entry>& newestFirst, qsizetype skip = -1)
{
    QByteArray contents(Header);
    for (qsizetype i = newestFirst.size() - 1; i >= 0; --i) {
        if (i != skip)
            contents += newestFirst.at(i).line + '\n';
    }
    return contents;
}

} // namespace

QString CallRecord::sourceWord(Source source)
{
    switch (source) {
    case Source::Directory:
        return QStringLiteral("directory");
    case Source::ManualDial:
        return QStringLiteral("manual");
    case Source::Link:
        return QStringLiteral("link");
    case Source::Redial:
        return QStringLiteral("redial");
    }
    return {};
}

QString CallRecord::outcomeWord(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Dialed:
        return QStringLiteral("dialed");
    case Outcome::Aborted:
        return QStringLiteral("aborted");
    case Outcome::NotOpened:
        return QStringLiteral("not-opened");
    case Outcome::Failed:
        return QStringLiteral("failed");
    case Outcome::Ended:
        return QStringLiteral("ended");
    }
    return {};
}

CallLog::CallLog(const QString& folder, const SettingsStore& settings)
    : m_path(QDir(folder).filePath(QString::fromLatin1(FileName))), m_settings(&settings)
{}

CallLog::CallLog(const QString& folder, const QString& iniPath)
    : m_path(QDir(folder).filePath(QString::fromLatin1(FileName))),
      m_ownSettings(std::make_shared<const SettingsStore>(iniPath)), m_settings(m_ownSettings.get())
{}

bool CallLog::enabled() const
{
    return m_settings->readAtEachUse().callLog;
}

QString CallLog::problem() const
{
    struct stat st
    {};
    const QByteArray native = QFile::encodeName(m_path);
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return {};
        return QStringLiteral("%1 cannot be read: %2.")
            .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    QString what;
    if (S_ISLNK(st.st_mode))
        what = QStringLiteral("is a link");
    else if (S_ISDIR(st.st_mode))
        what = QStringLiteral("is a folder");
    else if (!S_ISREG(st.st_mode))
        what = QStringLiteral("is not an ordinary file (a pipe or a device)");
    else if (st.st_uid != ::geteuid())
        what = QStringLiteral("belongs to another user");
    else if (::access(native.constData(), R_OK | W_OK) != 0)
        what = QStringLiteral("cannot be read and written by you");
    if (what.isEmpty())
        return {};
    return QStringLiteral("Calls cannot be recorded: %1 %2. Remove it or put it right, and the "
                          "next call starts a new log.")
        .arg(m_path, what);
}

Failure CallLog::unableToChange() const
{
    return {QStringLiteral("Unable to change %1.").arg(m_path)};
}

Result<void> CallLog::append(const CallRecord& call) const
{
    if (!enabled())
        return Failure{QStringLiteral("Calls are not recorded: CallLog is off in %1.")
                           .arg(m_settings->path())};
    const QByteArray line = formatLine(call);
    if (line.isEmpty())
        return unableToChange();
    // Opened for reading too, to see whether the last line was torn by a
    // crash: the new call then starts a line of its own instead of joining
    // the torn one, which reads as a call afterwards only if all it lost was
    // its line end.
    struct stat st
    {};
    const Descriptor file(openOwnFile(m_path, O_RDWR | O_APPEND | O_CREAT, &st));
    if (file.fd() < 0) {
        if (QString problem = this->problem(); !problem.isEmpty())
            return Failure{std::move(problem)};
        return unableToChange();
    }
    QByteArray record;
    if (st.st_size == 0)
        record = Header;
    else if (readAt(file.fd(), st.st_size - 1, 1) != "\n")
        record = "\n";
    record += line;
    // One write, so that a crash or a second copy of the program appending at
    // the same moment never splits a line.
    if (!AtomicFile::writeAll(file.fd(), record) || ::fstat(file.fd(), &st) != 0)
        return unableToChange();
    if (st.st_size <= qint64(sizeof Header - 1) + (MaxCalls + 1) * MinCallBytes)
        return {};
    bool whole = true;
    const QByteArray tail = readTail(file.fd(), st.st_size, &whole);
    const QList<Entry> calls = newestCalls(tail, MaxCalls + 1);
    if (calls.size() <= MaxCalls && whole)
        return {};
    // The call is kept whether or not the oldest ones could be dropped: a
    // failed trim is ignored here on purpose and tried again with the next
    // call. (A call appended by another copy between the read and the
    // rename is lost, which a log of recent calls can bear.)
    AtomicFile::replaceSame(m_path, st,
                            logOf(calls.first(qMin(calls.size(), qsizetype(MaxCalls)))));
    return {};
}

QList<CallRecord> CallLog::read() const
{
    struct stat st
    {};
    const Descriptor file(openOwnFile(m_path, O_RDONLY, &st));
    if (file.fd() < 0)
        return {};
    bool whole = true;
    const QByteArray tail = readTail(file.fd(), st.st_size, &whole);
    QList<CallRecord> calls;
    for (const Entry& entry : newestCalls(tail, MaxCalls))
        calls.append(entry.call);
    return calls;
}

Result<void> CallLog::remove(const CallRecord& call) const
{
    // The call as the log holds it: blanked, cut and to the second.
    CallRecord held;
    const QByteArray line = formatLine(call);
    if (line.isEmpty() || !parseLine(QByteArrayView(line).chopped(1), &held))
        return unableToChange();
    struct stat st
    {};
    const Descriptor file(openOwnFile(m_path, O_RDONLY, &st));
    if (file.fd() < 0)
        return unableToChange();
    bool whole = true;
    const QByteArray tail = readTail(file.fd(), st.st_size, &whole);
    const QList<Entry> calls = newestCalls(tail, MaxCalls);
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls.at(i).call == held) {
            if (!AtomicFile::replaceSame(m_path, st, logOf(calls, i)))
                return unableToChange();
            return {};
        }
    }
    return unableToChange();
}

Result<void> CallLog::clear() const
{
    struct stat st
    {};
    const Descriptor file(openOwnFile(m_path, O_RDONLY, &st));
    if (file.fd() < 0) {
        // No log is as empty as it gets; anything else in its place is left alone.
        if (errno == ENOENT)
            return {};
        return unableToChange();
    }
    if (!AtomicFile::replaceSame(m_path, st, QByteArray(Header)))
        return unableToChange();
    return {};
}
