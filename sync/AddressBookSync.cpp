/*
 * Finds a user's CardDAV address book and brings its dated events into the local event list.
 * Discovery moves from a start URL through principal and address book home to a listing of books,
 * and ends in one chosen book or an exception. A sync then loads the remembered state, drops what
 * lies outside the book, lists ETags, fetches the cards that need reading, plans against the
 * events and applies the plan. The state is written last, so a failure before that point leaves
 * the previous state for the next run.
 */
#include "sync/AddressBookSync.h"

#include "core/contactimport.h"
#include "core/eventchanges.h"
#include "core/eventkey.h"
#include "core/eventstore.h"
#include "core/safefile.h"
#include "core/vcard.h"
#include "sync/CollectionListing.h"
#include "sync/CollectionMembers.h"
#include "sync/DavRequests.h"
#include "sync/Multistatus.h"
#include "sync/SyncErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <map>

namespace tavio::sync {

namespace {

// Asked in every PROPFIND of the discovery, since one answer may show an address book, a principal
// or a home, and the caller decides by which of them are filled in.
const QList<DavProperty> CollectionProps {
    { DavNs, QStringLiteral("resourcetype") },
    { DavNs, QStringLiteral("displayname") },
    { DavNs, QStringLiteral("current-user-principal") },
    { CardDavNs, QStringLiteral("addressbook-home-set") },
};

// Gives the path a closing slash, so that "/books/family" and "/books/family/" compare equal and
// relative hrefs resolve below the collection instead of beside it.
QUrl asCollection(QUrl url)
{
    if (!url.path().endsWith(u'/')) {
        url.setPath(url.path() + u'/');
    }
    return url;
}

// Splits failures in two: a 5xx status or an unreadable body throws, while any other status but
// 207 gives nothing, so that the caller can try another place. A 404 at the start URL thus leads
// on to the well-known path, but a 503 ends the search.
std::optional<Multistatus> propfind(DavClient &client, const QUrl &url, const QByteArray &depth)
{
    const DavReply reply = client.sendFollowing("PROPFIND", url,
        PropfindBody(DavProtocol::CardDav, CollectionProps), { { "Depth", depth } });
    if (reply.status >= 500) {
        throw ESyncError(HttpFailure(url, reply));
    }
    if (reply.status != 207) {
        return std::nullopt;
    }
    // Discovery follows the server's redirects (/.well-known/carddav), so its hrefs are read
    // against the URL that answered.
    try {
        return ReadMultistatus(reply.body, reply.url.isValid() ? reply.url : url);
    } catch (const EDavFormatError &error) {
        // Turned into ESyncError so that a malformed answer reaches the caller as the same type as
        // an HTTP failure, with the URL it came from.
        throw ESyncError(QStringLiteral("%1: %2").arg(url.toString(), error.message()));
    }
}

// Never fails on the content: a file that cannot be opened or parsed, or has another format mark,
// gives an empty state. The member names and the format mark must match those saveState writes, or
// every saved state would read as empty.
ContactState loadState(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // At most 64 MiB is read. A longer file is cut there, no longer parses as JSON, and so ends in
    // the format check below as an empty state.
    const QJsonObject root = QJsonDocument::fromJson(file.read(64 << 20)).object();
    if (root.value(QStringLiteral("format")).toString() != u"anniversaries-contacts-1") {
        // Missing or damaged: read as a first sync, which adds nothing the list holds already.
        return {};
    }
    ContactState state;
    state.syncToken = root.value(QStringLiteral("token")).toString();
    const QJsonObject etags = root.value(QStringLiteral("etags")).toObject();
    for (auto it = etags.begin(); it != etags.end(); ++it) {
        state.etags.insert(it.key(), it.value().toString());
    }
    for (const QJsonValue value : root.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject o = value.toObject();
        ContactEntry entry { o.value(QStringLiteral("key")).toString(),
            o.value(QStringLiteral("description")).toString(),
            o.value(QStringLiteral("date")).toDouble() };
        // One bad entry is dropped by itself and the others stay in use. Of two entries with the
        // same key, the later one wins.
        if (!entry.key.isEmpty() && IsStorableDescription(entry.description)) {
            state.entries[entry.key] = entry;
        }
    }
    return state;
}

void saveState(const QString &path, const ContactState &state)
{
    QJsonObject etags;
    for (auto it = state.etags.cbegin(); it != state.etags.cend(); ++it) {
        etags.insert(it.key(), it.value());
    }
    QJsonArray entries;
    for (const auto &[key, entry] : state.entries) {
        entries.append(QJsonObject { { QStringLiteral("key"), key },
            { QStringLiteral("description"), entry.description },
            { QStringLiteral("date"), entry.date } });
    }
    const QByteArray content = QJsonDocument(
        QJsonObject {
            { QStringLiteral("format"), QStringLiteral("anniversaries-contacts-1") },
            { QStringLiteral("token"), state.syncToken },
            { QStringLiteral("etags"), etags },
            { QStringLiteral("entries"), entries },
        })
                                   .toJson(QJsonDocument::Compact);
    InFile(path, [&] {
        // mkpath also succeeds when the directory exists already, so this covers the first sync
        // and later ones alike.
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            throw EInOutError::fromErrno(errno);
        }
        SafeFileWriter file(path);
        file.write(content.constData(), std::size_t(content.size()));
        file.commit();
    });
}

// What an older sync, which took every href for a card, remembered outside the address book:
// forgotten, its href added to `outside`. The events it gave stay here as the user's own.
void keepMembers(ContactState &state, const CollectionMembers &members, QStringList &outside)
{
    QHash<QString, QString> canonical; // an href as the state has it -> its canonical form
    // Gives the canonical URL of a member, or an empty string for anything else. The result is
    // cached because the same href turns up in the ETags and again in the key of each entry its
    // card gave.
    const auto place = [&](const QString &href) {
        if (const auto known = canonical.constFind(href); known != canonical.cend()) {
            return *known;
        }
        const PlacedHref placed = members.place(href);
        const QString url = placed.kind == PlacedHref::Member ? placed.url : QString();
        if (url.isEmpty() && !outside.contains(placed.url)) {
            outside.append(placed.url);
        }
        canonical.insert(href, url);
        return url;
    };
    QHash<QString, QString> etags;
    for (auto it = state.etags.cbegin(); it != state.etags.cend(); ++it) {
        if (const QString href = place(it.key()); !href.isEmpty()) {
            etags.insert(href, it.value());
        }
    }
    state.etags = std::move(etags);
    std::map<QString, ContactEntry> entries;
    for (auto &[key, entry] : state.entries) {
        // A key is the card's href, a '#' and a rest, split at the last '#': "/book/a.vcf#x" has
        // its mark at 11, giving "/book/a.vcf" and "#x". Only the href part is replaced, so the
        // entry still belongs to the same event of its card.
        const qsizetype mark = key.lastIndexOf(u'#');
        if (const QString href = place(key.left(mark)); !href.isEmpty()) {
            entry.key = href + key.mid(mark);
            entries[entry.key] = std::move(entry);
        }
    }
    state.entries = std::move(entries);
}

// The requests of one sync to one address book. The client is held by reference and must outlive
// this object; hrefs found outside the book gather in one list, from the old state and from the
// listing.
class Reading
{
public:
    Reading(DavClient &client, const QUrl &book)
        : m_client(client)
        , m_book(book)
        , m_members(book)
    { }

