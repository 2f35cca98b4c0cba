#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// How the section [AddressBooks] of the settings file holds the address
// books: Book1=<URL>, Book1User=<user name>, Book1Name=<display name>,
// Book2=..., numbered from 1, and SyncAtStart=-1|0, SyncEveryMinutes=N.
// Never a password. The file is outside input: a hand edit may spell a key in
// any letter case and with leading zeros (book01user), leave numbers out,
// repeat a URL, or put anything in a value.
namespace BookKeys {

inline constexpr char Section[] = "AddressBooks";
inline constexpr char SyncAtStartKey[] = "SyncAtStart";
inline constexpr char SyncEveryMinutesKey[] = "SyncEveryMinutes";

// A longer URL is no book's (a URL cut short would be another's); a longer
// name is cut.
inline constexpr int UrlLength = 2048;
inline constexpr int NameLength = 256;
inline constexpr int SyncMaxMinutes = 1440;
// Numbers have at most nine digits, so that every one fits an int.
inline constexpr int MaxNumber = 999'999'999;

enum class Field
{
    Url,
    User,
    Name,
};

struct Key
{
    int number = 0;
    Field field = Field::Url;
};

// The book's number and field a key names; none for any other key.
std::optional<Key> parse(QByteArrayView name);

// The key the program writes for a book's field.
QByteArray name(int number, Field field);
// The key of a book's field as the section spells it on the line that counts
// (book01user); as the program writes it where the section has none.
QByteArray spelledName(const QByteArray& contents, int number, Field field);

// Whether url may stand for an address book: http or https with a host, at
// most UrlLength characters, no blank, control or invisible character, and
// no password in it (which would land in the settings file).
bool isUrl(const QString& url);
// Whether two book URLs name the same book (the letter case of the scheme
// and the host aside).
bool sameUrl(const QString& a, const QString& b);
// A user or display name as kept: on one line, at most NameLength characters.
QString cleanName(const QString& name);

// A book as the file holds it, with its number.
struct FileBook
{
    int number = 0;
    QString url;
    QString user;
    QString name;
};

// The books of the section, in the order of their numbers. As for every key,
// the first line of a key counts; a number without a URL fit for a book, and
// a URL a lower number has already, stand for no book.
QList<FileBook> read(const QByteArray& contents);

// The highest number any book's key of the section uses, whether or not it
// stands for a book; 0 when none does.
int highestNumber(const QByteArray& contents);

bool syncAtStart(const QByteArray& contents);
// In minutes, 0 (off) to SyncMaxMinutes; a value that begins with no number
// is 0, as for every number of the file.
int syncEveryMinutes(const QByteArray& contents);

} // namespace BookKeys
