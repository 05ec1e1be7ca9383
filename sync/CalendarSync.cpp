#include "sync/CalendarSync.h"

#include "core/calendarexport.h"
#include "core/errors.h"
#include "core/eventstore.h"
#include "sync/AddressBookSync.h"
#include "sync/CollectionListing.h"
#include "sync/CollectionMembers.h"
#include "sync/Credentials.h"
#include "sync/DavRequests.h"
#include "sync/Multistatus.h"
#include "sync/ServerObjectEdit.h"
#include "sync/SyncErrors.h"
#include "sync/SyncPlan.h"
#include "sync/SyncState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

namespace tavio::sync {

namespace {

constexpr int MaxPasses = 4;

QString displayOf(const PlannedEvent &event)
{
    return QStringLiteral("\"%1\"").arg(event.description);
}

class Sync
{
public:
    Sync(const SyncJob &job, const SyncProgress &progress, const CancelFlag &cancelled)
        : m_job(job)
        , m_progress(progress)
        , m_client(job.account, cancelled)
        , m_stateFile(job.statePath)
        , m_collection(job.calendar.toString())
        , m_members(job.calendar)
    { }

    SyncReport run()
    {
        if (m_job.addressBook.isValid() && !m_job.addressBook.isEmpty()) {
            // First, so that what the address book brings goes up to the calendar in this sync.
            say(QStringLiteral("Reading %1").arg(m_job.addressBook.toString()));
            const ContactsReport contacts = SyncAddressBook(m_client, m_job.addressBook,
                m_job.dataFile, m_job.statePath + QStringLiteral(".contacts"));
            m_report.contactsAdded = contacts.added;
            m_report.contactsChanged = contacts.changed;
            m_report.contactsRemoved = contacts.removed;
            m_report.contactsSkipped = contacts.skipped;
        }
        for (int pass = 0; pass < MaxPasses; ++pass) {
            if (!runPass()) {
                for (const QString &href : std::as_const(m_outside)) {
                    m_report.leftAlone.append(href + QStringLiteral(": not in the calendar"));
                }
                return m_report;
            }
        }
        throw ESyncError(QCoreApplication::translate("tavio::Sync",
            "%1: the calendar kept changing while it was synced; "
            "try again later")
                             .arg(m_collection));
    }

private:
    void say(const QString &step)
    {
        if (m_progress) {
            m_progress(step);
        }
    }

    // The state of the last sync without what an older one, which took every href for an
    // object, remembered outside the collection: forgotten at once and named, so that nothing
    // is ever sent there. Its events here stay, and go up as new ones.
    SyncState loadState()
    {
        const SyncState recorded = m_stateFile.load();
        SyncState state;
        state.syncToken = recorded.syncToken;
        for (StateEntry entry : recorded.entries) {
            PlacedHref placed = m_members.place(entry.href);
            if (placed.kind != PlacedHref::Member) {
                nameOutside(placed.url);
                continue;
            }
            entry.href = std::move(placed.url);
            state.entries.insert(entry.href, std::move(entry));
        }
        for (const QString &href : recorded.heldRemovals) {
            if (const PlacedHref placed = m_members.place(href);
                placed.kind == PlacedHref::Member) {
                state.heldRemovals.insert(placed.url);
            }
        }
        if (state != recorded) {
            m_stateFile.save(state);
        }
        return state;
    }

    void nameOutside(const QString &href)
    {
        if (!m_outside.contains(href)) {
            m_outside.append(href);
        }
    }

    // The objects of the collection now, with the state's ETags where the server said nothing
    // new; the sync token to keep.
    std::pair<std::vector<ServerObject>, QString> listServer(const SyncState &state)
    {
        say(QStringLiteral("Reading %1").arg(m_collection));
        ListingRequest request;
        request.syncToken = state.syncToken;
        for (const StateEntry &entry : state.entries) {
            request.etags.insert(entry.href, entry.etag);
        }
        request.properties
            = { { DavNs, QStringLiteral("getetag") }, { DavNs, QStringLiteral("resourcetype") } };
        CollectionListing listing
            = ListCollection(m_client, m_job.calendar, m_members, request, m_outside);
        std::vector<ServerObject> objects;
        for (auto &[href, etag] : listing.objects) {
            objects.push_back({ std::move(href), std::move(etag), std::nullopt, {} });
        }
        return { std::move(objects), listing.syncToken };
    }

