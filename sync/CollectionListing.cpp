/*
 * Works out what a collection holds now by asking the server up to three questions. A kept token
 * brings back changes, which are applied to a copy of the last ETags. Without one, or when it is
 * turned down, a report from an empty token is tried, and then a PROPFIND. Whichever answers 207
 * is parsed by ReadListingAnswer, and its sync token is returned with the objects.
 */
#include "sync/CollectionListing.h"

#include "sync/SyncErrors.h"

namespace tavio::sync {

Multistatus ReadListingAnswer(const QUrl &url, const DavReply &reply)
{
    try {
        return ReadMultistatus(reply.body, url);
    } catch (const EDavFormatError &error) {
        // Rethrown as ESyncError, the failure callers are promised, with the URL in front to say
        // which answer was unreadable.
        throw ESyncError(QStringLiteral("%1: %2").arg(url.toString(), error.message()));
    }
}

CollectionListing ListCollection(DavClient &client, const QUrl &collection,
    const CollectionMembers &members, const ListingRequest &request, QStringList &outside)
{
    const DavHeaders depth { { "Depth", "1" } };
    if (!request.syncToken.isEmpty()) {
        const DavReply reply = client.sendFollowing(
            "REPORT", collection, SyncCollectionBody(request.syncToken), depth);
        if (reply.status == 207) {
            const Multistatus answer = ReadListingAnswer(collection, reply);
            QHash<QString, QString> etags = request.etags;
            ApplySyncChanges(answer, members, etags, outside);
            CollectionListing listing { {}, answer.syncToken };
            for (auto it = etags.cbegin(); it != etags.cend(); ++it) {
                listing.objects.emplace_back(it.key(), it.value());
            }
            return listing;
        }
        // A 5xx ends the listing here; a lower status, 400 as much as 403, falls through to the
        // full listing.
        if (reply.status >= 500) {
            throw ESyncError(HttpFailure(collection, reply));
        }
        // A token the server no longer knows (RFC 6578: 403 or 409): list everything.
    }
    DavReply reply
        = client.sendFollowing("REPORT", collection, SyncCollectionBody(QString()), depth);
    if (reply.status != 207) {
        // A 404 or 503 would not be cured by asking differently, while a 400 or 405 may just mean
        // the report is unsupported.
        if (reply.status >= 500 || reply.status == 404) {
            throw ESyncError(HttpFailure(collection, reply));
        }
        // Kept because `reply` is overwritten next and ListingRefusal takes both answers.
        const DavReply report = reply;
        reply = client.sendFollowing(
            "PROPFIND", collection, PropfindBody(request.protocol, request.properties), depth);
        if (reply.status != 207) {
            throw ESyncError(HttpFailure(collection, ListingRefusal(report, reply)));
        }
    }
    const Multistatus answer = ReadListingAnswer(collection, reply);
    CollectionListing listing { {}, answer.syncToken };
    for (const auto &[href, response] : ObjectsOf(answer, members, outside)) {
        // A 404 inside the multistatus marks an object that is gone, so it must not be listed as
        // present.
        if (response->status != 404) {
            listing.objects.emplace_back(
                href, response->etag.isEmpty() ? QStringLiteral("?") : response->etag);
        }
    }
    return listing;
}

} // namespace tavio::sync
