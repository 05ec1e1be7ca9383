/*
 * Checks the event list and its data file: trimming, sort order, loading and saving down to the
 * byte, and the error codes and messages that come with failures. Most load tests build raw
 * records with record(), write them to a workspace of their own, load them and compare texts and
 * date bits, so a mistake in the reader cannot be hidden by a matching one in the writer. Dates
 * often serve as labels that tell entries with equal texts apart. Tests that need a failing read
 * or fewer privileges run in a child process and compare the text it reports. The read() defined
 * here serves the whole process and interferes only while readFault is armed.
 */
#include "core/dates.h"
#include "core/errors.h"
#include "core/events.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tavio;
using tavio::test::descriptions;
using tavio::test::keepingEach;
using tavio::test::otherFilesIn;
using tavio::test::readFile;
using tavio::test::ScopedWorkspace;
using tavio::test::writeFile;

namespace {

// One length byte, 255 text bytes and an eight-byte date: 1 + 255 + 8 = 264.
constexpr int RecordSize = 264;

// One record as the data file holds it. `lengthByte` may claim more than `text` holds; the
// text bytes after the given ones are `filler`.
QByteArray record(const QByteArray &text, DayNumber date, int lengthByte = -1, char filler = 0)
{
    QByteArray bytes(RecordSize, filler);
    // A negative `lengthByte` means the true length of the text. Any other value is written as it
    // stands, so 255 with an empty text claims 255 bytes of filler.
    bytes[0] = static_cast<char>(lengthByte < 0 ? text.size() : lengthByte);
    // As many bytes are replaced as are put in, so the record keeps its size. A text of up to 255
    // bytes ends before the date at offset 256.
    bytes.replace(1, text.size(), text);
    const auto bits = std::bit_cast<quint64>(date);
    for (int i = 0; i < 8; ++i) {
        // Lowest byte first, whatever the byte order of the machine, since the shift works on the
        // value and not on memory.
        bytes[256 + i] = static_cast<char>(bits >> (8 * i));
    }
    return bytes;
}

// Dates are compared as bits because a NaN is unequal to itself and -0.0 equals 0.0, so comparing
// doubles would fail or pass wrongly.
QList<quint64> dateBits(const EventList &list)
{
    QList<quint64> bits;
    for (int i = 0; i < list.Count(); ++i) {
        bits.append(std::bit_cast<quint64>(list.Item(i).GetDate()));
    }
    return bits;
}

EventList listOf(const QStringList &texts)
{
    EventList list;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Each date is 730120 plus the position in `texts`, so it still tells the order of
        // insertion after the list has sorted the entries.
        list.Insert(texts[i], TavioItem(730120 + static_cast<double>(i)));
    }
    return list;
}

QByteArray countReport(const EventList &list)
{
    return "loaded " + QByteArray::number(list.Count());
}

// While armed, reads of the one file it names deliver `budget` bytes and then fail with EIO,
// as a disk fails at a bad block part-way through a file. No file system here fails that way
// on demand, so the fault is put in at the system call.
struct ReadFault
{
    bool armed = false;
    // Device and inode together name one file, whichever path or descriptor it is read through.
    dev_t device = 0;
    ino_t inode = 0;
    // Bytes still to be delivered; read() takes off what each call got.
    std::size_t budget = 0;
};
// A global, because read() has the signature of the C library and no other way to be told what to
// do.
ReadFault readFault;

} // namespace

// Defined in the program, this read() takes the place of the C library's for every caller in the
// process, Qt included; unarmed, it is the bare system call.
extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    // The word struct is needed, since the function stat hides the type of the same name.
    struct stat info
    { };
    // The flag is tested first, so unarmed reads cost no extra system call.
    if (readFault.armed && ::fstat(fd, &info) == 0 && info.st_dev == readFault.device
        && info.st_ino == readFault.inode) {
        // Fails the way the kernel does, with -1 and errno set, so callers take their ordinary
        // error path.
        if (readFault.budget == 0) {
            errno = EIO;
            return -1;
        }
        // A request that reaches past the budget is cut short. With a budget of 132, a read of 264
        // bytes gets 132, and the next one fails.
        count = std::min(count, readFault.budget);
        const auto got = static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, count));
        // An error or the end of the file leaves the budget as it is; subtracting -1 would raise
        // it.
        if (got > 0) {
            readFault.budget -= static_cast<std::size_t>(got);
        }
        return got;
    }
    // The system call is made directly, because calling ::read here would come back to this
    // function without end.
    return static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, count));
}

class TestEvents : public QObject
{
    Q_OBJECT

private slots:
    void recordLayout();

    void trim_data();
    void trim();
    void asOneLine_data();
    void asOneLine();

    void sortedOrder_data();
    void sortedOrder();
    void insertReturnsPosition_data();
    void insertReturnsPosition();
    void bulkInsertMatchesOneByOne();
    void copiesChangeApart_data();
    void copiesChangeApart();
    void bulkInsertOrderAsBefore_data();
    void bulkInsertOrderAsBefore();
    void indexOutOfBounds_data();
    void indexOutOfBounds();

    void loadNothing_data();
    void loadNothing();
    void loadKeepsExistingEntries();
    void loadTakesTextsAsStored_data();
    void loadTakesTextsAsStored();
    void loadIncompleteRecord_data();
    void loadIncompleteRecord();
    void loadAnyBytes();
    void loadFilteredIsSubsequence_data();
    void loadFilteredIsSubsequence();
    void loadFilteredIncompleteRecord();
    void loadReadOnlyFile();
    void loadRefused();
    void loadReadFailingPartWay_data();
    void loadReadFailingPartWay();

    void everyByteRoundTrips();
    void datesRoundTripBitForBit_data();
    void datesRoundTripBitForBit();
    void saveAndLoadRoundTrip();
    void saveEmptyList_data();
    void saveEmptyList();
    void saveRefusesUnstorable_data();
    void saveRefusesUnstorable();
    void storableDescriptions_data();
    void storableDescriptions();
    void saveKeepsPermissions();
    void saveNewFileFollowsUmask();
    void saveThroughSymbolicLink_data();
    void saveThroughSymbolicLink();
    void saveErrors_data();
    void saveErrors();
    void saveRefusedAccess_data();
    void saveRefusedAccess();

    void errnoMapping_data();
    void errnoMapping();
    void codeMessages_data();
    void codeMessages();
    void listFullMessage();
};

// Writes the expected bytes out by hand rather than with record(), so the layout is fixed
// independently of the helper the other tests trust.
void TestEvents::recordLayout()
{
    ScopedWorkspace workspace;
    EventList list;
    list.Insert(QStringLiteral("Ab\u20AC\u00E9"), TavioItem(730120)); // 1 January 2000
    SaveList(list, QStringLiteral("tavio.dat"));

    QByteArray expected(RecordSize, '\0');
    // The length counts stored bytes, one for each character in Windows-1252. The same text would
    // take 7 bytes in UTF-8.
    expected[0] = 4;
    expected[1] = 'A';
    expected[2] = 'b';
    // The euro sign, U+20AC, is byte 0x80 in Windows-1252, while é keeps its Latin-1 value 0xE9.
    expected[3] = '\x80';
    expected[4] = '\xE9';
    const QByteArray date = QByteArray::fromHex("0000000010482641"); // 730120.0, little-endian
    expected.replace(256, 8, date);
    // The whole record is compared, so the text bytes after the fourth have to be zero too. Hex
    // keeps a failure readable.
    QCOMPARE(readFile(QStringLiteral("tavio.dat")).toHex(' '), expected.toHex(' '));
}

