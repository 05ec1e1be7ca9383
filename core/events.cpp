#include "core/events.h"

#include "core/asciiorder.h"
#include "core/errors.h"
#include "core/parts.h"
#include "core/safefile.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <unicode/ucol.h>

namespace tavio {

namespace {

// One record of the data file, fields back to back:
//   0    1  text length L, 0..255
//   1  255  text, Windows-1252; only the first L bytes mean anything (the rest are written 0)
// 256    8  date, IEEE-754 double, little-endian
constexpr std::size_t RecordSize = 264;
constexpr std::size_t TextOffset = 1;
constexpr std::size_t TextCapacity = 255;
constexpr std::size_t DateOffset = 256;

// Records handled per read or write call, so huge files neither cost one call per record nor
// a buffer the size of the file.
constexpr std::size_t RecordsPerChunk = 4096;
constexpr std::size_t MinRecordsPerChunk = 128;

constexpr auto MaxEntries = static_cast<std::size_t>(EventList::Capacity);

// Our own table rather than QStringDecoder and QStringEncoder: Qt has Windows-1252 only when it
// was built with ICU, and its encoder silently writes '?' for a character saving must refuse.
// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the C1
// control with the same value, as the WHATWG decoder does, so that they too come back out as
// the bytes they were.
constexpr std::array<char16_t, 32> HighControls { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026,
    0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018,
    0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D,
    0x017E, 0x0178 };

char16_t decodeByte(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : char16_t(byte);
}

std::optional<unsigned char> encodeChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        return static_cast<unsigned char>(u);
    }
    const auto found = std::find(HighControls.begin(), HighControls.end(), u);
    if (found == HighControls.end()) {
        return std::nullopt;
    }
    return static_cast<unsigned char>(0x80 + (found - HighControls.begin()));
}

[[noreturn]] void refuseDescription(const QString &description, const QString &reason)
{
    constexpr qsizetype Shown = 40;
    const QString shown
        = description.size() > Shown ? description.left(Shown) + QChar(0x2026) : description;
    throw EConvertError(
        QCoreApplication::translate("tavio::Events", "The event '%1' cannot be saved: %2")
            .arg(shown, reason));
}