    void fetch(std::vector<ServerObject> &objects, const SyncState &state)
    {
        QHash<QString, ServerObject *> wanted;
        for (ServerObject &object : objects) {
            const auto known = state.entries.constFind(object.href);
            if (known == state.entries.cend() || known->etag != object.etag) {
                wanted.insert(object.href, &object);
            }
        }
        if (wanted.isEmpty()) {
            return;
        }
        QStringList hrefs = wanted.keys();
        hrefs.sort();
        QSet<QString> received;
        for (qsizetype at = 0; at < hrefs.size(); at += MultigetBatch) {
            const QStringList batch = hrefs.mid(at, MultigetBatch);
            say(QStringLiteral("Fetching %1 to %2 of %3 changed objects")
                    .arg(at + 1)
                    .arg(at + batch.size())
                    .arg(hrefs.size()));
            receive(batch, wanted, state, received);
        }
        // What a multiget did not return is gone by now, or was never an object.
        std::erase_if(objects, [&](const ServerObject &object) {
            return wanted.contains(object.href) && !received.contains(object.href);
        });
    }

    // A calendar-multiget of `hrefs`, its answer a multistatus. Throws ESyncError otherwise.
    DavReply multiget(const QStringList &hrefs)
    {
        DavReply reply = m_client.sendFollowing(
            "REPORT", m_job.calendar, CalendarMultigetBody(hrefs), { { "Depth", "1" } });
        if (reply.status != 207) {
            throw ESyncError(HttpFailure(m_job.calendar, reply));
        }
        return reply;
    }

    // One multiget into the objects wanted. A batch whose answer cannot be read is asked for
    // again one object at a time, so that one bad object (text that is not UTF-8, say) holds up
    // no other; an object whose own answer cannot be read is left alone, for that reason.
    void receive(const QStringList &batch, const QHash<QString, ServerObject *> &wanted,
        const SyncState &state, QSet<QString> &received)
    {
        const DavReply reply = multiget(batch);
        Multistatus answer;
        try {
            answer = ReadMultistatus(reply.body, m_job.calendar);
        } catch (const EDavFormatError &error) {
            if (batch.size() > 1) {
                for (const QString &href : batch) {
                    receive({ href }, wanted, state, received);
                }
                return;
            }
            ServerObject *object = wanted.value(batch.front());
            ServerEvent unreadable;
            unreadable.reason = QStringLiteral("not readable: ") + error.message();
            object->content = unreadable;
            received.insert(object->href);
            return;
        }
        QStringList outside; // named by the listing already, if at all
        for (const auto &[href, response] : ObjectsOf(answer, m_members, outside)) {
            ServerObject *object = wanted.value(href);
            if (!object || response->status != 200 || !response->hasCalendarData) {
                continue;
            }
            if (!response->etag.isEmpty()) {
                object->etag = response->etag;
            }
            if (response->calendarData.size() > MaxObjectBytes) {
                ServerEvent big;
                big.reason = QStringLiteral("larger than %1 MB").arg(MaxObjectBytes >> 20);
                object->content = big;
            } else {
                object->content = ReadServerEvent(response->calendarData);
                // Only an object the state knows can take a change made here.
                if (state.entries.contains(object->href)) {
                    object->text = response->calendarData;
                }
            }
            received.insert(object->href);
        }
    }

    void applyHere(EventStore &store, const SyncPlan &plan)
    {
        if (plan.removeHere.empty() && plan.addHere.empty()) {
            return;
        }
        say(QStringLiteral("Saving %1").arg(m_job.dataFile));
        const SaveOutcome outcome = store.apply(ChangesHere(plan));
        m_report.mergedChangesFromElsewhere
            = m_report.mergedChangesFromElsewhere || outcome.mergedChangesFromElsewhere;
    }

    // The text of a Change step's object as the step knows it, or nothing when the server
    // changed it meanwhile (the sync decides again, as after a 412).
    std::optional<QByteArray> serverText(const ServerStep &step)
    {
        if (!step.serverText.isEmpty()) {
            return step.serverText;
        }
        // Read as every other object is, so that a server the sync works with answers it.
        const DavReply reply = multiget({ step.href });
        // A weak ETag, or one without its quotes, names the same version.
        const auto version = [](QString etag) {
            if (etag.startsWith(QStringLiteral("W/"))) {
                etag.remove(0, 2);
            }
            return etag.remove(u'"');
        };
        QStringList outside; // named by the listing already, if at all
        const Multistatus answer = ReadListingAnswer(m_job.calendar, reply);
        for (const auto &[href, response] : ObjectsOf(answer, m_members, outside)) {
            if (href != step.href || response->status != 200 || !response->hasCalendarData) {
                continue;
            }
            if (!response->etag.isEmpty() && version(response->etag) != version(step.etag)) {
                return std::nullopt;
            }
            return response->calendarData;
        }
        return std::nullopt; // gone meanwhile
    }

