// The files and lines the program writes, compared byte for byte with what an earlier build wrote
// from the same inputs: the digests below were taken from it. Faster code must not move a byte.
// Should a change of output be meant, the new digests come from this test's failure messages.

#include "core/calendarexport.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/events.h"
#include "core/listing.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace tavio;
using tavio::test::readFile;
using tavio::test::ScopedDateSettings;
using tavio::test::ScopedWorkspace;

namespace {

constexpr int RecordSize = 264;

// Descriptions that probe the collation and the writers: case and accents of one name, exact
// duplicates, shared prefixes, texts a calendar must escape or cannot hold, a blank one.
QString description(QRandomGenerator &random)
{
    static const QStringList names { QStringLiteral("Anna"), QStringLiteral("anna"),
        QStringLiteral("ANNA"), QStringLiteral("\u00C9mile"), QStringLiteral("emile"),
        QStringLiteral("Emile"), QStringLiteral("Zo\u00EB"), QStringLiteral("zoe"),
        QStringLiteral("\u00C5sa"), QStringLiteral("Stra\u00DFe"), QStringLiteral("Strasse"),
        QStringLiteral("\u0152uvre"), QStringLiteral("oeuvre"), QStringLiteral("J\u00FCrgen"),
        QStringLiteral("Fran\u00E7oise"), QStringLiteral("li wei"), QStringLiteral("Mum"),
        QStringLiteral("Dad, Mum; and \\ \"us\""), QStringLiteral("tab\there"),
        QStringLiteral("two\nlines"), QStringLiteral("bell\x07"), QStringLiteral(" "),
        QStringLiteral("\u20AC uro \u2122"),
        QStringLiteral("a very long description that "
                       "goes on well past the seventy-five "
                       "octets of one calendar line") };
    static const QStringList occasions { QString(), QStringLiteral("'s birthday"),
        QStringLiteral("'s wedding day"), QStringLiteral(" name day") };
    const int kind = random.bounded(10);
    if (kind == 0) {
        return QString();
    }
    QString text
        = names[random.bounded(names.size())] + occasions[random.bounded(occasions.size())];
    if (kind > 6) {
        text += QStringLiteral(" %1").arg(random.bounded(50));
    }
    return text;
}

DayNumber date(QRandomGenerator &random)
{
    switch (random.bounded(20)) {
    case 0:
        return EncodeDayNumber(YearUnknown, random.bounded(1, 13), random.bounded(1, 29));
    case 1:
        return EncodeDayNumber(4 * random.bounded(476, 508), 2, 29);
    case 2: {
        // Days a calendar cannot show, and the edges of those it can.
        static const DayNumber edges[]
            = { EncodeDayNumber(1, 1, 1), EncodeDayNumber(1, 1, 2), EncodeDayNumber(3000, 12, 30),
                  EncodeDayNumber(3000, 12, 31), EncodeDayNumber(9999, 12, 31) };
        return edges[random.bounded(5)];
    }
    default:
        return EncodeDayNumber(
            random.bounded(1900, 2030), random.bounded(1, 13), random.bounded(1, 29));
    }
}

// The records of `count` events in a shuffled order, as a file not written by this program
// might hold them.
QByteArray randomRecords(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    EventList list;
    for (int i = 0; i < count; ++i) {
        list.Insert(description(random), TavioItem(date(random)));
    }
    SaveList(list, QStringLiteral("made.dat"));
    const QByteArray sorted = readFile(QStringLiteral("made.dat"));
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    QByteArray records;
    for (const int i : order) {
        records.append(sorted.constData() + qsizetype(i) * RecordSize, RecordSize);
    }
    return records;
}

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Every DTSTAMP line holds the moment of writing, which no two runs share.
QByteArray withoutStamps(const QByteArray &calendar)
{
    QList<QByteArray> lines = calendar.split('\n');
    lines.removeIf([](const QByteArray &line) { return line.startsWith("DTSTAMP:"); });
    return lines.join('\n');
}

void writeRecords(const QString &fileName, const QByteArray &records)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(records), records.size());
}

} // namespace

class TestSameBytes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dataFile();
    void listing_data();
    void listing();
    void calendar();

private:
    QByteArray m_records; // as made, in no order
};

void TestSameBytes::initTestCase()
{
    const ScopedWorkspace workspace;
    try {
        m_records = randomRecords(3000, 1997);
    } catch (const Exception &error) {
        QFAIL(qPrintable(error.message()));
    }
}