    // The hrefs the server named that are not the address book's cards, never read.
    QStringList &outside() { return m_outside; }
    const CollectionMembers &members() const { return m_members; }

    // Every card's href with its ETag now; the token to keep.
    std::pair<QHash<QString, QString>, QString> list(const ContactState &state)
    {
        const ListingRequest request { state.syncToken, state.etags, DavProtocol::CardDav,
            { { DavNs, QStringLiteral("getetag") } } };
        const CollectionListing listing
            = ListCollection(m_client, m_book, m_members, request, m_outside);
        QHash<QString, QString> etags;
        for (const auto &[href, etag] : listing.objects) {
            etags.insert(href, etag);
        }
        return { etags, listing.syncToken };
    }

    // The cards of `hrefs`, by href, as they read; a card not returned is gone.
    QHash<QString, ContactCard> fetch(const QStringList &hrefs)
    {
        QHash<QString, ContactCard> cards;
        // Asks in batches to bound the size of each request; the last one may be shorter, and an
        // empty list sends nothing. A batch that fails throws, so a partial result is never taken
        // for cards that are gone.
        for (qsizetype at = 0; at < hrefs.size(); at += MultigetBatch) {
            const DavReply reply = m_client.sendFollowing("REPORT", m_book,
                AddressBookMultigetBody(hrefs.mid(at, MultigetBatch)), { { "Depth", "1" } });
            if (reply.status != 207) {
                throw ESyncError(HttpFailure(m_book, reply));
            }
            const Multistatus answer = ReadListingAnswer(m_book, reply);
            QStringList outside; // named by the listing already, if at all
            for (const auto &[href, response] : ObjectsOf(answer, m_members, outside)) {
                // Such a card gets no entry in the result, which the planning sees as an href that
                // was fetched but has no card.
                if (response->status != 200 || !response->hasAddressData) {
                    continue;
                }
                if (response->addressData.size() > MaxObjectBytes) {
                    // Left out as a card that gives no events, as an oversized calendar
                    // object is.
                    cards.insert(href,
                        { response->etag, {},
                            { { ContactSkip::TooLarge, href, 0, {}, MaxObjectBytes } } });
                } else {
                    cards.insert(
                        href, ReadContactCard(href, response->etag, response->addressData));
                }
            }
        }
        return cards;
    }

private:
    DavClient &m_client;
    QUrl m_book;
    CollectionMembers m_members;
    QStringList m_outside;
};

} // namespace