void TestEvents::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("set");
    // The three expected results: trimmed at the start only, at the end only, and by
    // TrimDescription.
    QTest::addColumn<QString>("leading");
    QTest::addColumn<QString>("trailing");
    QTest::addColumn<QString>("description");

    const QString set = TrimSet;
    QTest::newRow("empty") << "" << set << ""
                           << ""
                           << "";
    QTest::newRow("nothing to trim") << "Wedding" << set << "Wedding"
                                     << "Wedding"
                                     << "Wedding";
    QTest::newRow("both ends") << " Mum's birthday! " << set << "Mum's birthday! "
                               << " Mum's birthday"
                               << "Mum's birthday";
    // Trimming the start leaves the last character even when it is in the set, so "?" remains.
    // Trimming the end takes everything, and so the description is empty.
    QTest::newRow("only trim characters") << "...!?" << set << "?"
                                          << ""
                                          << "";
    QTest::newRow("single trim character") << "!" << set << "!"
                                           << ""
                                           << "";
    QTest::newRow("inside kept") << "a, b" << set << "a, b"
                                 << "a, b"
                                 << "a, b";
    QTest::newRow("every trim character") << " !,.:;?x?;:.,! " << set << "x?;:.,! "
                                          << " !,.:;?x"
                                          << "x";
    QTest::newRow("not in the set") << "-x-" << set << "-x-"
                                    << "-x-"
                                    << "-x-";
    // The last column is not checked in this row, because TrimDescription takes no set of its own.
    QTest::newRow("own set") << "xxaxx"
                             << "x"
                             << "axx"
                             << "xxa"
                             << "xxaxx";
}

void TestEvents::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, set);
    QFETCH(QString, leading);
    QFETCH(QString, trailing);
    QFETCH(QString, description);
    QCOMPARE(TrimLeading(text, set), leading);
    QCOMPARE(TrimTrailing(text, set), trailing);
    // TrimDescription can be compared only where the row uses the set it works with.
    if (set == TrimSet) {
        QCOMPARE(TrimDescription(text), description);
    }
}

void TestEvents::asOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("tab and line feed") << "Tab\there\nnew line"
                                       << "Tab here new line";
    QTest::newRow("runs and ends") << " \r\n Ann  \t Lee \n"
                                   << "Ann Lee";
    // One control character of each sort: U+0001, DEL, and U+0085 and U+009F given as UTF-8 bytes.
    // Each becomes one space.
    QTest::newRow("other controls")
        << QString::fromUtf8("a\001b\177c\302\205d\302\237e") << "a b c d e";
    QTest::newRow("no-break space") << QString::fromUtf8("Ann\u00a0Lee") << "Ann Lee";
    // Unlike TrimDescription, AsOneLine leaves punctuation at the ends alone.
    QTest::newRow("punctuation kept") << "!Ann!"
                                      << "!Ann!";
    QTest::newRow("only blanks") << " \t\x02 "
                                 << "";
}

void TestEvents::asOneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(AsOneLine(text), line);
}

void TestEvents::sortedOrder_data()
{
    QTest::addColumn<QStringList>("inserted");
    QTest::addColumn<QStringList>("sorted");

    // By character code Z comes before a, so this row fails under a plain comparison.
    QTest::newRow("case ignored") << QStringList { "Zoe", "adam" } << QStringList { "adam", "Zoe" };
    QTest::newRow("accent beside its letter") << QStringList { "Zoe", "\u00E9mile", "Emile",
        "Adam" } << QStringList { "Adam", "Emile", "\u00E9mile", "Zoe" };
    // The three compare equal, so the order of insertion has to decide, and the expected list is
    // the same as the inserted one.
    QTest::newRow("equal texts keep their order")
        << QStringList { "emile", "EMILE", "Emile" } << QStringList { "emile", "EMILE", "Emile" };
    QTest::newRow("prefix first") << QStringList { "Wedding day", "Wedding" }
                                  << QStringList { "Wedding", "Wedding day" };
    QTest::newRow("empty first") << QStringList { "a", "" } << QStringList { "", "a" };
}

// Takes the same texts through Insert one at a time and through LoadList in bulk, because both
// ways have to end in the same order.
void TestEvents::sortedOrder()
{
    QFETCH(QStringList, inserted);
    QFETCH(QStringList, sorted);
    ScopedWorkspace workspace;

    QCOMPARE(descriptions(listOf(inserted)), sorted);

    QByteArray file;
    for (const QString &text : inserted) {
        // Latin-1 is enough here: the only accented letter in the rows, é, has the same byte in
        // Windows-1252. The equal dates leave the order to the text.
        file += record(text.toLatin1(), 730120);
    }
    writeFile(QStringLiteral("tavio.dat"), file);
    EventList loaded;
    LoadList(loaded);
    QCOMPARE(descriptions(loaded), sorted);
}

void TestEvents::insertReturnsPosition_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("position");

    QTest::newRow("into empty") << QStringList {} << "a" << 0;
    QTest::newRow("before all") << QStringList { "b", "c" } << "a" << 0;
    QTest::newRow("between") << QStringList { "a", "c" } << "b" << 1;
    QTest::newRow("after all") << QStringList { "a", "b" } << "c" << 2;
    // A new entry goes behind the ones it compares equal to: "b" passes both "b" and "B" and lands
    // at 3, before "c".
    QTest::newRow("after equal ones") << QStringList { "a", "b", "B", "c" } << "b" << 3;
}

void TestEvents::insertReturnsPosition()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, inserted);
    QFETCH(int, position);
    EventList list = listOf(existing);
    // The returned position is then used to read the entry back, so a wrong return value cannot
    // pass just because the list is sorted.
    QCOMPARE(list.Insert(inserted, TavioItem(1)), position);
    QCOMPARE(list.Description(position), inserted);
    QCOMPARE(list.Item(position).GetDate(), 1.0);
    QCOMPARE(list.Count(), existing.size() + 1);
}

using ListChange = std::function<void(EventList &)>;

void TestEvents::copiesChangeApart_data()
{
    QTest::addColumn<ListChange>("change");
    QTest::addColumn<QStringList>("changed");
    const auto entry = [](const char *text) {
        return EventEntry { QString::fromLatin1(text), TavioItem(1) };
    };
    // Each change is applied to a list of anna, carl and dora, and the second column is what that
    // list has to hold afterwards.
    QTest::newRow("insert") << ListChange([](EventList &list) { list.Insert("bob", TavioItem(1)); })
                            << QStringList { "anna", "bob", "carl", "dora" };
    // The two entries are given out of order, so InsertAll has to sort them as well as merge them
    // in.
    QTest::newRow("insert all") << ListChange([entry](EventList &list) {
        list.InsertAll({ entry("eve"), entry("abe") });
    }) << QStringList { "abe", "anna", "carl", "dora", "eve" };
    QTest::newRow("delete") << ListChange([](EventList &list) { list.Delete(1); })
                            << QStringList { "anna", "dora" };
    QTest::newRow("clear") << ListChange([](EventList &list) { list.Clear(); }) << QStringList {};
    QTest::newRow("take") << ListChange([](EventList &list) { list.TakeEntries(); })
                          << QStringList {};
    QTest::newRow("assigned over")
        << ListChange([](EventList &list) { list = listOf({ "zed" }); }) << QStringList { "zed" };
}

