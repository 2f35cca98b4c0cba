/*
 * Reads numbered Book keys, and two sync settings, from one section of a profile's raw bytes. The
 * lookups and the list reader walk the section's entries and pass each key through the same
 * parser, so they agree on which keys count and which number they carry. The list reader first
 * gathers the fields of each number, then keeps the entries whose URL passes the checks here. No
 * state is kept between calls, and the contents are only read.
 */
#include "BookKeys.h"

#include "settings/KeptText.h"
#include "settings/ProfileFile.h"

#include <QUrl>

#include <algorithm>
#include <map>

namespace BookKeys {

std::optional<Key> parse(QByteArrayView name)
{
    static constexpr QByteArrayView prefix("Book");
    if (name.size() <= prefix.size() ||
        name.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    qsizetype end = prefix.size();
    qint64 number = 0;
    // Leading zeros are accepted, so "Book7" and "book07" both give number 7.
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
        number = number * 10 + (name[end] - '0');
        // Tested after each digit, so a long run of digits is refused before the sum can overflow.
        if (number > MaxNumber)
            return std::nullopt;
        ++end;
    }
    // Refuses "BookUser", which has no digits, and "Book0".
    if (end == prefix.size() || number < 1)
        return std::nullopt;
    const QByteArrayView rest = name.sliced(end);
    Key key{int(number), Field::Url};
    if (rest.isEmpty())
        return key;
    if (rest.compare("User", Qt::CaseInsensitive) == 0)
        key.field = Field::User;
    else if (rest.compare("Name", Qt::CaseInsensitive) == 0)
        key.field = Field::Name;
    else
        return std::nullopt;
    return key;
}

// Builds the plain spelling, such as "Book3User" for 3 and User; the number is not checked against
// the range that parse accepts.
QByteArray name(int number, Field field)
{
    QByteArray key = "Book" + QByteArray::number(number);
    switch (field) {
    case Field::Url:
        break;
    case Field::User:
        key += "User";
        break;
    case Field::Name:
        key += "Name";
        break;
    }
    return key;
}

QByteArray spelledName(const QByteArray& contents, int number, Field field)
{
    // The first match wins, as in read, and keeps the file's own spelling: for 7 and User, an
    // existing "book07user" is returned instead of "Book7User".
    for (const auto& [key, value] : ProfileFile::entries(contents, Section)) {
        const std::optional<Key> book = parse(key);
        if (book && book->number == number && book->field == field)
            return key;
    }
    return name(number, field);
}

bool isUrl(const QString& url)
{
    if (url.isEmpty() || url.size() > UrlLength)
        return false;
    // Blanks and invisible characters: a URL that shows as another.
    for (const QChar c : url) {
        if (c.isSpace() || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format)
            return false;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    // QUrl lowercases the scheme, so capitals in it pass. A user name inside the URL is accepted,
    // a password is not.
    return parsed.isValid() &&
           (parsed.scheme() == QLatin1String("http") ||
            parsed.scheme() == QLatin1String("https")) &&
           !parsed.host().isEmpty() && parsed.password().isEmpty();
}

bool sameUrl(const QString& a, const QString& b)
{
    return QUrl(a, QUrl::StrictMode) == QUrl(b, QUrl::StrictMode);
}

QString cleanName(const QString& name)
{
    return KeptText::oneLine(name, NameLength);
}

QList<FileBook> read(const QByteArray& contents)
{
    struct Found
    {
        std::optional<QByteArray> url, user, name;
    };
    // Ordered by number, so the result follows the numbers, not the file, and of two equal URLs
    // the lower number stays.
    std::map<int, Found> byNumber;
    for (const auto& [key, value] : ProfileFile::entries(contents, Section)) {
        const std::optional<Key> book = parse(key);
        if (!book)
            continue;
        Found& found = byNumber[book->number];
        std::optional<QByteArray>& field = book->field == Field::Url    ? found.url
                                           : book->field == Field::User ? found.user
                                                                        : found.name;
        // Of repeated keys the first counts, even when its value is empty.
        if (!field)
            field = value;
    }
    QList<FileBook> books;
    for (const auto& [number, found] : byNumber) {
        // A value far too long for a URL is not even decoded.
        if (!found.url || found.url->size() > qsizetype(UrlLength) * 4)
            continue;
        const QString url = QString::fromUtf8(*found.url);
        if (!isUrl(url) || std::any_of(books.cbegin(), books.cend(), [&url](const FileBook& book) {
                return sameUrl(book.url, url);
            }))
            continue;
        // Four bytes at most for each character kept.
        auto text = [](const std::optional<QByteArray>& value) {
            return value ? cleanName(QString::fromUtf8(value->left(qsizetype(NameLength) * 4)))
                         : QString();
        };
        books.append({number, url, text(found.user), text(found.name)});
    }
    return books;
}

int highestNumber(const QByteArray& contents)
{
    // Counts User and Name keys without a URL too, which read leaves out; 0 means no book key at
    // all.
    int highest = 0;
    for (const auto& [key, value] : ProfileFile::entries(contents, Section)) {
        if (const std::optional<Key> book = parse(key))
            highest = std::max(highest, book->number);
    }
    return highest;
}

bool syncAtStart(const QByteArray& contents)
{
    return ProfileFile::readInt(contents, Section, SyncAtStartKey, 0) != 0;
}

int syncEveryMinutes(const QByteArray& contents)
{
    // A missing key gives 0, and a negative value such as -5 is raised to 0.
    return std::clamp(ProfileFile::readInt(contents, Section, SyncEveryMinutesKey, 0), 0,
                      SyncMaxMinutes);
}

} // namespace BookKeys
