/*
 * Syncs each address book of the settings into the directory as one job per URL: the password is
 * read, the server asked for changes, a plan made from the answer, and the plan applied. Jobs live
 * in m_jobs until finish(), fetch() or removeBook() takes them out, and what the user sees of each
 * book stays in m_states. Steps that ask the user or write the directory only raise a flag on the
 * job; goOn() carries them out once no dial runs. A scheduled sync asks nothing: it ends with a
 * status that tells the user to choose Sync Now.
 */
#include "BookSyncRunner.h"

#include "dialing/DialingRules.h"
#include "directory/DirectoryStore.h"
#include "platform/Logging.h"
#include "settings/SettingsStore.h"

#include <QDebug>

namespace {

QString failedNote(const QString& message)
{
    return QStringLiteral("Failed: %1").arg(message);
}

} // namespace

BookSyncRunner::BookSyncRunner(SettingsStore& settings, DirectoryStore& directory,
                               SecretStore& secrets, BookServer& server,
                               const DialingRulesEngine& engine, QString ledgerPath,
                               QObject* parent)
    : QObject(parent), m_settings(settings), m_directory(directory), m_secrets(secrets),
      m_server(server), m_engine(engine), m_ledgerPath(std::move(ledgerPath))
{
    m_dialRecheck.setInterval(DialRecheckMs);
    connect(&m_dialRecheck, &QTimer::timeout, this, &BookSyncRunner::goOn);
    connect(&m_every, &QTimer::timeout, this, [this] { syncAll(Trigger::Schedule); });
    connect(&m_settings, &SettingsStore::changed, this, [this](const QByteArray& key) {
        if (key.startsWith("Book") || key.startsWith("Sync"))
            Q_EMIT statesChanged();
        // Before startSchedule() has run, a changed setting must not start the timer. Afterwards a
        // new interval applies at once, without a restart of the program.
        if (m_scheduleStarted && key.startsWith("Sync"))
            followSchedule();
    });
}

BookSyncRunner::~BookSyncRunner()
{
    // The callbacks handed to the server capture this runner, so no request may outlive it.
    m_server.cancelAll();
}

BookLedger& BookSyncRunner::ledger()
{
    // Read at the first sync, not at the start. A ledger that cannot be read
    // tells no entry as a book's: each book's next sync is a first one,
    // shown to the user, and takes nobody's entry.
    if (!m_ledgerRead) {
        // Set before the load, so that a ledger that fails to load is tried and logged once, not
        // at each call.
        m_ledgerRead = true;
        if (Result<void> read = m_ledger.load(m_ledgerPath); !read)
            qWarning().noquote() << "tarnivel:" << read.error().message;
    }
    return m_ledger;
}

// The key a password is kept under. Writing, reading and removing must all build it here: another
// format would no longer find the passwords already kept. Both values go in with one arg() call,
// so a %1 or %2 inside a user name is left as it is.
QString BookSyncRunner::secretKey(const QString& url, const QString& user)
{
    return QStringLiteral("carddav %1 %2").arg(user, url);
}

// Gives a copy, so the caller still has the user name after the book has left the settings;
// removeBook() relies on that.
std::optional<BookSetting> BookSyncRunner::bookOf(const QString& url) const
{
    for (const BookSetting& book : m_settings.values().Books) {
        if (book.url == url)
            return book;
    }
    return std::nullopt;
}

// The settings decide which books are listed and in what order. A book with no state yet gets a
// default one, and a state whose book has left the settings is not shown.
QList<BookSyncRunner::BookState> BookSyncRunner::states() const
{
    QList<BookState> states;
    for (const BookSetting& book : m_settings.values().Books) {
        BookState state = m_states.value(book.url);
        state.book = book;
        if (m_jobs.contains(book.url) && state.status != Status::WaitsForReview)
            state.status = Status::Syncing;
        states.append(state);
    }
    return states;
}

