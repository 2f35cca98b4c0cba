/*
 * Keeps the ledger in memory as a map from book URL to record and moves it to and from a JSON
 * file. Reading goes from the outside in: bounded bytes, then JSON, then the layout number, then
 * each book, card, entry and line, each level checked by its own small function that returns
 * nothing on a misfit. One misfit anywhere refuses the whole file, and the map then stays empty.
 * Writing mirrors that structure, so a change to the fields must be made on both sides. setBook
 * and forget touch only the map; save must follow for the file to change.
 */
#include "BookLedger.h"

#include "platform/BoundedRead.h"

#include "directory/DirectoryEntry.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FileName = QStringLiteral("address-books.json");

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Bytes kept as the characters of the same codes, so that an ETag or a
// token the server sent comes back byte for byte.
QString bytesText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// What fits a line of the directory: no control character, within the bounds.
bool plainText(const QString& text)
{
    // The size counts UTF-16 units: 8192 pass, 8193 do not.
    if (text.size() > BookLedger::MaxText)
        return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        // Refuses codes 0 to 31 and 127 to 159, so tabs and line breaks fail, while the blank (32)
        // and letters such as é (233) pass.
        return u < 32 || (u >= 127 && u < 160);
    });
}

// The file's bytes: read once from what was opened, never more than
// MaxBytes. O_NONBLOCK keeps a pipe in its place from holding the program.
Result<std::optional<QByteArray>> readBounded(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // errno is copied at once, before another call can change it.
        const int error = errno;
        // A missing file is an empty optional, not a failure; load takes it for an empty ledger.
        if (error == ENOENT)
            return std::optional<QByteArray>();
        return Failure{systemError(error) + u'.'};
    }
    // Closes the descriptor on every way out below.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st = {};
    // The check asks about the opened descriptor, not the path, so it holds for the very file that
    // is read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0)
        return Failure{systemError(errno) + u'.'};
    if (!S_ISREG(st.st_mode))
        return Failure{QStringLiteral("it is not an ordinary file.")};
    const auto tooLarge = [] {
        return Failure{QStringLiteral("it holds more than the %1 MB such a file may hold.")
                           .arg(BookLedger::MaxBytes / (qint64(1024) * 1024))};
    };
    if (st.st_size > BookLedger::MaxBytes)
        return tooLarge();
    // The limit is passed on although the size was just checked, because the file may grow between
    // the two calls.
    BoundedRead::Read read = BoundedRead::all(fd, st.st_size, BookLedger::MaxBytes);
    if (read.error != 0)
        return Failure{systemError(read.error) + u'.'};
    if (read.tooLarge)
        return tooLarge();
    return std::optional<QByteArray>(std::move(read.bytes));
}

// The text of a string of at most MaxText characters, else nothing.
std::optional<QString> textOf(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    if (text.size() > BookLedger::MaxText)
        return std::nullopt;
    return text;
}

// The bytes of a string that holds only characters of one byte.
std::optional<QByteArray> bytesOf(const QJsonValue& value)
{
    const std::optional<QString> text = textOf(value);
    // toLatin1 cannot hold characters above 0xFF and would replace them, which would quietly alter
    // an ETag or token; such text is refused instead.
    if (!text ||
        std::any_of(text->cbegin(), text->cend(), [](QChar c) { return c.unicode() > 0xFF; }))
        return std::nullopt;
    return text->toLatin1();
}

// A line as the directory holds one: a name, 25 blanks, a number.
std::optional<QString> lineOf(const QJsonValue& value)
{
    std::optional<QString> line = textOf(value);
    if (!line || !plainText(*line) || !DirectoryEntry::ParseEntryNumber(*line))
        return std::nullopt;
    return line;
}

// Reads one card, the counterpart of cardJson. A missing or misshapen etag, entry or line refuses
// the card, and with it the book and the file.
std::optional<BookLedger::Card> cardOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    BookLedger::Card card;
    const std::optional<QByteArray> etag = bytesOf(object.value(u"etag"));
    const QJsonValue entries = object.value(u"entries");
    const QJsonValue dropped = object.value(u"dropped");
    // dropped may be absent, since cardJson leaves it out when it is empty; toArray then gives an
    // empty array and the loop below does nothing. Present but no array, it is an error.
    if (!etag || !entries.isArray() || !(dropped.isUndefined() || dropped.isArray()))
        return std::nullopt;
    card.etag = *etag;
    for (const QJsonValue item : entries.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        const std::optional<QString> line = lineOf(item.toObject().value(u"line"));
        const std::optional<QString> kind = textOf(item.toObject().value(u"kind"));
        if (!line || !kind || !plainText(*kind))
            return std::nullopt;
        card.entries.append({*line, *kind});
    }
    for (const QJsonValue item : dropped.toArray()) {
        const std::optional<QString> line = lineOf(item);
        if (!line)
            return std::nullopt;
        card.dropped.append(*line);
    }
    return card;
}

