#pragma once

#include <QString>

#include <unistd.h>

// The asking end of the hand-over, used by tarnivel-open: one request, and
// the running program's answer. It blocks, for a command that has nothing
// else to do meanwhile.
struct HandOverClient
{
    enum class Outcome
    {
        Taken,
        Refused,  // detail: the reason the program gave
        NoServer, // nothing listens: the program is not running, or not yet
        Unsafe,   // detail: what is wrong with the folder or the socket
        NoAnswer, // it listens but gave no answer in time
    };
    struct Result
    {
        Outcome outcome;
        QString detail;
        // What the program said besides its reason: why a file was not imported.
        QString message;
    };

    // Asks the program at path to dial number; waits up to timeoutMs for the answer.
    static Result send(const QString& path, const QString& number, int timeoutMs = 5000,
                       uid_t owner = ::getuid());
    // Asks it to import the contacts file at file, an absolute path. The
    // program reads the file before it answers: a 20 MB file takes a moment.
    static Result sendFile(const QString& path, const QString& file, int timeoutMs = 30000,
                           uid_t owner = ::getuid());
    // Sends one request line and reads the answer.
    static Result exchange(const QString& path, const QByteArray& request, int timeoutMs,
                           uid_t owner);
};