// A list read from records in no order and saved: the order of the list, in bytes.
void TestSameBytes::dataFile()
{
    const ScopedWorkspace workspace;
    writeRecords(QStringLiteral("random.dat"), m_records);
    EventList list;
    LoadList(list, QStringLiteral("random.dat"));
    SaveList(list, QStringLiteral("sorted.dat"));
    const QByteArray sorted = readFile(QStringLiteral("sorted.dat"));
    QCOMPARE(digest(sorted),
        QByteArray("965edbac9f88cb2bc4e5d46d19a91840b000ed70a4b9e0f8f4e7bfcdde15238e"));
    // Read back in order, the list stays as it was.
    EventList again;
    LoadList(again, QStringLiteral("sorted.dat"));
    SaveList(again, QStringLiteral("again.dat"));
    QCOMPARE(readFile(QStringLiteral("again.dat")), sorted);
}

void TestSameBytes::listing_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("past");
    QTest::addColumn<bool>("tsv");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("30 days")
        << 30 << 0 << false
        << QByteArray("3915eb39b9d405c70df912afe6ee491553f3ee63b886b9b6bf7cc14a967a6f05");
    QTest::newRow("30 days, tsv")
        << 30 << 0 << true
        << QByteArray("567a08808e518c3bf3af53f2cfc9a0679f53d8a2e6fa3c4ced67d9ba593aaf0e");
    QTest::newRow("365 days and 31 past")
        << 365 << 31 << false
        << QByteArray("ffaf0d2bb25b111ef7281e910c4ea1874f6c606dea2de7449705387578748f83");
    QTest::newRow("365 days and 31 past, tsv")
        << 365 << 31 << true
        << QByteArray("c60095ffd5c97528b9c639ba716a889af62c8888f4fba55993b4e55696076c45");
    QTest::newRow("today only, 7 past")
        << 1 << 7 << false
        << QByteArray("46887e7a1599d2820cd3fa5c501a8869659671389c49eefe699c247af6a54dda");
    QTest::newRow("7 days and 31 past, tsv")
        << 7 << 31 << true
        << QByteArray("cb69740b2339bdc068589500756f351a204213767658eff3ffb328ef7b00a9ed");
}

// The terminal listing of a file in random order and of the same events in list order.
void TestSameBytes::listing()
{
    QFETCH(int, period);
    QFETCH(int, past);
    QFETCH(bool, tsv);
    QFETCH(QByteArray, expected);
    const ScopedWorkspace workspace;
    const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
    const FixedToday today(EncodeDayNumber(2024, 2, 27));
    const ListingFormat format = tsv ? ListingFormat::Tsv : ListingFormat::Human;

    writeRecords(QStringLiteral("random.dat"), m_records);
    const DueListing fromRandom = ListDue(QStringLiteral("random.dat"), period, past);
    QCOMPARE(fromRandom.failures, QStringList());
    const QByteArray lines = FormatListing(fromRandom.entries, format);
    QCOMPARE(digest(lines), expected);

    EventList list;
    LoadList(list, QStringLiteral("random.dat"));
    SaveList(list, QStringLiteral("sorted.dat"));
    QCOMPARE(
        FormatListing(ListDue(QStringLiteral("sorted.dat"), period, past).entries, format), lines);
}

// The calendar as built with a fixed stamp, and as the export writes it to its file.
void TestSameBytes::calendar()
{
    const ScopedWorkspace workspace;
    writeRecords(QStringLiteral("random.dat"), m_records);
    EventList list;
    LoadList(list, QStringLiteral("random.dat"));

    const CalendarText built
        = BuildCalendar(list, QDateTime(QDate(2024, 2, 27), QTime(12, 34, 56), Qt::UTC));
    QCOMPARE(digest(built.text),
        QByteArray("502cb1c070f2c5680328d9c3682716728355f71d9e2e06d04b584597a4e17fba"));
    QByteArray skippedPositions;
    for (const int position : built.skipped) {
        skippedPositions += QByteArray::number(position) + ' ';
    }
    QCOMPARE(digest(skippedPositions),
        QByteArray("20b864293c8096bc905f8cfad43c967e4fd9a64aba9fadf3d7b4072d9853dbb7"));

    const std::vector<int> skipped = ExportCalendar(list, QStringLiteral("events.ics"));
    QCOMPARE(skipped, built.skipped);
    const QByteArray written = readFile(QStringLiteral("events.ics"));
    QCOMPARE(digest(withoutStamps(written)),
        QByteArray("272fc49166e2fce16fc0545fa0372cfc6affe7ca9fc0b390f512bb649077263e"));
    QCOMPARE(withoutStamps(written), withoutStamps(built.text));
}

QTEST_GUILESS_MAIN(TestSameBytes)
#include "tst_samebytes.moc"