void TestEvents::copiesChangeApart()
{
    QFETCH(ListChange, change);
    QFETCH(QStringList, changed);
    const QStringList texts { "anna", "carl", "dora" };
    // Whichever of the two changes, the other keeps what both held.
    for (const bool changeTheCopy : { true, false }) {
        EventList original = listOf(texts);
        // The copy is made before the change. If the two lists shared storage, the change would
        // show in both.
        EventList copy = original;
        change(changeTheCopy ? copy : original);
        QCOMPARE(descriptions(changeTheCopy ? copy : original), changed);
        QCOMPARE(descriptions(changeTheCopy ? original : copy), texts);
        // The texts could survive while dates were overwritten, so these are compared with those
        // of a freshly built list.
        QCOMPARE(dateBits(changeTheCopy ? original : copy), dateBits(listOf(texts)));
    }
    // A list moved from is empty and as good as new.
    EventList moved = listOf(texts);
    EventList target = std::move(moved);
    QCOMPARE(descriptions(target), texts);
    QCOMPARE(moved.Count(), 0); // NOLINT(bugprone-use-after-move): what it is left as is the point
    // Position 0 shows that no old entries are left in the way, and the check after it that the
    // insertion did not reach `target`.
    QCOMPARE(moved.Insert("x", TavioItem(1)), 0);
    QCOMPARE(descriptions(target), texts);
}

// Holds the bulk path of LoadList against 2000 single calls of Insert, with each date telling
// which of several equal texts an entry is.
void TestEvents::bulkInsertMatchesOneByOne()
{
    ScopedWorkspace workspace;
    // Few distinct words in many letter cases, so that most entries have equal neighbours
    // whose order only the insertion order decides.
    const QStringList words { "anna", "\u00C9mile", "emile", "Bob", "b\u00F6b", "zo\u00EB", "Zoe" };
    // A fixed seed, so a failure comes back with the same texts on the next run.
    QRandomGenerator random(1997);
    EventList oneByOne;
    // Both lists start with the same two entries. Their negative dates set them apart from the
    // file's 0 to 1999, so an equal entry merged in front of them would show.
    oneByOne.Insert(QStringLiteral("EMILE"), TavioItem(-1));
    oneByOne.Insert(QStringLiteral("bob"), TavioItem(-2));
    EventList loaded;
    loaded.Insert(QStringLiteral("EMILE"), TavioItem(-1));
    loaded.Insert(QStringLiteral("bob"), TavioItem(-2));
    QByteArray file;
    for (int i = 0; i < 2000; ++i) {
        QString text = words[random.bounded(words.size())];
        if (random.bounded(2)) {
            text = text.toUpper();
        }
        // The same text and number go into the list and the file, so at the end the two results
        // have to agree entry for entry.
        oneByOne.Insert(text, TavioItem(i));
        file += record(text.toLatin1(), i);
    }
    writeFile(QStringLiteral("tavio.dat"), file);
    LoadList(loaded);
    QCOMPARE(descriptions(loaded), descriptions(oneByOne));
    QCOMPARE(dateBits(loaded), dateBits(oneByOne));
}

namespace {

// One to three of `words`, now and then with a number after them.
QString collationProbe(QRandomGenerator &random, const QStringList &words)
{
    QString text;
    // The upper bound is excluded, so this gives 1, 2 or 3 parts.
    const int parts = random.bounded(1, 4);
    for (int i = 0; i < parts; ++i) {
        text += words[random.bounded(words.size())];
    }
    if (random.bounded(3) == 0) {
        text += QString::number(random.bounded(100));
    }
    return text;
}

// Texts whose order is easy to get wrong: one word in several cases and accents (equal keys
// under a case-insensitive collation), letters some languages sort apart (å, ä, ø, ch, ß),
// long shared prefixes, punctuation, digits, the empty text and one collation ignores.
QString collationProbe(QRandomGenerator &random)
{
    static const QStringList words { "anna", "Anna", "ANNA", "\u00C9mile", "emile", "Emile",
        "\u00E9mile", "zo\u00EB", "Zoe", "\u00E5sa", "aasa", "Asa", "\u00C4rger", "arger",
        "\u00F8ster", "oster", "chata", "hrad", "cizi", "Stra\u00DFe", "strasse", "\u0153uvre",
        "oeuvre", "Ira", "\u0131rmak", "I\u0307", "co-op", "coop", "co op", "10", "9", "", "\x01",
        " lead", "!bang", "Fran\u00E7oise's wedding day ", "Francoise's wedding day ",
        "FRAN\u00C7OISE'S WEDDING DAY " };
    return collationProbe(random, words);
}

// The same kind of texts in printable ASCII only, which the list orders without ICU where the
// language lets it: among them the letters Czech, Danish, Croatian and Turkish order their way.
QString asciiCollationProbe(QRandomGenerator &random)
{
    static const QStringList words { "anna", "Anna", "ANNA", "emile", "Emile", "Zoe", "zoe", "aasa",
        "Asa", "arger", "oster", "chata", "hrad", "cizi", "strasse", "oeuvre", "Ira", "irmak", "Ib",
        "lja", "lz", "co-op", "coop", "co op", "10", "9", "", " lead", "!bang",
        "Francoise's wedding day ", "FRANCOISE'S WEDDING DAY ", "~", "$5" };
    return collationProbe(random, words);
}

// How InsertAll ordered the entries before its sort keys were packed side by side: Qt's sort
// keys in a stable sort unless the new entries were in order already, then a stable merge behind
// the entries the list held.
std::vector<EventEntry> orderAsBefore(
    const QLocale &locale, std::vector<EventEntry> held, std::vector<EventEntry> added)
{
    // The C locale brings no language order of its own, so American English is used in its place.
    QCollator collator(locale.language() == QLocale::C
            ? QLocale(QLocale::English, QLocale::UnitedStates)
            : locale);
    // With case ignored, "emile" and "EMILE" are equal, and only the stability of the sort and the
    // merge keeps them in order.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto less = [&collator](const EventEntry &a, const EventEntry &b) {
        return collator.compare(a.description, b.description) < 0;
    };
    // Equal neighbours count as sorted, so a run of one word in several cases skips the sort.
    if (!std::is_sorted(added.begin(), added.end(), less)) {
        std::vector<std::pair<QCollatorSortKey, EventEntry>> keyed;
        for (EventEntry &entry : added) {
            // The key is made before the entry is moved away, with braces' left-to-right order not
            // relied on: sortKey() reads the description, while std::move by itself only casts.
            keyed.emplace_back(collator.sortKey(entry.description), std::move(entry));
        }
        // Compares the keys and nothing else, so equal keys keep the order in which the entries
        // came.
        std::stable_sort(keyed.begin(), keyed.end(),
            [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        added.clear();
        for (auto &[key, entry] : keyed) {
            added.push_back(std::move(entry));
        }
    }
    // Taken before the new entries are appended, since it marks where the second sorted run
    // begins.
    const auto oldCount = static_cast<std::ptrdiff_t>(held.size());
    held.insert(held.end(), added.begin(), added.end());
    // The merge needs both runs sorted, so `held` has to arrive in list order. Among equals it
    // puts the held entries first.
    std::inplace_merge(held.begin(), held.begin() + oldCount, held.end(), less);
    return held;
}

} // namespace

void TestEvents::bulkInsertOrderAsBefore_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("inOrder");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("asciiOnly");
    // Locales whose collations differ where the probes do: Swedish and Danish put å after z,
    // Czech ch after h, Turkish has two letters i, French and German treat accents their way.
    for (const char *locale :
        { "en_GB", "de_DE", "sv_SE", "da_DK", "cs_CZ", "tr_TR", "fr_FR", "es_ES", "C" }) {
        // Nine locales, two kinds of text and three situations make 54 rows.
        for (const bool asciiOnly : { false, true }) {
            const char *texts = asciiOnly ? ", ASCII" : "";
            QTest::addRow("%s%s, into an empty list", locale, texts)
                << QString::fromLatin1(locale) << 0 << false << 3000 << asciiOnly;
            QTest::addRow("%s%s, behind entries held", locale, texts)
                << QString::fromLatin1(locale) << 300 << false << 3000 << asciiOnly;
            QTest::addRow("%s%s, already in order", locale, texts)
                << QString::fromLatin1(locale) << 300 << true << 3000 << asciiOnly;
        }
    }
    // Enough entries for the keys to be made in parts, by several threads.
    for (const char *locale : { "en_GB", "sv_SE" }) {
        QTest::addRow("%s, keys made in parts", locale)
            << QString::fromLatin1(locale) << 0 << false << 60000 << false;
        // An odd count cannot be split into two, four or eight equal parts, so parts of unequal
        // size are met as well.
        QTest::addRow("%s, keys made in parts, behind entries held", locale)
            << QString::fromLatin1(locale) << 300 << false << 45001 << false;
    }
    QTest::addRow("en_GB, ASCII, keys made in parts")
        << QStringLiteral("en_GB") << 0 << false << 60000 << true;
    QTest::addRow("cs_CZ, ASCII, keys made in parts, behind entries held")
        << QStringLiteral("cs_CZ") << 300 << false << 45001 << true;
}

