#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// The hand-over of a number from another program (tarnivel-open, started by
// a tel: link) to the running Tarnivel, through a local socket of the user's
// own. One request a connection, one line each way:
//   "DIAL <number>\n"  ->  "TAKEN\n" or "REFUSED <reason>\n"
// The number holds only what the directory editor lets a number hold (digits,
// blank, - ( ) . * ,) and at least one digit. A contacts file to import is
// handed over by its absolute path:
//   "IMPORT <path>\n"  ->  "TAKEN\n" or "REFUSED <reason>\n"
// and is taken only once the program has read it and its import window will
// show its entries; a refusal says why as the window would have:
//   "REFUSED not-imported <what the window would have said>\n"
namespace HandOver {

// The longest request and the longest reply, each with its line end.
inline constexpr qsizetype MaxLineLength = 256;

inline constexpr char Taken[] = "TAKEN";
inline constexpr char Busy[] = "busy";
inline constexpr char Malformed[] = "malformed";
inline constexpr char TooLong[] = "too-long";
inline constexpr char TooMany[] = "too-many";
inline constexpr char TimedOut[] = "timeout";
inline constexpr char NotAFile[] = "not-a-file";
inline constexpr char NotYours[] = "not-yours";
inline constexpr char NotImported[] = "not-imported";

// The longest import request, its line end included: a path of the system's
// longest and the word.
inline constexpr qsizetype MaxImportLineLength = 4096 + 8;
// The longest reply, its line end included: a refusal of a file with its message.
inline constexpr qsizetype MaxReplyLength = MaxImportLineLength;

// The line that asks to dial number, its line end included.
QByteArray request(const QString& number);
// The number of a request line (without its line end); a null text when the
// line is no request or the number is no number.
QString numberOfRequest(QByteArrayView line);
// "TAKEN\n", or "REFUSED <reason>\n", or "REFUSED <reason> <message>\n": the
// message in UTF-8 on one line, cut to fit MaxReplyLength.
QByteArray reply(const char* refusal = nullptr, const QString& message = {});

// Whether text is a number a request may carry: what a number to dial may
// hold, after a "+" where it is in international form.
bool isDialableNumber(const QString& text);

// The line that asks to import the file at path (absolute), its line end included.
QByteArray importRequest(const QString& path);
// The path of an import request line (without its line end); a null text when
// the line is no such request.
QString pathOfImportRequest(QByteArrayView line);

} // namespace HandOver

// What takes a handed-over number: the running program.
class HandOverTarget
{
public:
    virtual ~HandOverTarget() = default;
    enum class Answer
    {
        Taken,
        Busy,
    };
    // Returns at once; what the program then does with the number happens
    // after the reply has gone out.
    virtual Answer handOver(const QString& number) = 0;
};

// What takes a handed-over contacts file: the running program's import.
class HandOverFileTarget
{
public:
    virtual ~HandOverFileTarget() = default;
    struct Answer
    {
        const char* refusal = nullptr; // none when taken; else Busy, NotAFile, ...
        QString message;               // why, in words, for the one who asked
    };
    // Reads the file (bounded: its size is limited and reading it linear)
    // before it answers, so that the answer says what really happens; the
    // window opens after the reply has gone out.
    virtual Answer handOverFile(const QString& path) = 0;
};

namespace HandOver {

// $XDG_RUNTIME_DIR/tarnivel/handover; empty when the user has no runtime folder.
QString defaultSocketPath();

// Whether folder may hold the socket: a folder (not a link) of owner's, closed
// to everybody else, inside a folder that nobody else may rename it in. *why
// says what is wrong.
bool folderIsPrivate(const QString& folder, uid_t owner, QString* why);

enum class SocketFile
{
    Missing,
    Owners,  // a socket of owner's: live, or left behind by a crash
    Foreign, // anything else: never used, never removed
};
SocketFile socketFileAt(const QString& path, uid_t owner, QString* why);

} // namespace HandOver