// Reads one book: a sync token, which may be empty but must be there, and its cards keyed by href.
// An empty or overlong href refuses the book.
std::optional<BookLedger::Book> bookOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QByteArray> token = bytesOf(object.value(u"syncToken"));
    const QJsonValue cards = object.value(u"cards");
    if (!token || !cards.isObject())
        return std::nullopt;
    BookLedger::Book book;
    book.syncToken = *token;
    const QJsonObject byHref = cards.toObject();
    for (auto it = byHref.begin(); it != byHref.end(); ++it) {
        std::optional<BookLedger::Card> card = cardOf(it.value());
        if (it.key().isEmpty() || it.key().size() > BookLedger::MaxText || !card)
            return std::nullopt;
        book.cards.insert(it.key(), *card);
    }
    return book;
}

// Writes one card as cardOf reads it, with dropped only where there is something to keep.
QJsonObject cardJson(const BookLedger::Card& card)
{
    QJsonArray entries;
    for (const BookLedger::Entry& entry : card.entries)
        entries.append(QJsonObject{{QStringLiteral("line"), entry.line},
                                   {QStringLiteral("kind"), entry.kind}});
    QJsonObject object{{QStringLiteral("etag"), bytesText(card.etag)},
                       {QStringLiteral("entries"), entries}};
    if (!card.dropped.isEmpty())
        object.insert(QStringLiteral("dropped"), QJsonArray::fromStringList(card.dropped));
    return object;
}

} // namespace

// Only the folder of the directory file counts: for /data/list.txt the result is
// /data/address-books.json.
QString BookLedger::pathBeside(const QString& directoryPath)
{
    return QFileInfo(directoryPath).dir().filePath(FileName);
}

Result<void> BookLedger::load(const QString& path)
{
    // Emptied first, so that every failure below leaves an empty ledger and no records of an
    // earlier load.
    m_books.clear();
    const auto cannotRead = [&path](const QString& why) {
        return Failure{QStringLiteral("%1 cannot be read: %2\nThe entries your address books "
                                      "brought into the directory are now kept as your own; each "
                                      "book's next sync is shown to you before anything changes.")
                           .arg(path, why)};
    };
    Result<std::optional<QByteArray>> read = readBounded(path);
    if (!read)
        return cannotRead(read.error().message);
    if (!read.value())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*read.value(), &error);
    if (error.error != QJsonParseError::NoError)
        return cannotRead(QStringLiteral("it is not JSON (%1 at byte %2).")
                              .arg(error.errorString())
                              .arg(error.offset));
    const QString notLaidOut = QStringLiteral("it is not laid out as Tarnivel writes it.");
    const QJsonObject top = document.object();
    const QJsonValue layout = top.value(u"layout");
    const QJsonValue books = top.value(u"books");
    // The layout is judged before the books, so that a file of another layout is told as such and
    // not as a damaged record.
    if (!document.isObject() || !layout.isDouble())
        return cannotRead(notLaidOut);
    // For example, 2 is reported as written by a later version, and 0 as not laid out rightly.
    // toInt gives -1 for a number that is not whole, which never equals Layout.
    if (layout.toInt(-1) != Layout)
        return cannotRead(layout.toDouble() > Layout
                              ? QStringLiteral("a later version of Tarnivel wrote it.")
                              : notLaidOut);
    if (!books.isObject())
        return cannotRead(notLaidOut);
    const QJsonObject byUrl = books.toObject();
    // The books gather here and move into m_books only when all have passed, so a bad third record
    // does not leave the first two behind.
    QMap<QString, Book> loaded;
    for (auto it = byUrl.begin(); it != byUrl.end(); ++it) {
        std::optional<Book> book = bookOf(it.value());
        // The message names the book by at most 200 characters of its key, as a key in a damaged
        // file can be of any length.
        if (it.key().isEmpty() || it.key().size() > MaxText || !book)
            return cannotRead(QStringLiteral("the record of %1 is not as Tarnivel writes it.")
                                  .arg(it.key().left(200)));
        loaded.insert(it.key(), *book);
    }
    m_books = std::move(loaded);
    return {};
}

// Builds the whole document from the map and replaces the file in one go. The ledger itself does
// not change, so after a failure the caller still has the records and can save again.
Result<void> BookLedger::save(const QString& path) const
{
    QJsonObject books;
    for (auto book = m_books.cbegin(); book != m_books.cend(); ++book) {
        QJsonObject cards;
        for (auto card = book->cards.cbegin(); card != book->cards.cend(); ++card)
            cards.insert(card.key(), cardJson(card.value()));
        books.insert(book.key(),
                     QJsonObject{{QStringLiteral("syncToken"), bytesText(book->syncToken)},
                                 {QStringLiteral("cards"), cards}});
    }
    const QJsonObject top{{QStringLiteral("layout"), Layout}, {QStringLiteral("books"), books}};
    QString error;
    if (!AtomicFile::write(path, QJsonDocument(top).toJson(QJsonDocument::Indented), &error))
        return Failure{QStringLiteral("Unable to save %1:\n%2").arg(path, error)};
    return {};
}

// Replaces the whole record of the book, cards included: a caller that changes one card must pass
// the others along too.
void BookLedger::setBook(const QString& url, const Book& book)
{
    m_books.insert(url, book);
}

// An unknown URL is no error and changes nothing.
void BookLedger::forget(const QString& url)
{
    m_books.remove(url);
}
