#pragma once

#include "sync/DavClient.h"
#include "sync/SyncAccount.h"
#include "sync/SyncPlan.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QThread;

namespace tavio::sync {

// What one sync did.
struct SyncReport
{
    int addedHere = 0;
    int changedHere = 0;
    int removedHere = 0;
    int addedThere = 0;
    int changedThere = 0;
    int removedThere = 0;
    QStringList conflicts; // each one and how it was kept
    QStringList leftAlone; // each server item left alone, and why
    QStringList notSent; // events here no calendar can hold
    // Events here whose description would come back as no title, which is left alone.
    QStringList untitled;
    // Another writer changed the data file meanwhile; its changes were kept.
    bool mergedChangesFromElsewhere = false;
    // From the address book: its events added, followed and removed here; cards skipped.
    int contactsAdded = 0;
    int contactsChanged = 0;
    int contactsRemoved = 0;
    std::vector<ContactSkip> contactsSkipped;
};

// One sync of a data file with one calendar collection.
struct SyncJob
{
    QString dataFile;
    QUrl calendar; // the collection; its path ends in "/"
    DavAccount account;
    QString statePath; // SyncStatePath's, unless a test puts it elsewhere
    // An address book on the same account whose birthdays and anniversaries come here first;
    // its state beside the calendar's, in statePath + ".contacts". Empty for none.
    QUrl addressBook = {};
    // Held: events gone there all at once are removed here only once the user allows it.
    MassRemoval massRemoval = MassRemoval::Hold;
};

// The job for `account` and `dataFile`, with the password read now from the account's command
// or the Secret Service, which may take a while. Throws ESyncError.
SyncJob AccountJob(const SyncAccount &account, const QString &dataFile);
// The same with the password given.
SyncJob AccountJob(const SyncAccount &account, const QString &dataFile, const QString &password);

using SyncProgress = std::function<void(const QString &step)>;

// Runs one sync to its end, blocking in local event loops: for the terminal. Returns what it
// did; throws ESyncError for a failure of the network, TLS, authentication or the server
// (the data file then holds nothing not received whole, and the state what was confirmed),
// EMassRemovalError when it held back removals here (then nothing changed here or there), and
// what EventStore throws for the data file.
// `cancelled`, when set, ends it at the request under way with ESyncError.
SyncReport RunSync(
    const SyncJob &job, const SyncProgress &progress = {}, const CancelFlag &cancelled = {});

// The same sync without blocking, for a window: run on a thread of its own, its signals
// delivered on the thread that made this object. One sync at a time.
class CalendarSync : public QObject
{
    Q_OBJECT
public:
    explicit CalendarSync(QObject *parent = nullptr);
    // Cancels a sync under way and waits for its thread: at most a tenth of a second once a
    // request is under way, longer only while a password command runs.
    ~CalendarSync() override;

    bool isRunning() const { return m_thread != nullptr || m_readingPassword; }
    // Ignored while a sync runs.
    void start(const SyncJob &job);
    // As start(AccountJob(account, dataFile)) with `removal`: a password command run on the
    // sync's thread, the Secret Service asked from this one, which must be the application's
    // (Credentials.h), and not waited for.
    void start(const SyncAccount &account, const QString &dataFile,
        MassRemoval removal = MassRemoval::Hold);

    // How a sync ended comes once its thread has, so that whoever is told may start the next.
signals:
    void progress(const QString &step);
    void finished(const tavio::sync::SyncReport &report);
    void failed(const QString &message);
    // The server refused the user name or password; `failed` is not emitted then.
    void refused(const QString &message);
    // Removals here were held back (EMassRemovalError); `failed` is not emitted then.
    void heldBack(const QString &calendar, int count, int seen);

private:
    void run(std::function<SyncJob()> job);

    QThread *m_thread = nullptr;
    bool m_readingPassword = false;
    // Tells the running sync's requests to end, so that closing does not wait for a server.
    std::shared_ptr<std::atomic_bool> m_cancelled;
};

} // namespace tavio::sync

Q_DECLARE_METATYPE(tavio::sync::SyncReport)
