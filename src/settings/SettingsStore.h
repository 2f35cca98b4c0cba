#pragma once

#include "platform/Result.h"
#include "settings/Settings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The one owner of the settings file TARNIVEL.INI: it reads the file, writes
// each change to it at once (one key at a time, the file replaced atomically,
// every line it does not own kept as it is), and holds the values in memory.
// Flags are bools here; the file keeps its -1 and 0.
class SettingsStore final : public QObject
{
    Q_OBJECT

public:
    explicit SettingsStore(QString iniPath, QObject* parent = nullptr);

    const QString& path() const { return m_path; }

    // Reads every key from the file, as at start-up; a missing or unreadable
    // file gives the defaults.
    void load();

    // The values in memory. Changing them here changes them for this run
    // only; the setters below also write the file.
    Settings& values() { return m_values; }
    const Settings& values() const { return m_values; }

    bool speakerphone() const { return m_values.Speakerphone != 0; }
    bool boldFont() const { return m_values.BoldFont != 0; }

    // Each writes its key at once. A failed write is not reported: the value
    // stays in effect in memory, and the old file stays whole.
    void setCommPort(int port);
    void setSpeakerphone(bool on);
    void setDialWaitSecs(int seconds);
    void setForecolor(qint32 colour);
    void setBackcolor(qint32 colour);
    void setBoldFont(bool on);
    void setMinimizeOnUse(bool on);
    void setAlwaysOnTop(bool on);
    void setActiveCaption(bool on);
    // The device chosen for a port, in [Ports]; an empty device puts the
    // standard one back. Fails when the file could not be written.
    Result<void> setPortDevice(int port, const QString& device);
    // The name of the phone with a Bluetooth address, in [Phones]; a name
    // that is empty once cleaned is not kept. Fails when it could not be
    // written, or was not kept.
    Result<void> setPhoneName(const QString& address, const QString& name);
    // HomeRegion and OutsideLine of [Tarnivel], as written; fails when the
    // file could not be written or the value holds a line end.
    Result<void> setHomeRegion(const QByteArray& code);
    Result<void> setOutsideLine(const QByteArray& prefix);

    // The address books, in [AddressBooks]. A book whose URL is there
    // already is changed in place, under its number; a new one takes the
    // number after the highest the section uses. Its user and display names
    // are kept cleaned (see BookKeys). Fails when the URL is no book's
    // (http or https, no password in it), or the file could not be written.
    Result<void> addBook(const BookSetting& book);
    // Removes every key of the book (of each number a hand edit gave its
    // URL), and renumbers no other: the numbers may have holes. A URL that
    // is no book's is no failure.
    Result<void> removeBook(const QString& url);
    // SyncAtStart and SyncEveryMinutes, everyMinutes clamped to 0 (off) to
    // 1440.
    Result<void> setBookSync(bool atStart, int everyMinutes);

    // The keys that are read at each use, so that a hand edit of the file
    // takes effect without a restart: read from the file each time this is
    // asked.
    struct ReadAtEachUse
    {
        QString homeRegion; // as written, possibly empty
        QString outsideLine;
        bool callLog = true; // CallLog=: the recent calls are kept
    };
    ReadAtEachUse readAtEachUse() const;

    // Whether a CallLog= value keeps the log on.
    static bool callLogValueOn(const QByteArray& value);

Q_SIGNALS:
    // A key of the file changed through the store: its name ("CommPort",
    // "COM3" for a port, a phone's address for its name, "Book2" and
    // "Book2User" for a book's), once for each key written or removed.
    void changed(const QByteArray& key);

private:
    void writeNumber(const char* key, qint32 value);
    Result<void> writeText(const char* section, const QByteArray& key, const QByteArray& value);
    // Writes edit's change of [AddressBooks] in one replacement of the
    // file; edit names the keys it changed, which are then signalled.
    Result<void>
    editBooks(const std::function<QByteArray(const QByteArray&, QList<QByteArray>& keys)>& edit);

    QString m_path;
    Settings m_values;
};
