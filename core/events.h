#pragma once

#include "core/dates.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tavio {

class ListCollation;
class FileLock;

// The date of one list entry. Each entry owns its own item.
class TavioItem
{
public:
    explicit TavioItem(DayNumber date = 0)
        : m_date(date)
    { }
    DayNumber GetDate() const { return m_date; }
    void SetDate(DayNumber date) { m_date = date; }

private:
    DayNumber m_date;
};

struct EventEntry
{
    QString description;
    TavioItem item;
};

// The user's events, kept in ascending alphabetical order of their descriptions under the
// collation of the system locale, ignoring letter case: 'émile' sorts beside 'Emile' rather
// than after 'Zoe'. An entry that compares equal to others goes after them, so the order of
// saving is the order of loading.
class EventList
{
public:
    // A 264 MB data file: more than any person's list by orders of magnitude, and a bound on the
    // memory and time a load of a damaged or hostile file may take.
    static constexpr int Capacity = 1'000'000;

    // Collating as the system locale does.
    EventList();
    // Collating as `locale` does; the C locale collates as English.
    explicit EventList(const QLocale &locale);

    int Count() const { return static_cast<int>(entries().size()); }

    // Both need index in [0, Count() - 1] and throw EListError otherwise.
    QString Description(int index) const;
    const TavioItem &Item(int index) const;
    // The entry itself, without a copy; valid until the list changes.
    const EventEntry &Entry(int index) const;
    // Whether every entry's date decodes to a day (DecodesToADay). Never throws.
    bool AllDatesDecode() const;

    // Puts the entry at its sorted place, after any equal descriptions, and returns that
    // position. Throws EOutOfResources when the list already holds Capacity entries.
    int Insert(const QString &description, const TavioItem &item);

    // Inserts all of `entries` with the result of inserting them one by one in their order,
    // but in O(n log n) rather than moving the list once per entry. Throws EOutOfResources,
    // inserting none, when the list cannot hold them all.
    void InsertAll(std::vector<EventEntry> entries);

    // Whether the entry at `index` collates equal to the one before it (false for the first):
    // equal entries stand together, so identical descriptions lie within one such run.
    // Needs index in [0, Count() - 1]; throws EListError otherwise.
    bool CollatesWithPrevious(int index) const;

    // Needs index in [0, Count() - 1]; throws EListError otherwise.
    void Delete(int index);

    void Clear();

    // Hands over the entries in list order, leaving the list empty.
    std::vector<EventEntry> TakeEntries();

    // Opens the collation now, on this thread, rather than at the list's first comparison, on
    // whichever thread makes that. Never throws but std::bad_alloc.
    void OpenCollation() const;

private:
    void checkIndex(int index) const;
    bool less(const QString &a, const QString &b) const;

    // `asAscii`: every text of `entries` is ordered without ICU, as the caller found.
    void sortByKeys(std::vector<EventEntry> &entries, bool asAscii) const;

    const std::vector<EventEntry> &entries() const;
    // The entries to change, this list's own from then on.
    std::vector<EventEntry> &entriesToChange();

    // Shared by the list's copies, as its entries are.
    std::shared_ptr<const ListCollation> m_collation;
    // Copies share their entries until one of them changes, as Qt's containers do: the document,
    // the setup dialog and the read-ahead each hold the same list of up to a million. Null is
    // the empty list, which is what a list moved from is left with.
    std::shared_ptr<std::vector<EventEntry>> m_entries;
};

// Space ! , . : ; ?
extern const QString TrimSet;

// Strips characters of `set` from the front, but never the last character of a non-empty
// text: TrimLeading("!!", "!") is "!". TrimDescription relies on TrimTrailing for the rest.
QString TrimLeading(const QString &s, const QString &set);
// Strips characters of `set` from the back; may give the empty text.
QString TrimTrailing(const QString &s, const QString &set);
// Every run of TrimSet characters at either end removed; the inside untouched.
QString TrimDescription(const QString &s);

// Text from elsewhere (a contact's name, an event's title on a calendar server) as one line of
// a description: each control character and each run of white space one space, none at either
// end.
QString AsOneLine(const QString &text);

// The data file's text is Windows-1252. A description can be saved when it has at most 255
// characters and each one is a Windows-1252 character; the setup dialog refuses other input.
bool IsStorableCharacter(QChar c);
bool IsStorableDescription(const QString &description);

// The data file's name, in the working directory unless the user names another.
inline const QString DataFileName = QStringLiteral("tavio.dat");

// Reads the data file's records into `list`, which is not cleared first. A name that is not
// an ordinary file (missing, a directory, a dangling link) loads nothing and reports nothing.
// The file is only read, never opened for writing. Texts and dates are taken as stored.
// Throws EInOutError when the file cannot be opened or read, and "Read beyond end of file"
// on a last record shorter than 264 bytes; EOutOfResources past Capacity entries; EOutOfMemory
// when memory runs out. In every case the records read before stay in the list.
void LoadList(EventList &list, const QString &fileName = DataFileName);

// LoadList for a caller that must make no message where it runs (a thread working while the
// application object is made, which the messages' translation reads): false where LoadList
// would throw, and the list is then to be dropped. Throws nothing.
bool TryLoadList(EventList &list, const QString &fileName);

// Throws EConvertError for the first description IsStorableDescription refuses, naming it.
void CheckSavable(const EventList &list);

// Which of a chunk of records a filtered load keeps: keep[i] for the record stored with
// dates[i]. Asked once for each chunk of the file rather than once for each record, so that the
// filter's own test runs in its own loop: a large file has a million records. Throws nothing.
using RecordFilter = std::function<void(std::span<const DayNumber> dates, std::span<bool> keep)>;

// LoadList, keeping only the records whose stored date `keep` accepts, and decoding no others:
// the list then holds the entries of a whole load that `keep` accepts, in the same order, as
// the order of the list does not depend on the entries left out. Throws as LoadList does, at
// the same record (every record counts towards Capacity).
void LoadList(EventList &list, const QString &fileName, const RecordFilter &keep);

// Writes every entry, in list order, as one 264-byte record. The new content goes to a
// temporary file beside the old one, is flushed to disk and only then replaces it, so a failed
// save leaves the old file untouched; the replacement keeps the old file's permissions, and a
// symbolic link keeps pointing where it did while its target gets the content.
// Throws EConvertError, before touching any file, for a description IsStorableDescription
// refuses; EInOutError when a file operation fails ("File access denied" for an existing file
// this process may not write, "Disk full" when the data does not fit). `heldLock` is the
// caller's lock of the file, as SafeFileWriter takes it.
void SaveList(const EventList &list, const QString &fileName, FileLock *heldLock = nullptr);

} // namespace tavio