void TestEvents::bulkInsertOrderAsBefore()
{
    QFETCH(QString, locale);
    QFETCH(int, held);
    QFETCH(bool, inOrder);
    QFETCH(int, count);
    QFETCH(bool, asciiOnly);
    const QLocale collation(locale);
    // The seed comes from the row's own values, so a row run alone draws the same texts as in a
    // full run.
    QRandomGenerator random(qHash(locale) ^ quint32(held));
    // collationProbe is overloaded, and the cast picks the version that takes just the generator.
    const auto probe = asciiOnly ? asciiCollationProbe
                                 : static_cast<QString (*)(QRandomGenerator &)>(collationProbe);
    EventList list(collation);
    std::vector<EventEntry> heldEntries;
    for (int i = 0; i < held; ++i) {
        // Held entries are dated -1, -2 and so on, added ones 0 and up, so a date in a failure
        // message tells which side an entry came from.
        list.Insert(probe(random), TavioItem(-1 - i));
    }
    // Read back from the list, because orderAsBefore() needs the held entries in their sorted
    // order and not in the order they were drawn.
    for (int i = 0; i < list.Count(); ++i) {
        heldEntries.push_back(EventEntry { list.Description(i), list.Item(i) });
    }
    std::vector<EventEntry> added;
    for (int i = 0; i < count; ++i) {
        added.push_back(EventEntry { probe(random), TavioItem(i) });
    }
    if (inOrder) {
        // With nothing held this only sorts the new entries, so InsertAll then meets input that is
        // already in order.
        added = orderAsBefore(collation, {}, std::move(added));
    }

    // The vectors are passed by value, so `added` is still whole for InsertAll.
    const std::vector<EventEntry> expected = orderAsBefore(collation, heldEntries, added);
    list.InsertAll(added);
    QCOMPARE(list.Count(), int(expected.size()));
    for (int i = 0; i < list.Count(); ++i) {
        const EventEntry &want = expected[static_cast<std::size_t>(i)];
        // The date is compared as well as the text, since the probes repeat and two entries with
        // the same text could have changed places.
        if (list.Description(i) != want.description
            || list.Item(i).GetDate() != want.item.GetDate()) {
            QFAIL(qPrintable(QStringLiteral("position %1: '%2' (%3) where '%4' (%5) was")
                                 .arg(i)
                                 .arg(list.Description(i))
                                 .arg(list.Item(i).GetDate())
                                 .arg(want.description)
                                 .arg(want.item.GetDate())));
        }
    }
}

void TestEvents::indexOutOfBounds_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("minus one") << -1;
    // The list holds two entries, so 2 is the first index past the end.
    QTest::newRow("count") << 2;
    QTest::newRow("int min") << std::numeric_limits<int>::min();
    QTest::newRow("int max") << std::numeric_limits<int>::max();
}

void TestEvents::indexOutOfBounds()
{
    QFETCH(int, index);
    EventList list = listOf({ "a", "b" });
    // A failed check inside leaves only the lambda, so the test is marked as failed but goes on to
    // the next call.
    const auto expectListError = [](auto &&call) {
        try {
            call();
        } catch (const EListError &error) {
            QCOMPARE(error.message(), QStringLiteral("List index out of bounds"));
            return;
        }
        QFAIL("no EListError");
    };
    expectListError([&] { list.Description(index); });
    expectListError([&] { list.Item(index); });
    expectListError([&] { list.Delete(index); });
    // Delete has to refuse before it removes anything.
    QCOMPARE(list.Count(), 2);
}

void TestEvents::loadNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("directory") << "directory";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("fifo") << "fifo";
}

void TestEvents::loadNothing()
{
    QFETCH(QString, kind);
    ScopedWorkspace workspace;
    if (kind == "empty") {
        writeFile(QStringLiteral("tavio.dat"), {});
    } else if (kind == "directory") {
        QVERIFY(QDir().mkdir(QStringLiteral("tavio.dat")));
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(QStringLiteral("nowhere.dat"), QStringLiteral("tavio.dat")));
    } else if (kind == "fifo") {
        // Nothing ever writes to this fifo, so a plain blocking open for reading would hang the
        // test.
        QCOMPARE(::mkfifo("tavio.dat", 0600), 0);
    }
    EventList list = listOf({ "kept" });
    // No exception is expected for these kinds. One thrown here would fail the test, as nothing
    // catches it.
    LoadList(list);
    QCOMPARE(descriptions(list), QStringList { "kept" });
}

void TestEvents::loadKeepsExistingEntries()
{
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), record("b", 2) + record("B", 3) + record("a", 4));
    EventList list;
    list.Insert(QStringLiteral("B"), TavioItem(1));
    list.Insert(QStringLiteral("c"), TavioItem(1));
    LoadList(list);
    // Held entries come before loaded ones that compare equal: B dated 1 was there, b dated 2 and
    // B dated 3 follow in file order. The two dates checked below tell the B's apart.
    QCOMPARE(descriptions(list), (QStringList { "a", "B", "b", "B", "c" }));
    QCOMPARE(list.Item(1).GetDate(), 1.0);
    QCOMPARE(list.Item(3).GetDate(), 3.0);
}

void TestEvents::loadTakesTextsAsStored_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("description");

    // The length byte alone decides how much text there is, even with readable bytes after it.
    QTest::newRow("length 0 ignores the text bytes") << record("ignored", 1, 0) << "";
    QTest::newRow("length 255") << record(QByteArray(255, 'x'), 1) << QString(255, u'x');
    // The text is empty but the length claims 255, so the filler is the description.
    QTest::newRow("length 255 over filler") << record("", 1, 255, 'y') << QString(255, u'y');
    QTest::newRow("bytes after the length ignored") << record("abc", 1, 2, 'z') << "ab";
    // Loading does not trim; the text comes back with its blanks and marks.
    QTest::newRow("untrimmed") << record(" !x! ", 1) << " !x! ";
    // The size is given explicitly, because a literal without one would end at the NUL.
    QTest::newRow("nul inside") << record(QByteArray("a\0b", 3), 1)
                                << QStringView(u"a\0b", 3).toString();
}

