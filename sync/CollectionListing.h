#pragma once

#include "sync/CollectionMembers.h"
#include "sync/DavClient.h"
#include "sync/DavRequests.h"
#include "sync/Multistatus.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>
#include <vector>

namespace tavio::sync {

// Where a listing of a collection stood last, and what it asks by PROPFIND when the server
// takes no sync-collection report.
struct ListingRequest
{
    QString syncToken; // empty for none
    QHash<QString, QString> etags; // href -> ETag as last listed, for the token's changes
    DavProtocol protocol = DavProtocol::WebDav;
    QList<DavProperty> properties;
};

// Every object of a collection with its ETag now ("?" where the server gives none), in the
// order the server named them; the token to keep.
struct CollectionListing
{
    std::vector<std::pair<QString, QString>> objects;
    QString syncToken;
};

// Lists the calendar or address book at `collection`: the changes since the kept token, else a
// sync-collection report from none, else a Depth-1 PROPFIND. Hrefs the server names outside
// `members` go to `outside`, never read. Throws ESyncError for the network or the server.
CollectionListing ListCollection(DavClient &client, const QUrl &collection,
    const CollectionMembers &members, const ListingRequest &request, QStringList &outside);

// The multistatus `reply` gave for the collection at `url`. Its hrefs are read against `url`, the
// URL whose members the sync judges, even where a redirect answered from another one.
Multistatus ReadListingAnswer(const QUrl &url, const DavReply &reply);

} // namespace tavio::sync