// Tries the cheapest answer first: the wanted URL itself, then the start URL, then the well-known
// path, then the home set. Each step is taken only when the ones before did not settle the choice.
ChosenCalendar FindAddressBook(DavClient &client, const QUrl &start, const QString &wanted)
{
    DavClient::checkUrl(start);
    QUrl wantedUrl;
    if (wanted.startsWith(QStringLiteral("http://"))
        || wanted.startsWith(QStringLiteral("https://")) || wanted.startsWith(u'/')) {
        wantedUrl = asCollection(start.resolved(QUrl(wanted)));
    }
    if (wantedUrl.isValid()) {
        // Depth 0 asks about the URL alone. If it is no address book the search goes on, and the
        // URL is still compared with the books listed in the home.
        if (const auto here = propfind(client, wantedUrl, "0");
            here && !here->responses.empty() && here->responses.front().isAddressBook) {
            return { wantedUrl, here->responses.front().displayName, false };
        }
    }
    std::optional<Multistatus> here = propfind(client, start, "0");
    QUrl wellKnown = start;
    wellKnown.setPath(QStringLiteral("/.well-known/carddav"));
    // The start URL is enough when it names a principal or a home or is an address book itself.
    // Otherwise the well-known answer replaces it, even when that is nothing, which the next check
    // reports.
    if (!here || here->responses.empty()
        || (here->responses.front().principal.isEmpty()
            && here->responses.front().addressBookHome.isEmpty()
            && !here->responses.front().isAddressBook)) {
        here = propfind(client, wellKnown, "0");
    }
    if (!here || here->responses.empty()) {
        throw ESyncError(
            QCoreApplication::translate("tavio::Sync", "%1: no CardDAV server answers there")
                .arg(start.toString()));
    }
    // Refers into `here`, which must not be assigned again below.
    const DavResponse &first = here->responses.front();
    if (first.isAddressBook && wanted.isEmpty()) {
        return { asCollection(Followed(first.href, start)), first.displayName, false };
    }
    QUrl home = first.addressBookHome;
    // Some servers give the home only on the principal's own resource, so that takes one more
    // request.
    if (home.isEmpty() && !first.principal.isEmpty()) {
        if (const auto p = propfind(client, Followed(first.principal, start), "0");
            p && !p->responses.empty()) {
            home = p->responses.front().addressBookHome;
        }
    }
    if (home.isEmpty()) {
        throw ESyncError(QCoreApplication::translate("tavio::Sync",
            "%1: the server names no address books of the user "
            "(no addressbook-home-set)")
                             .arg(start.toString()));
    }
    home = asCollection(Followed(home, start));
    // Depth 1 takes in the home and its direct children; whatever is no address book is passed
    // over in the loop.
    const auto listing = propfind(client, home, "1");
    if (!listing) {
        throw ESyncError(
            QCoreApplication::translate("tavio::Sync", "%1: the address books could not be listed")
                .arg(home.toString()));
    }
    QStringList names;
    const DavResponse *only = nullptr;
    int count = 0;
    for (const DavResponse &response : listing->responses) {
        if (!response.isAddressBook) {
            continue;
        }
        Followed(response.href, start);
        ++count;
        only = &response;
        names.append(response.displayName.isEmpty() ? response.href.path() : response.displayName);
        // A wanted URL is matched by path alone, with the closing slash evened out on both sides.
        // A display name must match exactly, and the first book listed with it is taken.
        if (!wanted.isEmpty()
            && (wantedUrl.isValid() ? asCollection(response.href).path() == wantedUrl.path()
                                    : response.displayName == wanted)) {
            return { asCollection(response.href), response.displayName, false };
        }
    }
    // Without a name, a single book needs no choice; with none or several, the error below lists
    // what is there.
    if (wanted.isEmpty() && count == 1) {
        return { asCollection(only->href), only->displayName, false };
    }
    // The three arguments are put in by one arg call, so a book whose name contains "%2" does not
    // have it replaced.
    throw ESyncSetupError(
        QCoreApplication::translate("tavio::Sync", "%1 at %2; the address books there: %3.")
            .arg(wanted.isEmpty()
                    ? QCoreApplication::translate("tavio::Sync", "Name the address book to read")
                    : QCoreApplication::translate("tavio::Sync", "No address book named %1")
                          .arg(wanted),
                home.toString(),
                names.isEmpty() ? QCoreApplication::translate("tavio::Sync", "none")
                                : names.join(QStringLiteral(", "))));
}