void TestEvents::loadTakesTextsAsStored()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, description);
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), file);
    EventList list;
    LoadList(list);
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Description(0), description);
}

void TestEvents::loadIncompleteRecord_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("loaded");

    const QByteArray two = record("Zoe", 1) + record("adam", 2);
    QTest::newRow("one byte") << QByteArray(1, '\x03') << QStringList {};
    QTest::newRow("record short by one") << record("a", 1).chopped(1) << QStringList {};
    // 132 bytes are half a record. The two whole ones before it are still loaded.
    QTest::newRow("two and a half")
        << two + record("x", 3).left(132) << QStringList { "adam", "Zoe" };
    QTest::newRow("two and one byte") << two + "\xFF" << QStringList { "adam", "Zoe" };
}

// A file that ends inside a record raises error 100, but the whole records before that point stay
// in the list.
void TestEvents::loadIncompleteRecord()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, loaded);
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), file);
    EventList list;
    try {
        LoadList(list);
        QFAIL("no error");
    } catch (const EInOutError &error) {
        QCOMPARE(error.errorCode(), 100);
        QCOMPARE(error.message(), QStringLiteral("Read beyond end of file"));
    }
    QCOMPARE(descriptions(list), loaded);
    // Loading must not repair the file by cutting off the odd bytes.
    QCOMPARE(readFile(QStringLiteral("tavio.dat")), file);
}

void TestEvents::loadFilteredIsSubsequence_data()
{
    QTest::addColumn<int>("modulus"); // keeps the dates divisible by it; 0 keeps none
    QTest::newRow("keep all") << 1;
    QTest::newRow("keep every other") << 2;
    QTest::newRow("keep one in seven") << 7;
    QTest::newRow("keep none") << 0;
}

void TestEvents::loadFilteredIsSubsequence()
{
    QFETCH(int, modulus);
    ScopedWorkspace workspace;
    // Out of order, with texts that compare equal ignoring case and accents, so that both the
    // sort and the order among equals decide where the kept ones land.
    const QByteArrayList names = { "anna", "Anna", "\xC9mile", "emile", "Zoe", "zo\xEB", "b", "B" };
    QByteArray file;
    QRandomGenerator random(1997);
    for (int i = 0; i < 400; ++i) {
        // Dates run from 730000 to 730099, so each modulus has both dates to keep and dates to
        // drop.
        file += record(names[random.bounded(names.size())], 730000 + random.bounded(100));
    }
    writeFile(QStringLiteral("tavio.dat"), file);

    EventList whole;
    LoadList(whole);
    const auto kept = [modulus](DayNumber date) {
        // Zero is tested first, because a remainder by zero is undefined.
        return modulus != 0 && static_cast<qint64>(date) % modulus == 0;
    };
    EventList filtered;
    // A filtered load has to give what dropping entries from a full load gives, in the same order.
    // The loop below builds that expectation.
    LoadList(filtered, QStringLiteral("tavio.dat"), keepingEach(kept));

    QStringList expectedTexts;
    QList<quint64> expectedDates;
    for (int i = 0; i < whole.Count(); ++i) {
        if (kept(whole.Item(i).GetDate())) {
            expectedTexts.append(whole.Description(i));
            expectedDates.append(std::bit_cast<quint64>(whole.Item(i).GetDate()));
        }
    }
    QCOMPARE(descriptions(filtered), expectedTexts);
    QCOMPARE(dateBits(filtered), expectedDates);
}

void TestEvents::loadFilteredIncompleteRecord()
{
    ScopedWorkspace workspace;
    const QByteArray file
        = record("Zoe", 2) + record("adam", 1) + record("eve", 4) + record("x", 4).left(100);
    writeFile(QStringLiteral("tavio.dat"), file);
    EventList list;
    QVERIFY_THROWS_EXCEPTION(EInOutError,
        LoadList(list, QStringLiteral("tavio.dat"),
            keepingEach([](DayNumber date) { return static_cast<qint64>(date) % 2 == 0; })));
    // Zoe, dated 2, and eve, dated 4, pass the filter, while adam, dated 1, does not. The error
    // for the cut fourth record does not take away what was kept.
    QCOMPARE(descriptions(list), (QStringList { "eve", "Zoe" }));
}

void TestEvents::loadAnyBytes()
{
    ScopedWorkspace workspace;
    QRandomGenerator random(264);
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 0 to 1055 bytes, so a file holds at most three whole records and usually
        // a remainder.
        QByteArray file(random.bounded(4 * RecordSize), '\0');
        for (char &byte : file) {
            byte = static_cast<char>(random.bounded(256));
        }
        // Length bytes near the edges, dates that are NaN, infinite or huge.
        for (qsizetype at = 0; at + RecordSize <= file.size(); at += RecordSize) {
            // About half the records get the highest length byte, which random bytes alone would
            // seldom give.
            if (random.bounded(2)) {
                file[at] = '\xFF';
            }
        }
        writeFile(QStringLiteral("tavio.dat"), file);
        EventList list;
        bool failed = false;
        try {
            LoadList(list);
        } catch (const EInOutError &error) {
            QCOMPARE(error.errorCode(), 100);
            failed = true;
        }
        // The error has to come exactly when bytes are left over: 600 bytes are two records and 72
        // more, so two entries are loaded and the load fails.
        QCOMPARE(failed, file.size() % RecordSize != 0);
        QCOMPARE(list.Count(), file.size() / RecordSize);
        for (int i = 0; i < list.Count(); ++i) {
            QVERIFY(list.Description(i).size() <= 255);
        }
        QCOMPARE(readFile(QStringLiteral("tavio.dat")), file);
    }
}

void TestEvents::loadReadOnlyFile()
{
    ScopedWorkspace workspace;
    const QString name = workspace.filePath(QStringLiteral("tavio.dat"));
    writeFile(name, record("Zoe", 1) + record("adam", 2));
    QVERIFY(test::handToUnprivileged(name));
    QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0444), 0);
    // The child has to get through the directory too, not just open the file.
    QVERIFY(test::handToUnprivileged(workspace.path()));

    // Privileges are dropped in a child, so this process keeps its own. The child just returns
    // text, and the checks are made here, where they count towards the test.
    const auto report = test::runInChild([&]() -> QByteArray {
        if (!test::dropPrivileges()) {
            return "cannot drop privileges";
        }
        // The point of the test: this process may read the file but not write it.
        if (::access(QFile::encodeName(name).constData(), W_OK) == 0) {
            return "file is writable";
        }
        EventList list;
        LoadList(list, name);
        return countReport(list);
    });
    // Has to hold before the report is dereferenced below.
    QVERIFY(report);
    if (*report == "cannot drop privileges") {
        QSKIP("running as root without the right to become another user");
    }
    QCOMPARE(*report, QByteArray("loaded 2"));
}

void TestEvents::loadRefused()
{
    ScopedWorkspace workspace;
    const QString name = workspace.filePath(QStringLiteral("tavio.dat"));
    writeFile(name, record("Zoe", 1));
    QVERIFY(test::handToUnprivileged(workspace.path()));
    // Mode 0 stops an ordinary user but not root, which is why the child gives up its privileges
    // first.
    QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0), 0);

    const auto report = test::runInChild([&]() -> QByteArray {
        if (!test::dropPrivileges()) {
            return "cannot drop privileges";
        }
        // The entry held beforehand gives "loaded 1" in the report and so shows that a refused
        // load leaves the list as it was.
        EventList list = listOf({ "kept" });
        try {
            LoadList(list, name);
        } catch (const EInOutError &error) {
            return QByteArray::number(error.errorCode()) + ' ' + error.message().toUtf8() + ' '
                + countReport(list);
        }
        return "no error";
    });
    QVERIFY(report);
    if (*report == "cannot drop privileges") {
        QSKIP("running as root without the right to become another user");
    }
    QCOMPARE(*report, QByteArray("5 File access denied loaded 1"));
}