void checkStorable(const QString &description)
{
    if (static_cast<std::size_t>(description.size()) > TextCapacity) {
        refuseDescription(description,
            QCoreApplication::translate(
                "tavio::Events", "its description is longer than %1 characters")
                .arg(TextCapacity));
    }
    for (qsizetype i = 0; i < description.size(); ++i) {
        if (!IsStorableCharacter(description.at(i))) {
            const char32_t code = description.at(i).isHighSurrogate() && i + 1 < description.size()
                ? QChar::surrogateToUcs4(description.at(i), description.at(i + 1))
                : char32_t(description.at(i).unicode());
            refuseDescription(description,
                QCoreApplication::translate(
                    "tavio::Events", "the data file has no place for the character U+%1")
                    .arg(QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0')));
        }
    }
}

void putRecord(char *record, const EventEntry &entry)
{
    const QString &text = entry.description;
    std::memset(record, 0, RecordSize);
    record[0] = static_cast<char>(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        record[TextOffset + static_cast<std::size_t>(i)]
            = static_cast<char>(*encodeChar(text.at(i)));
    }
    qToLittleEndian(std::bit_cast<quint64>(entry.item.GetDate()), record + DateOffset);
}

// The date field of a record, without decoding the rest.
DayNumber recordDate(const unsigned char *record)
{
    return std::bit_cast<DayNumber>(qFromLittleEndian<quint64>(record + DateOffset));
}

EventEntry takeRecord(const unsigned char *record)
{
    const std::size_t length = record[0];
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    QChar *out = text.data();
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = QChar(decodeByte(record[TextOffset + i]));
    }
    return EventEntry { std::move(text), TavioItem(recordDate(record)) };
}

struct ReadResult
{
    std::size_t got = 0;
    int error = 0; // the errno of a failed read, 0 when the file only ended
};

// Fills `size` bytes unless the file ends or a read fails first. The bytes got before a failure
// are handed back with it: the records they hold were read before the failure and are kept.
ReadResult readFully(int fd, unsigned char *buffer, std::size_t size)
{
    ReadResult result;
    while (result.got < size) {
        const ssize_t n = ::read(fd, buffer + result.got, size - result.got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        result.got += static_cast<std::size_t>(n);
    }
    return result;
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // The errno of a failed close, else 0. Linux releases the descriptor even when close
    // fails, so it is never retried.
    int close() { return ::close(std::exchange(m_fd, -1)) != 0 ? errno : 0; }

private:
    int m_fd;
};

// Why a read of the records stopped before the file's end; the records before it were read.
// A value rather than an exception, so that a caller that must not make a message where it runs
// (a thread started before the application object) can read too.
struct ReadFailure
{
    enum Kind { None, System, TooMany, CutShort };
    Kind kind = None;
    int error = 0; // the errno of a System failure
};

std::exception_ptr exceptionOf(const ReadFailure &failure)
{
    switch (failure.kind) {
    case ReadFailure::None:
        return {};
    case ReadFailure::TooMany:
        return std::make_exception_ptr(EOutOfResources());
    case ReadFailure::CutShort:
        return std::make_exception_ptr(EInOutError(EInOutError::ReadBeyondEnd));
    case ReadFailure::System:
        break;
    }
    return std::make_exception_ptr(EInOutError::fromErrno(failure.error));
}

// Every record counts towards the capacity, kept or not, so that a filtered load stops where a
// whole one does. Throws nothing but std::bad_alloc.
ReadFailure readRecords(
    const QString &fileName, std::vector<EventEntry> &read, const RecordFilter *keep)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info
    { };
    // Only an ordinary file counts; anything else is the first run's missing file.
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    // O_NONBLOCK: should a FIFO take the file's place after the check, opening it must not hang.
    Descriptor file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        return { ReadFailure::System, errno };
    }
    if (::fstat(file.get(), &info) != 0) {
        return { ReadFailure::System, errno };
    }
    if (!S_ISREG(info.st_mode)) {
        return {};
    }
    // The records come in bounded chunks. The list is given room for the records the file
    // states, at most the capacity, so that it is not copied at every doubling: room that a
    // filter, or a file cut short or sparse, never fills is never written, and costs no memory.
    // The buffer is an eighth of the file, within bounds: each page of it costs a fault when
    // first written, which for a small file costs more than the few more reads, and it is not
    // cleared first, which would touch every page for nothing.
    const auto stated = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    read.reserve(read.size() + std::min(stated / RecordSize, MaxEntries));
    const std::size_t bufferSize = std::clamp((stated / RecordSize / 8 + 1) * RecordSize,
        RecordSize * MinRecordsPerChunk, RecordSize * RecordsPerChunk);
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(bufferSize);
    const std::size_t chunkRecords = bufferSize / RecordSize;
    std::unique_ptr<DayNumber[]> dates;
    std::unique_ptr<bool[]> kept;
    if (keep) {
        dates = std::make_unique_for_overwrite<DayNumber[]>(chunkRecords);
        kept = std::make_unique_for_overwrite<bool[]>(chunkRecords);
    }
    std::size_t records = 0;
    for (;;) {
        const auto [got, error] = readFully(file.get(), buffer.get(), bufferSize);
        const std::size_t whole = got / RecordSize;
        if (keep) {
            for (std::size_t r = 0; r < whole; ++r) {
                dates[r] = recordDate(buffer.get() + r * RecordSize);
            }
            (*keep)(std::span(dates.get(), whole), std::span(kept.get(), whole));
        }
        for (std::size_t r = 0; r < whole; ++r) {
            if (records >= MaxEntries) {
                return { ReadFailure::TooMany };
            }
            ++records;
            if (keep && !kept[r]) {
                continue;
            }
            read.push_back(takeRecord(buffer.get() + r * RecordSize));
        }
        if (error != 0) {
            return { ReadFailure::System, error };
        }
        if (got % RecordSize != 0) {
            return { ReadFailure::CutShort };
        }
        if (got < bufferSize) {
            break;
        }
    }
    if (const int error = file.close(); error != 0) {
        return { ReadFailure::System, error };
    }
    return {};
}

} // namespace

// The list's collation: Qt's collator, and ICU's set up exactly as QCollator sets up its own for
// the locale, for what QCollator does not offer: sort keys written into a buffer of ours rather
// than two allocations per key, and ICU's own equality, without QCollator's rule that the empty
// text comes first. Each is opened when first used, by whichever thread uses it first: opening
// ICU's collation takes half a millisecond, and the window's empty list, replaced by the one read
// ahead, never collates. Texts of printable ASCII, in a language that orders them as ICU's root
// collation does, need neither (core/asciiorder.h).
class ListCollation
{
public:
    explicit ListCollation(const QLocale &locale)
        : m_locale(locale)
        , m_asciiAsRoot(AsciiOrderAppliesTo(locale))
    { }
    ~ListCollation()
    {
        if (m_icu) {
            ucol_close(m_icu);
        }
    }
    ListCollation(const ListCollation &) = delete;
    ListCollation &operator=(const ListCollation &) = delete;