void BookSyncRunner::addBooks(const QString& user, const QString& password,
                              const QList<AddressBookInfo>& books)
{
    for (const AddressBookInfo& info : books) {
        const QString url = info.url.toString();
        const BookSetting book{url, user, info.displayName};
        // A book the settings refuse is skipped with a notice, and the others are still added.
        if (Result<void> kept = m_settings.addBook(book); !kept) {
            Q_EMIT notice(kept.error().message);
            continue;
        }
        // In memory at once: the sync below must not wait for the keyring,
        // nor ask again for what the user just typed.
        m_memoryPasswords.insert(url, password);
        m_secrets.write(secretKey(url, user), password, this,
                        [this, url](const Result<void, SecretFailure>& written) {
                            if (written) {
                                // From here on the password is read from the keyring. If the write
                                // failed, the copy in memory stays and serves the later syncs of
                                // this run.
                                m_memoryPasswords.remove(url);
                                return;
                            }
                            Q_EMIT notice(written.error().message);
                        });
        sync(url, Trigger::User);
    }
    Q_EMIT statesChanged();
}

void BookSyncRunner::syncAll(Trigger trigger)
{
    for (const BookSetting& book : m_settings.values().Books)
        sync(book.url, trigger);
}

void BookSyncRunner::sync(const QString& url, Trigger trigger)
{
    if (!bookOf(url))
        return;
    if (auto running = m_jobs.find(url); running != m_jobs.end()) {
        // The user asking during a scheduled sync gets its questions.
        if (trigger == Trigger::User)
            running->trigger = Trigger::User;
        if (running->trigger == Trigger::User && running->plan && !running->waitsForReview &&
            !running->approved) {
            running->reviewDue = true;
            goOn();
        }
        return;
    }
    Job job;
    job.url = url;
    job.trigger = trigger;
    m_jobs.insert(url, job);
    setState(url, Status::Syncing, QStringLiteral("Syncing..."));
    readPassword(url);
}

void BookSyncRunner::readPassword(const QString& url)
{
    if (const auto kept = m_memoryPasswords.constFind(url); kept != m_memoryPasswords.cend()) {
        m_jobs[url].password = *kept;
        fetch(url);
        return;
    }
    const std::optional<BookSetting> book = bookOf(url);
    m_secrets.read(secretKey(url, book ? book->user : QString()), this,
                   [this, url](Result<QString, SecretFailure> read) {
                       // The job is looked up anew by URL, as removeBook() may have dropped it
                       // while the keyring was asked. The other callbacks do the same.
                       const auto job = m_jobs.find(url);
                       if (job == m_jobs.end())
                           return;
                       // An empty password counts as none kept, so the user is asked rather than
                       // the server tried with it.
                       if (read && !read.value().isEmpty()) {
                           job->password = read.value();
                           fetch(url);
                           return;
                       }
                       const QString why =
                           read ? QStringLiteral("No password is kept for this address book.")
                                : read.error().message;
                       askPassword(*job, why);
                   });
}

void BookSyncRunner::askPassword(Job& job, const QString& why)
{
    if (job.trigger != Trigger::User) {
        finish(job.url, Status::NeedsPassword,
               QStringLiteral("Needs the password: choose Sync Now to give it. %1").arg(why));
        return;
    }
    // Asked once no dial runs: a box that came up during one would hold it.
    job.passwordDue = true;
    job.passwordWhy = why;
    goOn();
}

// Ignored unless goOn() has asked for this book's password, so a late or second answer does
// nothing. An empty password means the user gave none and ends the sync.
void BookSyncRunner::givePassword(const QString& url, const QString& password)
{
    const auto job = m_jobs.find(url);
    if (job == m_jobs.end() || !job->waitsForPassword)
        return;
    job->waitsForPassword = false;
    if (password.isEmpty()) {
        finish(url, Status::NeedsPassword, QStringLiteral("Not synced: no password was given."));
        return;
    }
    job->password = password;
    // Held until the keyring has it. If the server refuses this password, fetched() drops it from
    // here and asks again.
    m_memoryPasswords.insert(url, password);
    if (const std::optional<BookSetting> book = bookOf(url)) {
        m_secrets.write(secretKey(url, book->user), password, this,
                        [this, url](const Result<void, SecretFailure>& written) {
                            if (written)
                                m_memoryPasswords.remove(url);
                        });
    }
    fetch(url);
}