void TestEvents::loadReadFailingPartWay_data()
{
    QTest::addColumn<int>("budget");
    QTest::addColumn<QByteArray>("loaded");
    QTest::newRow("at the first byte") << 0 << QByteArray("loaded 1: kept");
    // 132 bytes arrive but make no whole record, so nothing is added.
    QTest::newRow("inside the first record") << RecordSize / 2 << QByteArray("loaded 1: kept");
    QTest::newRow("after three records") << 3 * RecordSize << QByteArray("loaded 4: kept r0 r1 r2");
    QTest::newRow("inside the fourth record")
        << 3 * RecordSize + 100 << QByteArray("loaded 4: kept r0 r1 r2");
    // 9 × 264 + 1 = 2377 bytes: nine whole records and one byte of the tenth.
    QTest::newRow("inside the last record")
        << 9 * RecordSize + 1 << QByteArray("loaded 10: kept r0 r1 r2 r3 r4 r5 r6 r7 r8");
}

void TestEvents::loadReadFailingPartWay()
{
    QFETCH(int, budget);
    QFETCH(QByteArray, loaded);
    ScopedWorkspace workspace;
    QByteArray file;
    for (int i = 0; i < 10; ++i) {
        file += record("r" + QByteArray::number(i), i);
    }
    writeFile(QStringLiteral("tavio.dat"), file);
    struct stat info
    { };
    // The file has to exist by now, since its device and inode are what read() recognises it by.
    QCOMPARE(::stat("tavio.dat", &info), 0);

    const auto report = test::runInChild([&]() -> QByteArray {
        EventList list = listOf({ "kept" });
        // Armed in the child, whose memory is its own, so reads in the test process are not
        // affected.
        readFault = ReadFault { true, info.st_dev, info.st_ino, static_cast<std::size_t>(budget) };
        QByteArray outcome = "no error";
        try {
            LoadList(list);
        } catch (const EInOutError &error) {
            outcome = QByteArray::number(error.errorCode()) + ' ' + error.message().toUtf8();
        }
        // Disarmed before the report is put together, so the fault covers the load alone.
        readFault.armed = false;
        return outcome + ", " + countReport(list) + ": " + descriptions(list).join(u' ').toUtf8();
    });
    QVERIFY(report);
    // The records read whole before the failure stay, as those before a short last record do.
    const QByteArray eio = QByteArray::number(EIO);
    // EIO keeps its errno number. On Linux, where that is 5, the first row reports "5 I/O error 5,
    // loaded 1: kept".
    QCOMPARE(*report, eio + " I/O error " + eio + ", " + loaded);
}

void TestEvents::everyByteRoundTrips()
{
    ScopedWorkspace workspace;
    // One record per byte value, its date naming the byte; the unused text bytes hold filler so
    // that nothing but the significant bytes can match. Plus one record holding 255 of them.
    QByteArray file;
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte) {
        file += record(QByteArray(1, static_cast<char>(byte)), byte, -1, '\x5A');
        all += static_cast<char>(byte);
    }
    // Bytes 1 to 255 as one text of the greatest length. The date 1000 lies outside 0 to 255, so
    // it marks this record out.
    file += record(all.mid(1), 1000);
    writeFile(QStringLiteral("tavio.dat"), file);

    EventList list;
    LoadList(list);
    QCOMPARE(list.Count(), 257);

    // Where Qt has a Windows-1252 codec of its own (ICU), the texts must agree with it.
    QStringDecoder reference("Windows-1252");
    // Without such a codec the comparisons with it are skipped, and the round trip below is still
    // checked.
    const QString decodedAll = reference.isValid() ? reference.decode(all) : QString();
    for (int i = 0; i < list.Count(); ++i) {
        const auto date = static_cast<int>(list.Item(i).GetDate());
        if (date == 1000) {
            QCOMPARE(list.Description(i).size(), 255);
            if (reference.isValid()) {
                QCOMPARE(list.Description(i), decodedAll.mid(1));
            }
        } else if (reference.isValid()) {
            // The date is the byte value, so date 128 has to match the character at position 128,
            // the euro sign.
            QCOMPARE(list.Description(i), decodedAll.mid(date, 1));
        }
    }

    SaveList(list, QStringLiteral("saved.dat"));
    const QByteArray saved = readFile(QStringLiteral("saved.dat"));
    QCOMPARE(saved.size(), file.size());
    // Keyed by the date's bits, because the file is saved in the list's order and not in the order
    // the records were written above.
    QMap<quint64, QByteArray> expected;
    for (qsizetype at = 0; at < file.size(); at += RecordSize) {
        const QByteArray one = file.mid(at, RecordSize);
        expected.insert(qFromLittleEndian<quint64>(one.constData() + 256),
            one.left(1 + static_cast<unsigned char>(one[0])) + one.right(8));
    }
    for (qsizetype at = 0; at < saved.size(); at += RecordSize) {
        const QByteArray one = saved.mid(at, RecordSize);
        const QByteArray significant
            = one.left(1 + static_cast<unsigned char>(one[0])) + one.right(8);
        // A date that was not in the first file yields an empty expectation and fails here.
        QCOMPARE(significant.toHex(' '),
            expected.value(qFromLittleEndian<quint64>(one.constData() + 256)).toHex(' '));
    }
}

void TestEvents::datesRoundTripBitForBit_data()
{
    QTest::addColumn<quint64>("bits");
    QTest::newRow("whole day") << std::bit_cast<quint64>(728719.0);
    QTest::newRow("fraction") << std::bit_cast<quint64>(728719.25);
    // Equal to 0.0 as a double, so only the bits can tell whether the sign was kept.
    QTest::newRow("negative zero") << std::bit_cast<quint64>(-0.0);
    QTest::newRow("negative") << std::bit_cast<quint64>(-5.0);
    QTest::newRow("huge") << std::bit_cast<quint64>(std::numeric_limits<double>::max());
    QTest::newRow("denormal") << std::bit_cast<quint64>(std::numeric_limits<double>::denorm_min());
    QTest::newRow("infinity") << std::bit_cast<quint64>(std::numeric_limits<double>::infinity());
    QTest::newRow("minus infinity")
        << std::bit_cast<quint64>(-std::numeric_limits<double>::infinity());
    // The payload bits survive only if the value is carried as it is; parsing or rebuilding a NaN
    // would lose them.
    QTest::newRow("quiet NaN with payload") << Q_UINT64_C(0x7FF8DEADBEEF0001);
    QTest::newRow("negative NaN") << Q_UINT64_C(0xFFF8000000000000);
}

void TestEvents::datesRoundTripBitForBit()
{
    QFETCH(quint64, bits);
    ScopedWorkspace workspace;
    const QByteArray file = record("x", std::bit_cast<double>(bits));
    writeFile(QStringLiteral("tavio.dat"), file);
    EventList list;
    LoadList(list);
    QCOMPARE(dateBits(list), QList<quint64> { bits });
    SaveList(list, QStringLiteral("tavio.dat"));
    // The two files can be equal byte for byte because record() fills the unused text with zeros,
    // as saving does.
    QCOMPARE(readFile(QStringLiteral("tavio.dat")).toHex(' '), file.toHex(' '));
}