    // Opens both now, on this thread.
    void open() const
    {
        qt();
        icu();
    }

    // Qt's comparison, ignoring letter case; for two texts of printable ASCII the same order,
    // without opening it.
    int compare(const QString &a, const QString &b) const
    {
        if (ordersAsAscii(a) && ordersAsAscii(b)) {
            return CompareAscii(a, b);
        }
        return qt().compare(a, b);
    }

    // Whether `text` is ordered without ICU, by CompareAscii and AsciiSortKey.
    bool ordersAsAscii(const QString &text) const
    {
        return m_asciiAsRoot && IsPrintableAscii(text);
    }

    // Whether ICU's collator opened: the three below need it.
    bool valid() const { return icu() != nullptr; }

    // The key's length, its final 0 byte included; when that exceeds `capacity`, nothing useful
    // is written and the caller asks again with room enough.
    int sortKey(const QString &text, unsigned char *key, int capacity) const
    {
        return ucol_getSortKey(icu(), reinterpret_cast<const UChar *>(text.constData()),
            static_cast<int32_t>(text.size()), key, capacity);
    }

    bool equal(const QString &a, const QString &b) const
    {
        if (ordersAsAscii(a) && ordersAsAscii(b)) {
            return CompareAscii(a, b) == 0;
        }
        return ucol_strcoll(icu(), reinterpret_cast<const UChar *>(a.constData()),
                   static_cast<int32_t>(a.size()), reinterpret_cast<const UChar *>(b.constData()),
                   static_cast<int32_t>(b.size()))
            == UCOL_EQUAL;
    }

private:
    const QCollator &qt() const
    {
        std::call_once(m_qtOpening, [this] {
            m_qt.emplace(m_locale);
            m_qt->setCaseSensitivity(Qt::CaseInsensitive);
            // QCollator sets itself up again at the first comparison of two texts after a
            // setting changes: here, so that no two threads ever do.
            m_qt->compare(QStringLiteral("a"), QStringLiteral("b"));
        });
        return *m_qt;
    }

    UCollator *icu() const
    {
        std::call_once(m_icuOpening, [this] {
            UErrorCode status = U_ZERO_ERROR;
            const QByteArray name = m_locale.bcp47Name().replace(u'-', u'_').toLatin1();
            UCollator *opened = ucol_open(name.constData(), &status);
            if (U_FAILURE(status)) {
                return;
            }
            const std::pair<UColAttribute, UColAttributeValue> attributes[] {
                { UCOL_NORMALIZATION_MODE, UCOL_ON }, { UCOL_STRENGTH, UCOL_SECONDARY },
                { UCOL_NUMERIC_COLLATION, UCOL_OFF },
                { UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE }
            };
            for (const auto &[attribute, value] : attributes) {
                status = U_ZERO_ERROR;
                ucol_setAttribute(opened, attribute, value, &status);
            }
            m_icu = opened;
        });
        return m_icu;
    }

    QLocale m_locale;
    bool m_asciiAsRoot;
    mutable std::once_flag m_qtOpening;
    mutable std::optional<QCollator> m_qt;
    mutable std::once_flag m_icuOpening;
    mutable UCollator *m_icu = nullptr;
};

namespace {

// An entry's place in the sort: the first 24 bytes of its sort key side by side with it, so that
// most comparisons look at no other memory, and where the rest of the key lies. A key holds no
// 0 byte but its last, so zeros after a short key compare as the key itself would.
struct KeyedPosition
{
    quint64 head[3];
    quint32 rest; // offset of the key's bytes from the 25th on, in the buffer of key tails
    quint32 position;
};
constexpr std::size_t KeyHeadSize = sizeof(KeyedPosition::head);

// The order of keyed places whose tails lie in `tail`: by key, then by position, which makes
// the sort stable.
struct KeyOrder
{
    const unsigned char *tail;