void BookSyncRunner::fetch(const QString& url)
{
    const std::optional<BookSetting> book = bookOf(url);
    if (!book) {
        // No state is set, since states() lists only books of the settings.
        m_jobs.remove(url);
        return;
    }
    const BookLedger::Book before = ledger().book(url);
    // Must be known before the plan is applied, because applying it puts the book in the ledger. A
    // first sync is reviewed even if it removes nothing.
    m_jobs[url].firstSync = !ledger().contains(url);
    QHash<QString, QByteArray> etags;
    for (auto card = before.cards.cbegin(); card != before.cards.cend(); ++card)
        etags.insert(card.key(), card->etag);
    m_server.sync(QUrl(url), book->user, m_jobs[url].password, before.syncToken, etags, this,
                  [this, url](DavResult<BookChanges> result) { fetched(url, std::move(result)); });
}

void BookSyncRunner::fetched(const QString& url, DavResult<BookChanges> result)
{
    const auto job = m_jobs.find(url);
    if (job == m_jobs.end())
        return;
    if (!result) {
        if (result.error().kind == DavFailure::Kind::Unauthorized ||
            result.error().kind == DavFailure::Kind::AppPasswordNeeded) {
            m_memoryPasswords.remove(url);
            askPassword(*job, result.error().message);
            return;
        }
        finish(url, Status::Failed, failedNote(result.error().message));
        return;
    }
    // Made against the directory as it is now, but perhaps applied much later, after a dial or a
    // review. BookSync::apply() therefore checks each line again.
    job->plan =
        BookSync::plan(m_directory.list().lines(), ledger().book(url), result.value(), m_engine,
                       DialingRules::fromStore(m_settings), BookSync::roomLeft(m_directory));
    if (BookSync::needsReview(*job->plan, job->firstSync)) {
        if (job->trigger != Trigger::User) {
            // The plan is dropped with the job. The ledger still has the old token, so Sync Now
            // asks the server from the same point and makes a new plan.
            finish(url, Status::WaitsForReview,
                   QStringLiteral("Waits for you: %1. Choose Sync Now to see the changes.")
                       .arg(BookSync::summary(BookSync::countOf(*job->plan))));
            return;
        }
        job->reviewDue = true;
    } else {
        job->approved = true;
    }
    goOn();
}

// Moves each job that has a step due on by one step. While a dial runs nothing is done, and the
// timer calls here again until it is over. Without a dialing check set, no dial is assumed.
void BookSyncRunner::goOn()
{
    if (m_dialing && m_dialing()) {
        m_dialRecheck.start();
        return;
    }
    m_dialRecheck.stop();
    // A copy of the keys, since applying a plan removes its job, and a receiver of the signals
    // below may answer at once and end one too. Hence also the new lookup for each URL.
    const QStringList urls = m_jobs.keys();
    for (const QString& url : urls) {
        const auto job = m_jobs.find(url);
        if (job == m_jobs.end())
            continue;
        if (job->passwordDue) {
            // Both flags change before the signal: a receiver may call givePassword() from inside
            // it, which needs waitsForPassword, and a nested goOn() must not ask twice. The review
            // below keeps the same order.
            job->passwordDue = false;
            job->waitsForPassword = true;
            Q_EMIT passwordWanted(url, job->passwordWhy);
        } else if (job->reviewDue) {
            job->reviewDue = false;
            job->waitsForReview = true;
            Q_EMIT reviewWanted(url, *job->plan);
        } else if (job->approved) {
            apply(*job);
        }
    }
}

void BookSyncRunner::answerReview(const QString& url, bool approved)
{
    const auto job = m_jobs.find(url);
    if (job == m_jobs.end() || !job->waitsForReview)
        return;
    job->waitsForReview = false;
    if (!approved) {
        // The ledger is not touched, so the next sync finds the same changes and offers them
        // again.
        finish(url, Status::Idle, QStringLiteral("Not synced: the changes were not applied."));
        return;
    }
    job->approved = true;
    goOn();
}