void TestEvents::saveAndLoadRoundTrip()
{
    ScopedWorkspace workspace;
    EventList list;
    // Includes the empty text, a text of the full 255 characters, and characters that Windows-1252
    // has but Latin-1 lacks.
    const QStringList texts { "Wedding day", "Mum's birthday", "\u00E9mile", "Emile", "emile", "",
        QString(255, u'\u00FF'), "\u20AC \u0152uvre \u2122" };
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Every text gets a year of its own, 1990 to 1997, so entries with equal texts cannot be
        // exchanged unseen.
        list.Insert(texts[i], TavioItem(EncodeDayNumber(1990 + static_cast<int>(i), 3, 5)));
    }
    SaveList(list, QStringLiteral("tavio.dat"));
    QCOMPARE(QFileInfo(QStringLiteral("tavio.dat")).size(), qint64(texts.size()) * RecordSize);

    EventList loaded;
    LoadList(loaded);
    // Emile and emile compare equal, so their order survives only because records are saved in
    // list order and loaded stably.
    QCOMPARE(descriptions(loaded), descriptions(list));
    QCOMPARE(dateBits(loaded), dateBits(list));
}

void TestEvents::saveEmptyList_data()
{
    QTest::addColumn<bool>("existed");
    QTest::newRow("new file") << false;
    QTest::newRow("truncates old file") << true;
}

void TestEvents::saveEmptyList()
{
    QFETCH(bool, existed);
    ScopedWorkspace workspace;
    if (existed) {
        writeFile(QStringLiteral("tavio.dat"), record("old", 1));
    }
    // An empty list still makes a file, of zero bytes, rather than leaving it out or keeping old
    // records.
    SaveList(EventList(), QStringLiteral("tavio.dat"));
    QVERIFY(QFileInfo(QStringLiteral("tavio.dat")).isFile());
    QCOMPARE(QFileInfo(QStringLiteral("tavio.dat")).size(), 0);
    // Anything else in the directory would be left over from the save.
    QCOMPARE(otherFilesIn(workspace.path(), { "tavio.dat", "config" }), QStringList {});
}

void TestEvents::saveRefusesUnstorable_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");

    QTest::newRow("outside the code page")
        << "\u03A9mega"
        << "The event '\u03A9mega' cannot be saved: the data file has no place for the "
           "character U+03A9";
    // In Windows-1252 byte 0x80 is the euro sign, so U+0080 has no byte to go to, although it is
    // below 256.
    QTest::newRow("C1 control the code page maps elsewhere")
        << "a\u0080"
        << "The event 'a\u0080' cannot be saved: the data file has no place for the "
           "character U+0080";
    // Qt holds this character as two surrogates. The message has to name the one code point,
    // U+1F382.
    QTest::newRow("beyond the basic plane")
        << "cake \U0001F382"
        << "The event 'cake \U0001F382' cannot be saved: the data file has no place for the "
           "character U+1F382";
    const QString nul(1, QChar(0));
    // The message has to go on past the NUL and name the character that was really refused.
    QTest::newRow("NUL before the refused character") << "a" + nul + "\u03A9"
                                                      << "The event 'a" + nul
            + "\u03A9' cannot be saved: the data file has no place for the character U+03A9";
    // The text is quoted up to its 40th character and then cut with an ellipsis, so a long
    // description does not flood the message.
    QTest::newRow("256 characters") << QString(256, u'x')
                                    << "The event '" + QString(40, u'x')
            + "\u2026' cannot be saved: its description is longer than 255 characters";
}

void TestEvents::saveRefusesUnstorable()
{
    QFETCH(QString, description);
    QFETCH(QString, message);
    ScopedWorkspace workspace;
    const QByteArray old = record("old", 1);
    writeFile(QStringLiteral("tavio.dat"), old);
    // One entry that could be saved stands beside the one that cannot, so a save that wrote as it
    // went would be noticed in the file.
    EventList list = listOf({ "fine" });
    list.Insert(description, TavioItem(2));
    try {
        SaveList(list, QStringLiteral("tavio.dat"));
        QFAIL("saved");
    } catch (const EConvertError &error) {
        QCOMPARE(error.message(), message);
    }
    // A refused save leaves the old file as it was.
    QCOMPARE(readFile(QStringLiteral("tavio.dat")), old);
    QCOMPARE(otherFilesIn(workspace.path(), { "tavio.dat", "config" }), QStringList {});
}

void TestEvents::storableDescriptions_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("storable");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("Latin-1") << "\u00E9\u00FF\u00A0" << true;
    QTest::newRow("euro") << "\u20AC" << true;
    // Windows-1252 assigns no character to byte 0x81, and it is exchanged with U+0081, unlike 0x80
    // in the next row.
    QTest::newRow("undefined byte 0x81") << "\u0081" << true;
    QTest::newRow("C1 control U+0080") << "\u0080" << false;
    QTest::newRow("Greek") << "\u03A9" << false;
    // 255 is the most that the single length byte can state.
    QTest::newRow("255 characters") << QString(255, u'a') << true;
    QTest::newRow("256 characters") << QString(256, u'a') << false;
}

void TestEvents::storableDescriptions()
{
    QFETCH(QString, description);
    QFETCH(bool, storable);
    QCOMPARE(IsStorableDescription(description), storable);
}

void TestEvents::saveKeepsPermissions()
{
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("tavio.dat"), record("old", 1));
    // Differs from the 0644 that a new file gets under the common umask 022, so a replaced file
    // that lost its mode would show.
    QCOMPARE(::chmod("tavio.dat", 0640), 0);
    SaveList(listOf({ "new" }), QStringLiteral("tavio.dat"));
    struct stat info
    { };
    QCOMPARE(::stat("tavio.dat", &info), 0);
    // The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID
    // and sticky.
    QCOMPARE(info.st_mode & 07777, 0640u);
    // Shows that the save took place, since an untouched file would have kept its mode as well.
    QCOMPARE(readFile(QStringLiteral("tavio.dat")).mid(1, 3), QByteArray("new"));
}

void TestEvents::saveNewFileFollowsUmask()
{
    ScopedWorkspace workspace;
    // A new file asks for 0666, and 0666 without 027 is 0640. The mask belongs to the whole
    // process, so it is put back right after the save.
    const mode_t previous = ::umask(027);
    SaveList(listOf({ "new" }), QStringLiteral("tavio.dat"));
    ::umask(previous);
    struct stat info
    { };
    QCOMPARE(::stat("tavio.dat", &info), 0);
    QCOMPARE(info.st_mode & 07777, 0640u);
}

void TestEvents::saveThroughSymbolicLink_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("twoHops");
    QTest::newRow("link to file") << true << false;
    QTest::newRow("link to link to file") << true << true;
    // The target does not exist yet, so saving has to create it where the link points.
    QTest::newRow("dangling link") << false << false;
}