    bool operator()(const KeyedPosition &a, const KeyedPosition &b) const
    {
        for (std::size_t word = 0; word < std::size(a.head); ++word) {
            if (a.head[word] != b.head[word]) {
                return a.head[word] < b.head[word];
            }
        }
        // The heads' last byte is 0 only for keys that have ended by then, and both have.
        if ((a.head[std::size(a.head) - 1] & 0xFF) != 0) {
            const int order = std::strcmp(reinterpret_cast<const char *>(tail + a.rest),
                reinterpret_cast<const char *>(tail + b.rest));
            if (order != 0) {
                return order < 0;
            }
        }
        return a.position < b.position;
    }
};

// From this many entries on, the keys are made and sorted by up to this many threads.
constexpr std::size_t KeysInParallelFrom = 20000;
constexpr std::size_t MaxKeyThreads = 8;

// How many entries ahead the sorted list asks for the one it will move.
constexpr std::size_t GatherAhead = 16;

// Whether every text of `entries` is ordered without ICU.
bool allOrderAsAscii(const ListCollation &collation, const std::vector<EventEntry> &entries)
{
    return std::all_of(entries.begin(), entries.end(), [&collation](const EventEntry &entry) {
        return collation.ordersAsAscii(entry.description);
    });
}

// Whose keys a sort compares: ICU's, or for a list of printable ASCII that orders it as ICU's
// root collation does, AsciiSortKey's. The two never meet in one sort.
enum class KeyKind { Icu, Ascii };

// The keys of entries [begin, end) into the same places, their tails into `tails` with offsets
// counted from its start.
void makeKeys(const ListCollation &keys, KeyKind kind, const std::vector<EventEntry> &entries,
    std::size_t begin, std::size_t end, std::vector<KeyedPosition> &places,
    std::vector<unsigned char> &tails)
{
    std::vector<unsigned char> key(1024);
    for (std::size_t i = begin; i < end; ++i) {
        const QString &text = entries[i].description;
        int length = 0;
        if (kind == KeyKind::Ascii) {
            key.resize(std::max(key.size(), static_cast<std::size_t>(text.size()) + 1));
            AsciiSortKey(text, key.data());
            length = int(text.size()) + 1;
        } else {
            length = keys.sortKey(text, key.data(), int(key.size()));
            if (length > int(key.size())) {
                key.resize(static_cast<std::size_t>(length));
                length = keys.sortKey(text, key.data(), int(key.size()));
            }
        }
        const auto size = static_cast<std::size_t>(std::max(length, 0));
        unsigned char head[KeyHeadSize] = {};
        std::memcpy(head, key.data(), std::min(size, KeyHeadSize));
        KeyedPosition &place = places[i];
        for (std::size_t word = 0; word < std::size(place.head); ++word) {
            place.head[word] = qFromBigEndian<quint64>(head + 8 * word);
        }
        place.position = static_cast<quint32>(i);
        place.rest = 0;
        if (size > KeyHeadSize) {
            if (tails.size() > std::numeric_limits<quint32>::max() - size) {
                throw EOutOfResources();
            }
            place.rest = static_cast<quint32>(tails.size());
            tails.insert(tails.end(), key.begin() + KeyHeadSize, key.begin() + size);
        }
    }
}

} // namespace

const QString TrimSet = QStringLiteral(" !,.:;?");

EventList::EventList()
    : EventList(QLocale::system())
{ }

EventList::EventList(const QLocale &collation)
{
    QLocale locale = collation;
    // Qt's collator for the C locale compares code points, which would put 'émile' after 'Zoe';
    // a user who set no language still expects letters with accents beside their base letters,
    // which is what ICU's root collation (that of English) gives.
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    m_collation = std::make_shared<const ListCollation>(locale);
}

void EventList::checkIndex(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError();
    }
}

void EventList::OpenCollation() const
{
    m_collation->open();
}

bool EventList::less(const QString &a, const QString &b) const
{
    return m_collation->compare(a, b) < 0;
}

const std::vector<EventEntry> &EventList::entries() const
{
    static const std::vector<EventEntry> none;
    return m_entries ? *m_entries : none;
}

