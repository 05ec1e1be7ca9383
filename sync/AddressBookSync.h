#pragma once

#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "sync/SyncPlan.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace tavio::sync {

// Finds the user's address books from `start` (RFC 6764's /.well-known/carddav, the
// current-user-principal, its addressbook-home-set) and chooses the one `wanted` names, by
// display name or URL; a URL that is itself an address book is taken as it is. Throws
// ESyncError for a failure of the network or the server, ESyncSetupError when no address book
// has the name. Never makes one: the address book is only read.
ChosenCalendar FindAddressBook(DavClient &client, const QUrl &start, const QString &wanted);

// What reading the address book did here.
struct ContactsReport
{
    int added = 0;
    int changed = 0;
    int removed = 0;
    std::vector<ContactSkip> skipped; // cards or dates left out, and why
};

// Reads the address book at `addressBook` (its sync token or ETags, then addressbook-multiget
// of the cards that changed) and brings its birthdays and anniversaries into `dataFile` as the
// contacts import names them: each contact's event is added once; deleted here, it is not added
// again; changed on the server, it follows unless it was changed here; removed from the server,
// it goes unless it was changed here. Which contact each event came from is kept in the state
// at `statePath`, never in the data file. Throws ESyncError for the network or the server, and
// what EventStore throws for the data file.
ContactsReport SyncAddressBook(
    DavClient &client, const QUrl &addressBook, const QString &dataFile, const QString &statePath);

} // namespace tavio::sync