    // Returns false when the server changed meanwhile (412) and the sync must decide again.
    bool step(const ServerStep &step)
    {
        const PlacedHref placed = m_members.place(step.href);
        if (placed.kind != PlacedHref::Member) {
            nameOutside(placed.url);
            return true;
        }
        const QUrl url(placed.url);
        if (step.kind == ServerStep::Remove) {
            const DavReply reply
                = m_client.send("DELETE", url, {}, { { "If-Match", step.etag.toUtf8() } });
            if (reply.status == 412) {
                return false;
            }
            if (reply.status != 404 && (reply.status < 200 || reply.status >= 300)) {
                throw ESyncError(HttpFailure(url, reply));
            }
            m_stateFile.recordForget(step.href);
            ++m_report.removedThere;
            return true;
        }
        // It would come back as an object without a title, left alone, and the event here
        // would go up again at every sync.
        if (AsReadBack(step.event.description).isEmpty()) {
            m_report.untitled.append(displayOf(step.event));
            return true;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QByteArray object
            = BuildCalendarObject(step.uid, step.event.description, step.event.date, now);
        if (object.isEmpty()) {
            m_report.notSent.append(displayOf(step.event));
            return true;
        }
        if (step.kind == ServerStep::Change) {
            const std::optional<QByteArray> current = serverText(step);
            if (!current) {
                return false;
            }
            // What another client wrote beside the title and the date stays; an object that
            // is no event the program reads any more gets the program's own form.
            if (const QByteArray edited
                = EditServerObject(*current, step.event.description, step.event.date, now);
                !edited.isEmpty()) {
                object = edited;
            }
        }
        StateEntry entry;
        entry.href = step.href;
        entry.uid = step.uid;
        entry.isEvent = true;
        entry.description = step.event.description;
        entry.date = step.event.date;
        DavHeaders headers { { "Content-Type", "text/calendar; charset=utf-8" } };
        // Recorded before it is sent: a sync that ends after the server took it but before its
        // answer was recorded would leave the next one an object it cannot tell from one made or
        // changed elsewhere, and an event removed or changed here meanwhile would come back.
        if (step.kind == ServerStep::Create) {
            entry.unconfirmed = true;
            m_stateFile.recordEntry(entry);
            entry.unconfirmed = false;
            headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
        } else {
            m_stateFile.recordChanging(step.href, { step.event.description, step.event.date });
            headers.append(std::pair<QByteArray, QByteArray>("If-Match", step.etag.toUtf8()));
        }
        const DavReply reply = m_client.send("PUT", url, object, headers);
        if (reply.status == 412 || (step.kind == ServerStep::Change && reply.status == 404)) {
            return false;
        }
        if (reply.status < 200 || reply.status >= 300) {
            throw ESyncError(HttpFailure(url, reply));
        }
        entry.etag = reply.etag;
        m_stateFile.recordEntry(entry);
        ++(step.kind == ServerStep::Create ? m_report.addedThere : m_report.changedThere);
        return true;
    }

    // One listing, decision and application; true when another is needed.
    bool runPass()
    {
        const SyncState state = loadState();
        EventStore store(m_job.dataFile);
        // Nothing goes up or down from a list that could not be read whole.
        store.loadEvents();
        auto [objects, token] = listServer(state);
        fetch(objects, state);
        SyncPlan plan
            = PlanGuardedSync(store.events(), objects, state, m_collection, m_job.massRemoval);
        if (plan.held) {
            // The state stays the last sync's, the token too: the next sync weighs the same.
            m_stateFile.recordHeldRemovals(plan.state.heldRemovals);
            throw EMassRemovalError(QCoreApplication::translate("tavio::Sync",
                                        "%1: %2 of the %3 events the last sync saw there are "
                                        "gone; nothing was removed here")
                                        .arg(m_collection)
                                        .arg(plan.held->count)
                                        .arg(plan.held->seen),
                m_collection, plan.held->count, plan.held->seen);
        }
        plan.state.syncToken = token;

        applyHere(store, plan);
        m_report.addedHere += int(plan.addHere.size()) - plan.changedHere;
        m_report.changedHere += plan.changedHere;
        m_report.removedHere += int(plan.removeHere.size()) - plan.changedHere;
        // Rewritten compacted before any record is appended, so that none follows a line a kill
        // cut short; unchanged and with nothing to send, it stays as it is.
        if (plan.state != state || !plan.steps.empty()) {
            m_stateFile.save(plan.state);
        }

        if (!plan.steps.empty()) {
            // A sync token from before these writes would not report an object made and then
            // removed after it (RFC 6578 need not): the next sync lists the whole collection
            // again, in one request as well.
            m_stateFile.recordToken(QString());
        }
        for (qsizetype i = 0; i < qsizetype(plan.steps.size()); ++i) {
            if (i % 100 == 0) {
                say(QStringLiteral("Sending %1 of %2 changes").arg(i + 1).arg(plan.steps.size()));
            }
            if (!step(plan.steps[std::size_t(i)])) {
                return true;
            }
        }
        m_report.conflicts += plan.conflicts;
        m_report.leftAlone = plan.leftAlone;
        return false;
    }

    const SyncJob &m_job;
    const SyncProgress &m_progress;
    DavClient m_client;
    SyncStateFile m_stateFile;
    QString m_collection;
    CollectionMembers m_members;
    QStringList m_outside; // hrefs named by the server or the state but not in the collection
    SyncReport m_report;
};

} // namespace

SyncJob AccountJob(const SyncAccount &account, const QString &dataFile)
{
    return AccountJob(account, dataFile,
        account.passwordCommand.isEmpty() ? StoredPassword(account.calendar, account.user)
                                          : PasswordFromCommand(account.passwordCommand));
}

SyncJob AccountJob(const SyncAccount &account, const QString &dataFile, const QString &password)
{
    SyncJob job;
    job.dataFile = dataFile;
    job.calendar = account.calendar;
    job.account.user = account.user;
    job.account.password = password;
    job.account.trustedCertificate = account.trustedCertificate;
    job.account.timeoutSeconds = account.timeoutSeconds;
    job.statePath = SyncStatePath(dataFile, account.calendar.toString());
    job.addressBook = account.addressBook;
    return job;
}

SyncReport RunSync(const SyncJob &job, const SyncProgress &progress, const CancelFlag &cancelled)
{
    return Sync(job, progress, cancelled).run();
}

CalendarSync::CalendarSync(QObject *parent)
    : QObject(parent)
{
    // Needed for finished() to carry a SyncReport from the worker thread to a receiver in another
    // one, through a queued connection.
    qRegisterMetaType<SyncReport>();
}

CalendarSync::~CalendarSync()
{
    // Asks the sync to stop and waits for it, since the thread uses `this` to emit signals. The
    // thread is deleted here by hand, as the lambda connected in run() is not called once this
    // object is gone.
    if (m_thread) {
        *m_cancelled = true;
        m_thread->wait();
        delete m_thread;
    }
}

void CalendarSync::start(const SyncJob &job)
{
    run([job] { return job; });
}

void CalendarSync::start(const SyncAccount &account, const QString &dataFile, MassRemoval removal)
{
    if (isRunning()) {
        return;
    }
    if (!account.passwordCommand.isEmpty()) {
        run([account, dataFile, removal] {
            SyncJob job = AccountJob(account, dataFile);
            job.massRemoval = removal;
            return job;
        });
        return;
    }
    // The password store is asked from this thread alone (Credentials.h), without waiting for
    // it: a locked keyring's prompt leaves the window as it is. What it fails with is the sync's
    // failure all the same.
    m_readingPassword = true;
    RequestStoredPassword(account.calendar, account.user, this,
        [this, account, dataFile, removal](
            const QString &password, const std::exception_ptr &failure) {
            m_readingPassword = false;
            if (failure) {
                run([failure]() -> SyncJob { std::rethrow_exception(failure); });
            } else {
                SyncJob job = AccountJob(account, dataFile, password);
                job.massRemoval = removal;
                run([job] { return job; });
            }
        });
}

void CalendarSync::run(std::function<SyncJob()> job)
{
    if (m_thread) {
        return;
    }
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    // Set on the sync's thread, told on this one once the thread has ended.
    auto tell = std::make_shared<std::function<void()>>();
    m_thread = QThread::create([this, job = std::move(job), cancelled = m_cancelled, tell] {
        try {
            const SyncReport report = RunSync(
                job(), [this](const QString &step) { emit progress(step); }, cancelled);
            *tell = [this, report] { emit finished(report); };
        } catch (const EAuthenticationError &error) {
            *tell = [this, message = error.message()] { emit refused(message); };
        } catch (const EMassRemovalError &error) {
            *tell = [this, calendar = error.calendar(), count = error.count(),
                        seen = error.seen()] { emit heldBack(calendar, count, seen); };
        } catch (const Exception &error) {
            *tell = [this, message = error.message()] { emit failed(message); };
        } catch (const std::bad_alloc &) {
            *tell = [this] { emit failed(EOutOfMemory().message()); };
        }
    });
    connect(m_thread, &QThread::finished, this, [this, tell] {
        m_thread->deleteLater();
        m_thread = nullptr;
        // A copy: whoever is told may end this object, and this connection with it.
        const std::function<void()> told = *tell;
        if (told) {
            told();
        }
    });
    m_thread->start();
}

} // namespace tavio::sync