void BookSyncRunner::apply(Job& job)
{
    // Copied, because finish() removes the job and its URL with it.
    const QString url = job.url;
    const SyncPlan plan = *job.plan;
    const Result<SyncCount, SyncFailure> applied =
        BookSync::apply(m_directory, ledger(), url, plan, m_ledgerPath);
    if (!applied) {
        // The store has told of what it could not write; the rest the user
        // who asked for this sync reads once.
        const SyncFailure::Kind kind = applied.error().kind;
        // This leaves ChangedOnDisk and LedgerNotSaved to be told here. A scheduled sync shows its
        // failure in the book's note only.
        if (job.trigger == Trigger::User && kind != SyncFailure::Kind::NotWritable &&
            kind != SyncFailure::Kind::DirectoryNotSaved)
            Q_EMIT notice(applied.error().message);
        finish(url, Status::Failed, failedNote(applied.error().message));
        return;
    }
    finish(url, Status::Synced, BookSync::summary(applied.value()));
}

void BookSyncRunner::finish(const QString& url, Status status, const QString& note)
{
    // The job goes first: setState() emits statesChanged, and states() would still report Syncing
    // for a book that has a job.
    m_jobs.remove(url);
    setState(url, status, note);
}

void BookSyncRunner::setState(const QString& url, Status status, const QString& note)
{
    BookState& state = m_states[url];
    state.status = status;
    state.note = note;
    state.at = QDateTime::currentDateTime();
    qCDebug(lcBooks).noquote() << "book" << url << note;
    Q_EMIT statesChanged();
}

Result<int> BookSyncRunner::removeBook(const QString& url)
{
    const std::optional<BookSetting> book = bookOf(url);
    if (!book)
        return Failure{QStringLiteral("The address book is no longer in the settings.")};
    // Answers still under way for this book find no job and are ignored.
    m_jobs.remove(url);
    const Result<SyncCount, SyncFailure> removed =
        BookSync::removeBook(m_directory, ledger(), url, m_ledgerPath);
    if (!removed)
        return Failure{removed.error().message};
    // Only after the entries have left the directory, so that a failure there keeps the book in
    // the settings.
    if (Result<void> forgotten = m_settings.removeBook(url); !forgotten)
        return forgotten.error();
    m_memoryPasswords.remove(url);
    m_states.remove(url);
    m_secrets.remove(secretKey(url, book->user), this, [](const Result<void, SecretFailure>&) {
        // A password the service no longer holds, or a service gone, leaves
        // nothing to take away.
    });
    Q_EMIT statesChanged();
    return removed.value().removed;
}

void BookSyncRunner::startSchedule()
{
    m_scheduleStarted = true;
    // Runs once and does not depend on the interval. The repeating timer first fires a whole
    // interval after it is started.
    if (m_settings.values().BookSyncAtStart)
        QTimer::singleShot(StartDelayMs, this, [this] { syncAll(Trigger::Schedule); });
    followSchedule();
}

void BookSyncRunner::followSchedule()
{
    const int minutes = m_settings.values().BookSyncEveryMinutes;
    if (minutes <= 0) {
        m_every.stop();
        return;
    }
    const int interval = minutes * 60 * 1000;
    // Starting a running timer begins its wait anew, so it is left alone when the interval is the
    // same, such as 60 minutes, 3600000 ms, before and after.
    if (!m_every.isActive() || m_every.interval() != interval)
        m_every.start(interval);
}

bool BookSyncRunner::scheduled() const
{
    return m_settings.values().BookSyncAtStart || m_settings.values().BookSyncEveryMinutes > 0;
}

Result<void> BookSyncRunner::setScheduled(bool on)
{
    // Sets both ways of scheduling together, replacing any other interval. Off gives 0 minutes,
    // which followSchedule() takes as stop.
    return m_settings.setBookSync(on, on ? ScheduleMinutes : 0);
}
