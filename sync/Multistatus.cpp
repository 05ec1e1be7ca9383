/*
 * Turns the XML of a WebDAV multistatus into DavResponse records and sorts those records for a
 * sync. Reader makes one forward pass: start() tells an element's meaning from its ancestors,
 * prop() reads simple properties, and end() closes a propstat, whose values merge() copies into
 * the response, or stores the finished response. The functions after it work on complete answers:
 * ObjectsOf picks a collection's members, ApplySyncChanges carries them into a map of ETags, and
 * ListingRefusal chooses between two replies.
 */
#include "sync/Multistatus.h"

#include "sync/SyncErrors.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace tavio::sync {

namespace {

const QString Dav = QStringLiteral("DAV:");
const QString CalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
const QString CardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// "HTTP/1.1 404 Not Found" -> 404; 0 when unreadable.
int statusCode(const QString &line)
{
    const QStringList parts = line.simplified().split(u' ');
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

// The values of one propstat, held apart from the response until the propstat's status is known.
// The flags for calendar and address data tell empty data from data not sent.
struct PropSet
{
    QString etag;
    QByteArray calendarData;
    bool hasCalendarData = false;
    QString displayName;
    bool isCalendar = false;
    bool hasComponentSet = false;
    bool componentSetTakesEvents = false;
    QString principal;
    QString calendarHome;
    bool isAddressBook = false;
    QString addressBookHome;
    QByteArray addressData;
    bool hasAddressData = false;
};

class Reader
{
public:
    Reader(const QByteArray &body, const QUrl &base)
        : m_xml(body)
        , m_base(base)
    { }

    // Good for one call per Reader, since the result is moved out at the end.
    Multistatus read()
    {
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                start();
            } else if (token == QXmlStreamReader::EndElement) {
                end();
            }
        }
        // Tested before the result is used: a body cut off halfway has already set
        // m_sawMultistatus, and its partial list must not pass for a complete one.
        if (m_xml.hasError()) {
            throw EDavFormatError(
                QCoreApplication::translate("tavio::Sync", "malformed XML (%1 at line %2)")
                    .arg(m_xml.errorString())
                    .arg(m_xml.lineNumber()));
        }
        if (!m_sawMultistatus) {
            throw EDavFormatError(
                QCoreApplication::translate("tavio::Sync", "the answer is no WebDAV multistatus"));
        }
        return std::move(m_result);
    }

private:
    bool is(const QString &ns, QLatin1StringView name) const
    {
        return m_xml.namespaceUri() == ns && m_xml.name() == name;
    }
    // The element `depth` levels above the current one is ns:name (0: the parent).
    bool parentIs(int depth, const QString &ns, const char *name) const
    {
        // start() asks before it pushes the current element, so the last entry is the parent. With
        // multistatus, response, propstat on the path, depth 1 gives index 1, the response; an
        // index below zero is simply no match.
        const qsizetype at = m_path.size() - 1 - depth;
        return at >= 0 && m_path[at].first == ns && m_path[at].second == QLatin1String(name);
    }

    QString href(const QString &text) const
    {
        const QUrl url(text.trimmed());
        return m_base.resolved(url).toString();
    }

