#pragma once

#include "platform/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class SettingsStore;

// One dial that reached the line, as the call log keeps it.
struct CallRecord
{
    enum class Source
    {
        Directory,  // an entry of the list
        ManualDial, // typed into the Manual Dial box
        Link,       // handed over by a link or another program
        Redial,     // from Recent Calls
    };
    enum class Outcome
    {
        Dialed,    // the line accepted the call (the modem's OK)
        Aborted,   // the user ended the wait
        NotOpened, // the port or phone could not be opened
        Failed,    // the line refused the call; detail says why
        Ended,     // the program ended during the call
    };

    QDateTime time; // local time, with its offset from UTC
    Source source = Source::Directory;
    QString name;   // the entry's name; empty for a number dialed by hand
    QString number; // as it was sent to the line
    QString line;   // the port and its device: "COM1 /dev/ttyUSB0"
    Outcome outcome = Outcome::Dialed;
    // The line's own final word ("NO DIALTONE", "BUSY"), or why the call
    // failed or the line could not be opened; may be empty.
    QString detail;

    bool operator==(const CallRecord&) const = default;

    // The words the file holds for source and outcome.
    static QString sourceWord(Source source);
    static QString outcomeWord(Outcome outcome);
};

// The log of recent calls: a text file beside the settings file, one call a
// line, its fields separated by tabs (tab-separated values, UTF-8, a header
// line first):
//
//   time  source  name  number  line  outcome  detail
//
// time is ISO 8601 with the offset ("2026-12-17T16:30:05+01:00", or "Z" where
// local time is UTC); source is
// directory, manual, link or redial; outcome is dialed, aborted, not-opened,
// failed or ended. A field never holds a tab or a line end (each becomes a
// blank) and is cut to a bounded length, so a line is at most MaxLineBytes.
//
// Each call is appended with one write at the end of the file: a crash loses
// at most the call being written, and a torn last line is skipped when the
// log is read. Past MaxCalls the oldest calls are dropped, the file being
// replaced whole (written beside, then renamed over the log's own name, never
// a link's target, and only while the file there is still the one read).
// Nothing is written while the key CallLog of [Tarnivel] in the settings file
// is 0, off, no, false or disabled; it is read afresh for each call, so a
// change holds at once. Only an ordinary file of the user's own is read or
// written; a link, a folder or another user's file in its place is left
// alone, and problem() says so.
class CallLog
{
public:
    static constexpr int MaxCalls = 1000;
    static constexpr int MaxLineBytes = 1024;
    static constexpr char FileName[] = "recent-calls.tsv";

    // folder holds the log; settings is the store of the settings file,
    // whose CallLog key is read at each use.
    CallLog(const QString& folder, const SettingsStore& settings);
    // The same with a store of its own for the settings file at iniPath.
    CallLog(const QString& folder, const QString& iniPath);

    QString path() const { return m_path; }
    // Whether calls are recorded: the CallLog key is missing or not a word
    // for off.
    bool enabled() const;
    // Why calls cannot be recorded, for the user: what stands in the log's
    // place instead of an ordinary file of theirs. Empty when nothing does.
    QString problem() const;

    // Records one call at the end of the log. Fails, saying why, when the
    // log is off or could not be written.
    Result<void> append(const CallRecord& call) const;
    // The calls, newest first, at most MaxCalls; lines that cannot be read
    // are skipped. Reads at most the last MaxCalls * MaxLineBytes bytes.
    QList<CallRecord> read() const;
    // Removes the newest call equal to call. Fails when none is, or the
    // file could not be written: "Unable to change <path>."
    Result<void> remove(const CallRecord& call) const;
    // Empties the log (the header line stays). Fails when it could not be
    // written: "Unable to change <path>."
    Result<void> clear() const;
    // "Unable to change <path>.": how a change of the log that failed is told.
    Failure unableToChange() const;

private:
    QString m_path;
    std::shared_ptr<const SettingsStore> m_ownSettings;
    const SettingsStore* m_settings = nullptr;
};