std::vector<EventEntry> &EventList::entriesToChange()
{
    if (!m_entries) {
        m_entries = std::make_shared<std::vector<EventEntry>>();
    } else if (m_entries.use_count() > 1) {
        m_entries = std::make_shared<std::vector<EventEntry>>(*m_entries);
    } else {
        // The count is read relaxed; a copy just dropped on another thread must have finished
        // reading before these entries change.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *m_entries;
}

QString EventList::Description(int index) const
{
    checkIndex(index);
    return entries()[static_cast<std::size_t>(index)].description;
}

const EventEntry &EventList::Entry(int index) const
{
    checkIndex(index);
    return entries()[static_cast<std::size_t>(index)];
}

bool EventList::AllDatesDecode() const
{
    return std::all_of(entries().begin(), entries().end(),
        [](const EventEntry &entry) { return DecodesToADay(entry.item.GetDate()); });
}

const TavioItem &EventList::Item(int index) const
{
    checkIndex(index);
    return entries()[static_cast<std::size_t>(index)].item;
}

int EventList::Insert(const QString &description, const TavioItem &item)
{
    if (entries().size() >= MaxEntries) {
        throw EOutOfResources();
    }
    std::vector<EventEntry> &own = entriesToChange();
    const auto place = std::upper_bound(
        own.begin(), own.end(), description, [this](const QString &text, const EventEntry &entry) {
            return less(text, entry.description);
        });
    const auto inserted = own.insert(place, EventEntry { description, item });
    return static_cast<int>(inserted - own.begin());
}

void EventList::InsertAll(std::vector<EventEntry> entries)
{
    if (entries.size() > MaxEntries - this->entries().size()) {
        throw EOutOfResources();
    }
    // Inserting one by one after the equal entries is exactly a stable sort of the new entries
    // merged behind the old ones.
    const auto byText = [this](const EventEntry &a, const EventEntry &b) {
        return less(a.description, b.description);
    };
    // A file written by SaveList is already in order: then one comparison per entry is all.
    // Texts all of printable ASCII are found so once, not at each comparison.
    const auto byAscii = [](const EventEntry &a, const EventEntry &b) {
        return CompareAscii(a.description, b.description) < 0;
    };
    const bool asAscii = allOrderAsAscii(*m_collation, entries);
    const bool inOrder = asAscii ? std::is_sorted(entries.begin(), entries.end(), byAscii)
                                 : std::is_sorted(entries.begin(), entries.end(), byText);
    if (!inOrder) {
        sortByKeys(entries, asAscii);
    }
    if (this->entries().empty()) {
        m_entries = std::make_shared<std::vector<EventEntry>>(std::move(entries));
        return;
    }
    std::vector<EventEntry> &own = entriesToChange();
    const auto oldCount = static_cast<std::ptrdiff_t>(own.size());
    own.insert(own.end(), std::make_move_iterator(entries.begin()),
        std::make_move_iterator(entries.end()));
    std::inplace_merge(own.begin(), own.begin() + oldCount, own.end(), byText);
}

// Sort keys compare as bytes, far faster than collating the texts at every comparison of the
// sort; making the keys is linear. Ties go by position, which makes the sort stable.
void EventList::sortByKeys(std::vector<EventEntry> &entries, bool asAscii) const
{
    const KeyKind kind = asAscii ? KeyKind::Ascii : KeyKind::Icu;
    if (kind == KeyKind::Icu && !m_collation->valid()) {
        std::stable_sort(
            entries.begin(), entries.end(), [this](const EventEntry &a, const EventEntry &b) {
                return less(a.description, b.description);
            });
        return;
    }
    std::vector<KeyedPosition> places(entries.size());
    // ICU's keys cost most of the sort: a long list has them made by a few threads at once, each
    // on its own part and into its own buffer of tails.
    const std::size_t parts = entries.size() >= KeysInParallelFrom
        ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxKeyThreads)
        : 1;
    std::vector<std::vector<unsigned char>> partTails(parts);
    std::vector<std::exception_ptr> failures(parts);
    // Each part is sorted where its keys were made, while they are in cache.
    const auto makePart = [&](std::size_t part) {
        try {
            const std::size_t begin = entries.size() * part / parts;
            const std::size_t end = entries.size() * (part + 1) / parts;
            makeKeys(*m_collation, kind, entries, begin, end, places, partTails[part]);
            std::sort(places.begin() + static_cast<std::ptrdiff_t>(begin),
                places.begin() + static_cast<std::ptrdiff_t>(end),
                KeyOrder { partTails[part].data() });
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    RunInParts(parts, makePart);
    for (const std::exception_ptr &failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    // One buffer of tails, the later parts' offsets moved along.
    std::vector<unsigned char> tails = std::move(partTails[0]);
    for (std::size_t part = 1; part < parts; ++part) {
        const std::size_t base = tails.size();
        if (base + partTails[part].size() > std::numeric_limits<quint32>::max()) {
            throw EOutOfResources();
        }
        tails.insert(tails.end(), partTails[part].begin(), partTails[part].end());
        for (std::size_t i = entries.size() * part / parts,
                         end = entries.size() * (part + 1) / parts;
             i < end; ++i) {
            places[i].rest += static_cast<quint32>(base);
        }
    }
    // The parts' sorted runs merged pairwise, round by round.
    const KeyOrder byKey { tails.data() };
    for (std::size_t width = 1; width < parts; width *= 2) {
        for (std::size_t part = 0; part + width < parts; part += 2 * width) {
            const auto at = [&](std::size_t boundary) {
                return places.begin()
                    + static_cast<std::ptrdiff_t>(
                        places.size() * std::min(boundary, parts) / parts);
            };
            std::inplace_merge(at(part), at(part + width), at(part + 2 * width), byKey);
        }
    }
    std::vector<EventEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        // The entries come from all over the list: asked for ahead, they arrive in time.
        if (i + GatherAhead < places.size()) {
            __builtin_prefetch(&entries[places[i + GatherAhead].position]);
        }
        sorted.push_back(std::move(entries[places[i].position]));
    }
    entries = std::move(sorted);
}

bool EventList::CollatesWithPrevious(int index) const
{
    checkIndex(index);
    if (index == 0) {
        return false;
    }
    const QString &a = entries()[static_cast<std::size_t>(index) - 1].description;
    const QString &b = entries()[static_cast<std::size_t>(index)].description;
    if (a == b) {
        return true;
    }
    return m_collation->valid() ? m_collation->equal(a, b) : m_collation->compare(a, b) == 0;
}

void EventList::Delete(int index)
{
    checkIndex(index);
    std::vector<EventEntry> &own = entriesToChange();
    own.erase(own.begin() + index);
}

void EventList::Clear()
{
    m_entries.reset();
}

std::vector<EventEntry> EventList::TakeEntries()
{
    std::vector<EventEntry> taken = std::move(entriesToChange());
    m_entries.reset();
    return taken;
}

QString TrimLeading(const QString &s, const QString &set)
{
    qsizetype i = 0;
    while (i + 1 < s.size() && set.contains(s.at(i))) {
        ++i;
    }
    return s.mid(i);
}

QString TrimTrailing(const QString &s, const QString &set)
{
    qsizetype j = s.size();
    while (j > 0 && set.contains(s.at(j - 1))) {
        --j;
    }
    return s.left(j);
}

QString TrimDescription(const QString &s)
{
    return TrimTrailing(TrimLeading(s, TrimSet), TrimSet);
}

QString AsOneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
        }
    }
    return line.simplified();
}