    // Each element must either be read whole by readElementText(), which also consumes its end
    // tag, followed by a return, or be pushed on m_path for end() to pop. Doing both or neither
    // would shift the depth that later tests rely on.
    void start()
    {
        const int depth = int(m_path.size());
        if (depth == 0) {
            if (!is(Dav, QLatin1StringView("multistatus"))) {
                throw EDavFormatError(QCoreApplication::translate(
                    "tavio::Sync", "the answer is no WebDAV multistatus"));
            }
            m_sawMultistatus = true;
        } else if (parentIs(0, Dav, "multistatus")) {
            if (is(Dav, QLatin1StringView("response"))) {
                m_inResponse = true;
                m_response = DavResponse();
                m_responseHrefSeen = false;
            } else if (is(Dav, QLatin1StringView("sync-token"))) {
                m_result.syncToken = m_xml.readElementText().trimmed();
                return;
            }
        } else if (m_inResponse && parentIs(0, Dav, "response")) {
            // Only an href directly inside the response names it, and only the first; those inside
            // properties have another parent and are handled below.
            if (is(Dav, QLatin1StringView("href")) && !m_responseHrefSeen) {
                m_response.href = QUrl(href(m_xml.readElementText()));
                m_responseHrefSeen = true;
                return;
            }
            // The status of the response as a whole, apart from that of a propstat;
            // ApplySyncChanges takes a 404 here as a removed member.
            if (is(Dav, QLatin1StringView("status"))) {
                m_response.status = statusCode(m_xml.readElementText());
                return;
            }
            if (is(Dav, QLatin1StringView("propstat"))) {
                m_props = PropSet();
                // A propstat without a status counts as successful, while an unreadable one yields
                // 0 and has its values dropped in end().
                m_propstatStatus = 200;
            }
        } else if (m_inResponse && parentIs(0, Dav, "propstat")) {
            if (is(Dav, QLatin1StringView("status"))) {
                m_propstatStatus = statusCode(m_xml.readElementText());
                return;
            }
        } else if (m_inResponse && parentIs(0, Dav, "prop") && parentIs(1, Dav, "propstat")) {
            // False leaves the element open, so that it is pushed below and its children reach the
            // next branch.
            if (prop()) {
                return;
            }
        } else if (m_inResponse && parentIs(1, Dav, "prop") && parentIs(2, Dav, "propstat")) {
            // Here the parent is a property and the current element its child, as in prop,
            // resourcetype, calendar.
            if (parentIs(0, Dav, "resourcetype") && is(CalDav, QLatin1StringView("calendar"))) {
                m_props.isCalendar = true;
            } else if (parentIs(0, Dav, "resourcetype")
                && is(CardDav, QLatin1StringView("addressbook"))) {
                m_props.isAddressBook = true;
            } else if (parentIs(0, CalDav, "supported-calendar-component-set")
                && is(CalDav, QLatin1StringView("comp"))) {
                if (m_xml.attributes()
                        .value(QStringLiteral("name"))
                        .compare(QLatin1StringView("VEVENT"), Qt::CaseInsensitive)
                    == 0) {
                    m_props.componentSetTakesEvents = true;
                }
            } else if (is(Dav, QLatin1StringView("href"))) {
                if (parentIs(0, Dav, "current-user-principal")) {
                    m_props.principal = href(m_xml.readElementText());
                    return;
                }
                if (parentIs(0, CalDav, "calendar-home-set")) {
                    m_props.calendarHome = href(m_xml.readElementText());
                    return;
                }
                if (parentIs(0, CardDav, "addressbook-home-set")) {
                    m_props.addressBookHome = href(m_xml.readElementText());
                    return;
                }
            }
        }
        // Copied into strings because the reader's views hold only until its next read.
        m_path.push_back({ m_xml.namespaceUri().toString(), m_xml.name().toString() });
    }

    // A property read whole: true when its element was consumed.
    bool prop()
    {
        if (is(Dav, QLatin1StringView("getetag"))) {
            m_props.etag = m_xml.readElementText().trimmed();
            return true;
        }
        if (is(CalDav, QLatin1StringView("calendar-data"))) {
            m_props.calendarData = m_xml.readElementText().toUtf8();
            m_props.hasCalendarData = true;
            return true;
        }
        if (is(CardDav, QLatin1StringView("address-data"))) {
            m_props.addressData = m_xml.readElementText().toUtf8();
            m_props.hasAddressData = true;
            return true;
        }
        if (is(Dav, QLatin1StringView("displayname"))) {
            m_props.displayName = m_xml.readElementText();
            return true;
        }
        // Noted even when no component follows, so that an empty set means no events, unlike a set
        // that was not sent.
        if (is(CalDav, QLatin1StringView("supported-calendar-component-set"))) {
            m_props.hasComponentSet = true;
        }
        return false;
    }

    void end()
    {
        if (m_path.isEmpty()) {
            return;
        }
        // Popped before the namespace test, since elements of other namespaces were pushed too.
        const auto [ns, name] = m_path.takeLast();
        if (ns != Dav) {
            return;
        }
        // The size is taken after the pop: 2 leaves multistatus and response, so a propstat nested
        // deeper is not mistaken for one of the response's own.
        if (name == u"propstat" && m_inResponse && m_path.size() == 2) {
            // Merging waits for the end tag because the status may stand after the properties it
            // applies to.
            if (m_propstatStatus >= 200 && m_propstatStatus < 300) {
                merge();
            }
        } else if (name == u"response" && m_path.size() == 1) {
            m_inResponse = false;
            // Without an href nothing tells which resource is meant, so the response is dropped.
            if (m_responseHrefSeen) {
                m_result.responses.push_back(std::move(m_response));
            }
        }
    }

