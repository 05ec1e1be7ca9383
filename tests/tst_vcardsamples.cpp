// The vCards real address books export (the vCard fuzzer's seeds, tests/fuzz/corpus/fuzz_vcard),
// each read against what it must give, written beside it in <sample>.expected: the cards, every
// event with its line, date, kind and description, every skipped item with its line, kind and
// reason, and the count of skipped items. A row per sample in the folder; a sample without its
// expected file fails, as does an expected file without its sample.
#include "core/dates.h"
#include "core/vcard.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTest>

using namespace tavio;
using tavio::test::readFile;

namespace {

const QString Samples = QStringLiteral(VCARD_SAMPLES_DIRECTORY);
const QString ExpectedSuffix = QStringLiteral(".expected");

QString kindName(ContactEventKind kind)
{
    return kind == ContactEventKind::Birthday ? QStringLiteral("birthday")
                                              : QStringLiteral("anniversary");
}

QString skipName(SkipReason reason)
{
    switch (reason) {
    case SkipReason::TextOutsideCard:
        return QStringLiteral("text outside a card");
    case SkipReason::NotAProperty:
        return QStringLiteral("not a property");
    case SkipReason::TooLong:
        return QStringLiteral("too long");
    case SkipReason::Undecodable:
        return QStringLiteral("undecodable");
    case SkipReason::NotADate:
        return QStringLiteral("not a date");
    case SkipReason::NoName:
        return QStringLiteral("no name");
    case SkipReason::UnterminatedCard:
        return QStringLiteral("unterminated card");
    case SkipReason::TooManyDates:
        return QStringLiteral("too many dates");
    }
    return QStringLiteral("reason %1").arg(int(reason));
}

// What a read gave, in the expected files' form.
QByteArray summaryOf(const QByteArray &bytes)
{
    VCardRead read;
    try {
        read = ReadVCard(bytes);
    } catch (const EVCardError &error) {
        return "error: " + error.message().toUtf8() + '\n';
    }
    QString text = QStringLiteral("cards %1\n").arg(read.cardCount);
    for (const ContactEvent &event : read.events) {
        const DecodedDate d = DecodeDayNumber(event.date);
        text += QStringLiteral("event line %1: %2 %3: %4\n")
                    .arg(event.line)
                    .arg(QString::asprintf("%04d-%02d-%02d", d.year, d.month, d.day),
                        kindName(event.kind), event.description);
    }
    for (const SkippedItem &item : read.skipped) {
        text += QStringLiteral("skip line %1 (%2): %3\n")
                    .arg(item.line)
                    .arg(skipName(item.kind), item.reason);
    }
    text += QStringLiteral("skipped %1\n").arg(read.skippedCount);
    return text.toUtf8();
}

} // namespace

class TestVCardSamples : public QObject
{
    Q_OBJECT

private slots:
    void sampleGivesWhatItMust_data()
    {
        QTest::addColumn<QString>("sample");
        const QStringList names = QDir(Samples).entryList(QDir::Files, QDir::Name);
        int rows = 0;
        for (const QString &name : names) {
            if (!name.endsWith(ExpectedSuffix)) {
                QTest::newRow(qPrintable(name)) << name;
                ++rows;
            }
        }
        // Rows from an empty or moved folder would prove nothing.
        if (rows == 0) {
            QTest::newRow("no samples") << QString();
        }
    }

    void sampleGivesWhatItMust()
    {
        QFETCH(QString, sample);
        QVERIFY2(!sample.isEmpty(), qPrintable(QStringLiteral("no samples in %1").arg(Samples)));
        const QDir folder(Samples);
        const QString expectedFile = folder.filePath(sample + ExpectedSuffix);
        const QByteArray actual = summaryOf(readFile(folder.filePath(sample)));
        QVERIFY2(QFile::exists(expectedFile),
            qPrintable(QStringLiteral("%1 is missing; it gave:\n%2")
                           .arg(expectedFile, QString::fromUtf8(actual))));
        // Line by line, so that a failure names the first line that differs.
        QCOMPARE(QString::fromUtf8(actual).split(u'\n'),
            QString::fromUtf8(readFile(expectedFile)).split(u'\n'));
    }

    // One left behind when its sample went would keep a reading nobody checks.
    void everyExpectedFileHasItsSample()
    {
        const QDir folder(Samples);
        QStringList orphans;
        for (const QString &name : folder.entryList({ QLatin1Char('*') + ExpectedSuffix })) {
            if (!QFile::exists(folder.filePath(name.chopped(ExpectedSuffix.size())))) {
                orphans.append(name);
            }
        }
        QVERIFY2(orphans.isEmpty(),
            qPrintable(QStringLiteral("without a sample: %1").arg(orphans.join(u", "))));
    }
};

QTEST_GUILESS_MAIN(TestVCardSamples)
#include "tst_vcardsamples.moc"