void TestEvents::saveThroughSymbolicLink()
{
    QFETCH(bool, targetExists);
    QFETCH(bool, twoHops);
    ScopedWorkspace workspace;
    // The target lies in another directory than the link, so a save that worked beside the link
    // would be seen.
    QVERIFY(QDir().mkdir(QStringLiteral("data")));
    if (targetExists) {
        writeFile(QStringLiteral("data/real.dat"), record("old", 1));
    }
    if (twoHops) {
        QCOMPARE(::symlink("data/real.dat", "middle.dat"), 0);
        QCOMPARE(::symlink("middle.dat", "tavio.dat"), 0);
    } else {
        QCOMPARE(::symlink("data/real.dat", "tavio.dat"), 0);
    }

    SaveList(listOf({ "new" }), QStringLiteral("tavio.dat"));

    // Renaming a new file over tavio.dat would replace the link with a plain file.
    QVERIFY(QFileInfo(QStringLiteral("tavio.dat")).isSymLink());
    // With two hops the first link still points at the second, so neither was bypassed.
    QCOMPARE(QFile::symLinkTarget(QStringLiteral("tavio.dat")),
        workspace.filePath(
            twoHops ? QStringLiteral("middle.dat") : QStringLiteral("data/real.dat")));
    // The length byte 3 followed by the new text, at the end of the chain.
    QCOMPARE(readFile(QStringLiteral("data/real.dat")).mid(0, 4), QByteArray("\x03new"));
    QCOMPARE(
        otherFilesIn(workspace.filePath(QStringLiteral("data")), { "real.dat" }), QStringList {});
}

void TestEvents::saveErrors_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing directory") << "nowhere/tavio.dat" << 2 << "File not found";
    // The one row whose message names the path. The code is the same 3 as for other unusable
    // names.
    QTest::newRow("a directory") << "adir" << 3 << "adir is a directory";
    QTest::newRow("through a file") << "afile/tavio.dat" << 3 << "Invalid filename";
    // 300 characters exceed the 255 bytes that common Linux file systems allow for one name.
    QTest::newRow("name too long") << QString(300, u'n') << 3 << "Invalid filename";
}

void TestEvents::saveErrors()
{
    QFETCH(QString, fileName);
    QFETCH(int, code);
    QFETCH(QString, message);
    ScopedWorkspace workspace;
    QVERIFY(QDir().mkdir(QStringLiteral("adir")));
    writeFile(QStringLiteral("afile"), "keep");
    try {
        SaveList(listOf({ "new" }), fileName);
        QFAIL("saved");
    } catch (const EInOutError &error) {
        QCOMPARE(error.errorCode(), code);
        QCOMPARE(error.message(), message);
    }
    // The file that stood in the way of the path must not have been touched.
    QCOMPARE(readFile(QStringLiteral("afile")), QByteArray("keep"));
    QCOMPARE(otherFilesIn(workspace.path(), { "adir", "afile", "config" }), QStringList {});
}

void TestEvents::saveRefusedAccess_data()
{
    QTest::addColumn<uint>("fileMode");
    QTest::addColumn<uint>("directoryMode");
    // The directory is writable here, so the system would allow a rename over the file. Saving has
    // to respect the file's own mode all the same.
    QTest::newRow("read-only file") << 0444u << 0755u;
    QTest::newRow("read-only file in a read-only directory") << 0444u << 0555u;
}

void TestEvents::saveRefusedAccess()
{
    QFETCH(uint, fileMode);
    QFETCH(uint, directoryMode);
    ScopedWorkspace workspace;
    const QString directory = workspace.filePath(QStringLiteral("data"));
    const QString name = directory + QStringLiteral("/tavio.dat");
    QVERIFY(QDir().mkdir(directory));
    const QByteArray old = record("old", 1);
    writeFile(name, old);
    // The directories and the file are handed over, so that in the child the modes set below are
    // what decides.
    QVERIFY(test::handToUnprivileged(workspace.path()));
    QVERIFY(test::handToUnprivileged(directory));
    QVERIFY(test::handToUnprivileged(name));
    QCOMPARE(::chmod(QFile::encodeName(name).constData(), fileMode), 0);
    QCOMPARE(::chmod(QFile::encodeName(directory).constData(), directoryMode), 0);

    const auto report = test::runInChild([&]() -> QByteArray {
        if (!test::dropPrivileges()) {
            return "cannot drop privileges";
        }
        try {
            SaveList(listOf({ "new" }), name);
        } catch (const EInOutError &error) {
            return QByteArray::number(error.errorCode()) + ' ' + error.message().toUtf8();
        }
        return "saved";
    });
    // Made writable again before the first check that could end the test, so the workspace can be
    // cleared away.
    QCOMPARE(::chmod(QFile::encodeName(directory).constData(), 0755), 0);
    QVERIFY(report);
    if (*report == "cannot drop privileges") {
        QSKIP("running as root without the right to become another user");
    }
    QCOMPARE(*report, QByteArray("5 File access denied"));
    QCOMPARE(readFile(name), old);
    // Nothing may be left behind, least of all in the row where the directory was writable.
    QCOMPARE(otherFilesIn(directory, { "tavio.dat" }), QStringList {});
}

// Several errno values share one code, and the message follows the code, not the errno.
void TestEvents::errnoMapping_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("ENOENT") << ENOENT << 2 << "File not found";
    QTest::newRow("ENOTDIR") << ENOTDIR << 3 << "Invalid filename";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 3 << "Invalid filename";
    QTest::newRow("EISDIR") << EISDIR << 3 << "Invalid filename";
    QTest::newRow("EINVAL") << EINVAL << 3 << "Invalid filename";
    QTest::newRow("EMFILE") << EMFILE << 4 << "Too many open files";
    QTest::newRow("ENFILE") << ENFILE << 4 << "Too many open files";
    QTest::newRow("EACCES") << EACCES << 5 << "File access denied";
    QTest::newRow("EPERM") << EPERM << 5 << "File access denied";
    QTest::newRow("EROFS") << EROFS << 5 << "File access denied";
    QTest::newRow("ENOSPC") << ENOSPC << 101 << "Disk full";
    QTest::newRow("EDQUOT") << EDQUOT << 101 << "Disk full";
    QTest::newRow("EFBIG") << EFBIG << 101 << "Disk full";
    // An errno without a code of its own is passed on, with its number in the message.
    QTest::newRow("EIO keeps its own number") << EIO << EIO << QString("I/O error %1").arg(EIO);
    QTest::newRow("ELOOP") << ELOOP << ELOOP << QString("I/O error %1").arg(ELOOP);
}

void TestEvents::errnoMapping()
{
    QFETCH(int, error);
    QFETCH(int, code);
    QFETCH(QString, message);
    const EInOutError mapped = EInOutError::fromErrno(error);
    QCOMPARE(mapped.errorCode(), code);
    QCOMPARE(mapped.message(), message);
}

void TestEvents::codeMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("2") << 2 << "File not found";
    QTest::newRow("3") << 3 << "Invalid filename";
    QTest::newRow("4") << 4 << "Too many open files";
    QTest::newRow("5") << 5 << "File access denied";
    // None of the errnoMapping rows leads to 15 or 100, so their messages are checked here, from
    // the code itself.
    QTest::newRow("15") << 15 << "Invalid drive";
    QTest::newRow("100") << 100 << "Read beyond end of file";
    QTest::newRow("101") << 101 << "Disk full";
    // A code without a message falls back to the general form with its number.
    QTest::newRow("one without a text") << 7 << "I/O error 7";
}

void TestEvents::codeMessages()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    const EInOutError error(code);
    QCOMPARE(error.errorCode(), code);
    QCOMPARE(error.message(), message);
}

void TestEvents::listFullMessage()
{
    // Checks the text on an exception made directly, as filling a list to its limit would be
    // impractical here.
    QCOMPARE(EOutOfResources().message(), QStringLiteral("Unable to insert a line"));
}

QTEST_GUILESS_MAIN(TestEvents)
#include "tst_events.moc"
