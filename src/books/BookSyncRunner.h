#pragma once

#include "books/BookLedger.h"
#include "books/BookServer.h"
#include "books/BookSync.h"
#include "platform/SecretStore.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

class DialingRulesEngine;
class DirectoryStore;
class SettingsStore;

// The user's address books kept in step with the directory: each book's
// password from the secret service, its changes from the server, the plan of
// what they change in the directory, the user's look at it where one is
// due, and the directory written. Everything waits on the network in the
// background, so nothing blocks the window; and a dial always wins: while one
// runs, nothing is asked and nothing is written, and what is ready waits for
// its end.
class BookSyncRunner final : public QObject
{
    Q_OBJECT

public:
    // Who asked: the user (Sync Now, a book just added), who is asked for
    // what is missing and shown what a sync would do where that is due; or
    // the schedule, which asks nobody and leaves for the user what needs a look.
    enum class Trigger
    {
        User,
        Schedule,
    };

    enum class Status
    {
        Idle,
        Syncing,
        Synced,
        WaitsForReview, // a scheduled sync would change more than it may on its own
        NeedsPassword,  // none kept, and nobody to ask
        Failed,
    };

    struct BookState
    {
        BookSetting book;
        Status status = Status::Idle;
        QString note; // what the last sync did or why it failed, plain text
        QDateTime at; // when that was
    };

    // How often the queue looks again whether a dial has ended.
    static constexpr int DialRecheckMs = 500;
    // The schedule's first sync, after the start: the window is up by then.
    static constexpr int StartDelayMs = 2000;

    // ledgerPath: what the books brought, beside the directory file.
    BookSyncRunner(SettingsStore& settings, DirectoryStore& directory, SecretStore& secrets,
                   BookServer& server, const DialingRulesEngine& engine, QString ledgerPath,
                   QObject* parent = nullptr);
    ~BookSyncRunner() override;

    // Whether a dial runs now; none when not set.
    void setDialProbe(std::function<bool()> dialing) { m_dialing = std::move(dialing); }

    // The books of the settings file, with what their last sync did.
    QList<BookState> states() const;
    bool syncing() const { return !m_jobs.isEmpty(); }

    // Keeps the books chosen on an account (the settings file holds the
    // address and the user name; the password goes to the secret service,
    // or, where none runs, is kept in memory until the program ends), then
    // syncs each, for the user.
    void addBooks(const QString& user, const QString& password,
                  const QList<AddressBookInfo>& books);
    void sync(const QString& url, Trigger trigger);
    void syncAll(Trigger trigger);
    // Takes out of the directory what the book brought and is still as it
    // brought it, and forgets the book and its password. Returns how many
    // entries were taken out.
    Result<int> removeBook(const QString& url);

    // The schedule of the settings file: a sync at the start, every so
    // many minutes; followed when the settings change.
    void startSchedule();
    // The schedule the window offers: at the start and every hour, or none.
    // A hand-edited number of minutes counts as on.
    static constexpr int ScheduleMinutes = 60;
    bool scheduled() const;
    Result<void> setScheduled(bool on);

    // The answers to passwordWanted and reviewWanted. An empty password, or
    // approved false, gives the sync up and leaves the directory as it is.
    void givePassword(const QString& url, const QString& password);
    void answerReview(const QString& url, bool approved);

    // The name the secret service keeps a book's password under.
    static QString secretKey(const QString& url, const QString& user);

Q_SIGNALS:
    void statesChanged();
    // A sync the user asked for needs the password: none kept, or the
    // server refused the one kept (why says which).
    void passwordWanted(const QString& url, const QString& why);
    // A sync the user asked for would change this: shown to the user first.
    void reviewWanted(const QString& url, const SyncPlan& plan);
    // Something the user should read once (the secret service missing).
    void notice(const QString& text);

private:
    struct Job
    {
        QString url;
        Trigger trigger = Trigger::Schedule;
        QString password;
        bool waitsForPassword = false;
        bool passwordDue = false; // to ask once no dial runs
        QString passwordWhy;
        bool waitsForReview = false; // asked; the answer outstanding
        bool reviewDue = false;      // to ask once no dial runs
        bool approved = false;       // to apply once no dial runs
        bool firstSync = false;
        std::optional<SyncPlan> plan;
    };

    BookLedger& ledger();
    std::optional<BookSetting> bookOf(const QString& url) const;
    void readPassword(const QString& url);
    void askPassword(Job& job, const QString& why);
    void fetch(const QString& url);
    void fetched(const QString& url, DavResult<BookChanges> result);
    // The steps that wait for no dial: the review and the writing.
    void goOn();
    void apply(Job& job);
    void finish(const QString& url, Status status, const QString& note);
    void setState(const QString& url, Status status, const QString& note);
    void followSchedule();

    SettingsStore& m_settings;
    DirectoryStore& m_directory;
    SecretStore& m_secrets;
    BookServer& m_server;
    const DialingRulesEngine& m_engine;
    const QString m_ledgerPath;
    BookLedger m_ledger;
    bool m_ledgerRead = false;
    std::function<bool()> m_dialing;
    QHash<QString, Job> m_jobs;
    QHash<QString, BookState> m_states;
    // Passwords the secret service could not keep, for this run only.
    QHash<QString, QString> m_memoryPasswords;
    QTimer m_dialRecheck;
    QTimer m_every;
    bool m_scheduleStarted = false;
};