bool IsStorableCharacter(QChar c)
{
    return encodeChar(c).has_value();
}

bool IsStorableDescription(const QString &description)
{
    return static_cast<std::size_t>(description.size()) <= TextCapacity
        && std::all_of(description.begin(), description.end(), IsStorableCharacter);
}

namespace {

void loadList(EventList &list, const QString &fileName, const RecordFilter *keep)
{
    std::vector<EventEntry> read;
    std::exception_ptr failure;
    try {
        failure = exceptionOf(readRecords(fileName, read, keep));
    } catch (const std::bad_alloc &) {
        failure = std::make_exception_ptr(EOutOfMemory());
    }
    // What was read before a failure is kept, as if it had been inserted as it came.
    try {
        list.InsertAll(std::move(read));
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

void LoadList(EventList &list, const QString &fileName)
{
    loadList(list, fileName, nullptr);
}

void LoadList(EventList &list, const QString &fileName, const RecordFilter &keep)
{
    loadList(list, fileName, &keep);
}

bool TryLoadList(EventList &list, const QString &fileName)
{
    try {
        std::vector<EventEntry> read;
        if (readRecords(fileName, read, nullptr).kind != ReadFailure::None
            || read.size() > MaxEntries - static_cast<std::size_t>(list.Count())) {
            return false;
        }
        list.InsertAll(std::move(read));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void CheckSavable(const EventList &list)
{
    for (int i = 0; i < list.Count(); ++i) {
        checkStorable(list.Description(i));
    }
}

void SaveList(const EventList &list, const QString &fileName, FileLock *heldLock)
{
    CheckSavable(list);
    SafeFileWriter file(fileName, heldLock);
    std::vector<char> buffer;
    buffer.reserve(RecordSize * std::min<std::size_t>(RecordsPerChunk, list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const std::size_t at = buffer.size();
        buffer.resize(at + RecordSize);
        putRecord(buffer.data() + at, EventEntry { list.Description(i), list.Item(i) });
        if (buffer.size() == RecordSize * RecordsPerChunk) {
            file.write(buffer.data(), buffer.size());
            buffer.clear();
        }
    }
    file.write(buffer.data(), buffer.size());
    file.commit();
}

} // namespace tavio
