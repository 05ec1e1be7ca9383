#pragma once

#include "core/dates.h"
#include "core/errors.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tavio {

// The longest text the reader keeps of one property, folds and soft line breaks included.
// Longer lines are read past (a photo, say) or, for a property the import needs, reported.
constexpr qsizetype MaxPropertyBytes = 64 * 1024;

// How many skipped items a read lists one by one; VCardRead::skippedCount counts them all.
constexpr qsizetype MaxListedSkips = 1000;

// How many dates one card may hold; the rest of them are reported as one skipped item.
constexpr qsizetype MaxDatesPerCard = 1000;

enum class ContactEventKind { Birthday, Anniversary };

// One date found on a contact card.
struct ContactEvent
{
    // As the card gives it: whitespace runs and control characters made one space, trimmed,
    // at most 255 characters. Never empty, nor only TrimSet characters. May hold characters
    // the data file has no place for.
    QString name;
    ContactEventKind kind = ContactEventKind::Birthday;
    // A valid, whole day number; in YearUnknown when the card gives no year.
    DayNumber date = 0;
    // ContactEventDescription(name, kind).
    QString description;
    // The line of the property the date came from, counting from 1.
    qint64 line = 0;
};

enum class SkipReason {
    TextOutsideCard, // lines between cards that are not empty
    NotAProperty, // a line in a card that is not "name:value"
    TooLong, // a property the import needs, longer than MaxPropertyBytes
    Undecodable, // a needed value in base64 or in a character set not known
    NotADate, // a birthday or anniversary whose value is not a full month and day
    NoName, // a card with dates but no FN, N or ORG
    UnterminatedCard, // a card without its END:VCARD; nothing of it is imported
    TooManyDates, // the dates of a card past MaxDatesPerCard
};

struct SkippedItem
{
    qint64 line = 0; // counting from 1; for a card, the line of its BEGIN:VCARD
    SkipReason kind = SkipReason::NotAProperty;
    QString reason; // for the user: what was skipped and why, without the line number
};

struct VCardRead
{
    std::vector<ContactEvent> events; // in the order of the file
    std::vector<SkippedItem> skipped; // the first MaxListedSkips met, sorted by line
    qint64 skippedCount = 0; // every skipped item, listed or not
    qint64 cardCount = 0; // cards begun, whether read or skipped
};

// The whole file is not a contacts file: it holds no BEGIN:VCARD at all.
class EVCardError : public Exception
{
public:
    using Exception::Exception;
};

// A vCard reader of our own: no vCard library in Debian 12 fits a Qt 6 program (the Qt 5 and
// GLib ones fail on partial dates or pull in a desktop's worth of packages).
//
// Reads vCard 2.1, 3.0 and 4.0 as address books export them and returns every birthday
// (BDAY) and anniversary (ANNIVERSARY, X-ANNIVERSARY, X-EVOLUTION-ANNIVERSARY,
// X-KADDRESSBOOK-X-Anniversary, X-MS-ANNIVERSARY, Apple's X-ABDATE labelled
// _$!<Anniversary>!$_, Android's anniversary event) of every card, named by the card's FN,
// else N as "Given Family", else ORG. Whatever it cannot take (see SkipReason) is listed
// with its line and reason, never guessed at. Memory grows with the events found, not with
// the size of the file or of a line.
// Throws EVCardError when no line of `bytes` begins a card.
VCardRead ReadVCard(const QByteArray &bytes);

// The same for a file, read in pieces, so that its size does not matter.
// Throws EInOutError when the file cannot be opened or read, EVCardError as ReadVCard.
VCardRead ReadVCardFile(const QString &fileName);

// "<name>'s birthday" or "<name>'s anniversary", trimmed by TrimDescription; the name is cut
// short where needed so that the whole has at most 255 characters.
QString ContactEventDescription(const QString &name, ContactEventKind kind);

} // namespace tavio