ContactsReport SyncAddressBook(
    DavClient &client, const QUrl &addressBook, const QString &dataFile, const QString &statePath)
{
    ContactState state = loadState(statePath);
    Reading reading(client, addressBook);
    // Must come before the listing: the state's hrefs have to be in canonical form to be compared
    // with the server's, and its ETags go into the listing request.
    keepMembers(state, reading.members(), reading.outside());
    const auto [listed, token] = reading.list(state);
    const QStringList fetched = ContactsToFetch(state, listed);
    const QHash<QString, ContactCard> cards = reading.fetch(fetched);

    // Opened only after all network work is done, so a failure of the server leaves the data file
    // untouched and the events planned against are recent.
    EventStore store(dataFile);
    store.loadEvents();
    ContactsPlan plan = PlanContactsSync(store.events(), state, listed, token, fetched, cards);
    if (!plan.changes.isEmpty()) {
        store.apply(plan.changes);
    }
    // Saved after the events, and also when no event changed, as the token and ETags may have
    // moved on. Saved earlier, a failing apply would leave cards marked as read whose events never
    // reached the list.
    saveState(statePath, plan.state);

    ContactsReport report { plan.added, plan.changed, plan.removed, std::move(plan.skipped) };
    for (const QString &href : reading.outside()) {
        report.skipped.push_back({ ContactSkip::Outside, href, 0, {}, 0 });
    }
    return report;
}

} // namespace tavio::sync