    // May run several times for one response. Later non-empty values replace earlier ones, empty
    // ones erase nothing, and the two collection flags can only turn true.
    void merge()
    {
        if (!m_props.etag.isEmpty()) {
            m_response.etag = m_props.etag;
        }
        if (m_props.hasCalendarData) {
            m_response.calendarData = m_props.calendarData;
            m_response.hasCalendarData = true;
        }
        if (!m_props.displayName.isEmpty()) {
            m_response.displayName = m_props.displayName;
        }
        m_response.isCalendar = m_response.isCalendar || m_props.isCalendar;
        m_response.isAddressBook = m_response.isAddressBook || m_props.isAddressBook;
        if (m_props.hasAddressData) {
            m_response.addressData = m_props.addressData;
            m_response.hasAddressData = true;
        }
        if (!m_props.addressBookHome.isEmpty()) {
            m_response.addressBookHome = QUrl(m_props.addressBookHome);
        }
        // When the server sent no component set, takesEvents keeps the default it has in
        // DavResponse.
        if (m_props.hasComponentSet) {
            m_response.takesEvents = m_props.componentSetTakesEvents;
        }
        if (!m_props.principal.isEmpty()) {
            m_response.principal = QUrl(m_props.principal);
        }
        if (!m_props.calendarHome.isEmpty()) {
            m_response.calendarHome = QUrl(m_props.calendarHome);
        }
    }

    QXmlStreamReader m_xml;
    QUrl m_base;
    // Namespace and name of each open element, the root first.
    QList<std::pair<QString, QString>> m_path;
    Multistatus m_result;
    bool m_sawMultistatus = false;
    bool m_inResponse = false;
    bool m_responseHrefSeen = false;
    DavResponse m_response;
    PropSet m_props;
    int m_propstatStatus = 200;
};

} // namespace

Multistatus ReadMultistatus(const QByteArray &body, const QUrl &base)
{
    return Reader(body, base).read();
}

// The pointers lead into `answer`, which must outlive the returned list and stay unchanged.
// `outside` is added to, not cleared, so it can gather URLs over several answers, each listed
// once.
std::vector<std::pair<QString, const DavResponse *>> ObjectsOf(
    const Multistatus &answer, const CollectionMembers &members, QStringList &outside)
{
    std::vector<std::pair<QString, const DavResponse *>> objects;
    for (const DavResponse &response : answer.responses) {
        PlacedHref placed = members.place(response.href);
        if (placed.kind == PlacedHref::Member) {
            // The key is the URL that place() returns, not the raw href, and ApplySyncChanges uses
            // it for its map.
            objects.emplace_back(std::move(placed.url), &response);
        } else if (placed.kind == PlacedHref::Outside && !outside.contains(placed.url)) {
            outside.append(std::move(placed.url));
        }
    }
    return objects;
}

// Changes are applied in the answer's order onto the ETags already known, so members the answer
// does not mention keep their entry.
void ApplySyncChanges(const Multistatus &answer, const CollectionMembers &members,
    QHash<QString, QString> &etags, QStringList &outside)
{
    for (const auto &[href, response] : ObjectsOf(answer, members, outside)) {
        if (response->status == 404) {
            etags.remove(href);
        } else {
            // A member sent without an ETag is stored as "?", which keeps it in the map instead of
            // losing it.
            etags.insert(href, response->etag.isEmpty() ? QStringLiteral("?") : response->etag);
        }
    }
}

// A report refused with 403 or 412 is the one returned, whatever the propfind's status; with a
// report of 405 the propfind is returned. The result refers to one of the arguments, so both must
// outlive its use.
const DavReply &ListingRefusal(const DavReply &report, const DavReply &propfind)
{
    return report.status == 403 || report.status == 412 ? report : propfind;
}

} // namespace tavio::sync
