// Every file the program writes, written while the disk fills up part-way: the write fails with
// a message that says so, the file keeps what it held, and nothing is left beside it.
#include "core/autostart.h"
#include "core/calendarexport.h"
#include "core/dates.h"
#include "core/events.h"
#include "core/settings.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <functional>

using namespace tavio;
using namespace tavio::test;

namespace {

constexpr int RecordSize = 264;

enum class Writer { DataFile, Settings, CalendarFile, AutostartEntry };

// One writer at work in a workspace: the file it rewrites, what that holds before, the write,
// a file-size limit that stops it part-way, and what the write must report.
struct WriteUnderTest
{
    QString file;
    QByteArray before;
    std::function<void()> write;
    rlim_t limit = 0;
    QByteArray failure;
};

EventList eventsNamed(const QString &prefix, int count)
{
    EventList list;
    for (int i = 0; i < count; ++i) {
        list.Insert(
            QStringLiteral("%1 %2").arg(prefix).arg(i), TavioItem(EncodeDayNumber(1980, 1, 1) + i));
    }
    return list;
}

QByteArray bytesOf(const std::function<void()> &write, const QString &file)
{
    write();
    const QByteArray bytes = readFile(file);
    QFile::remove(file);
    return bytes;
}

WriteUnderTest writeUnderTest(Writer writer, const ScopedWorkspace &workspace)
{
    switch (writer) {
    case Writer::DataFile: {
        const QString file = workspace.filePath(QStringLiteral("tavio.dat"));
        const EventList old = eventsNamed(QStringLiteral("old"), 5);
        const EventList list = eventsNamed(QStringLiteral("new"), 10);
        // Room for three and a half records: the fourth is written in part, then refused.
        return { file, bytesOf([&] { SaveList(old, file); }, file),
            [list, file] { SaveList(list, file); }, 3 * RecordSize + RecordSize / 2,
            "101 Disk full" };
    }
    case Writer::Settings: {
        const QString file = SettingsFilePath();
        const QByteArray before = "[Settings]\nScanPeriod=14\n\n[Export]\nCalendarFile=/x.ics\n";
        // Room for half of it: the period's line and the rest do not fit again.
        return { file, before, [file] { SavePeriod(20, file); },
            static_cast<rlim_t>(before.size() / 2),
            QStringLiteral("Unable to write to %1").arg(file).toUtf8() };
    }
    case Writer::CalendarFile: {
        const QString file = workspace.filePath(QStringLiteral("calendar.ics"));
        const EventList list = eventsNamed(QStringLiteral("Event"), 50);
        // Room for half the calendar: the rest is refused.
        const auto limit = static_cast<rlim_t>(BuildCalendar(list).text.size() / 2);
        return { file, "old", [list, file] { ExportCalendar(list, file); }, limit,
            "101 Disk full" };
    }
    case Writer::AutostartEntry: {
        const QString file = AutostartFilePath();
        const auto limit = static_cast<rlim_t>(AutostartEntry(DataFileName).size() / 2);
        return { file, "[Desktop Entry]\nName=old\n", [] { EnableAutostart(DataFileName); }, limit,
            QStringLiteral("Unable to write %1: Disk full").arg(file).toUtf8() };
    }
    }
    return {};
}

} // namespace

class TestDiskFull : public QObject
{
    Q_OBJECT

private slots:
    void writeFailingPartWayKeepsOldFile_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<SizeSignal>("sizeSignal");
        const std::pair<const char *, Writer> writers[] = { { "data file", Writer::DataFile },
            { "settings", Writer::Settings }, { "calendar file", Writer::CalendarFile },
            { "autostart entry", Writer::AutostartEntry } };
        for (const auto &[name, writer] : writers) {
            QTest::newRow(name) << writer << SizeSignal::Ignored;
            // The writers keep clear of the signal, wherever the program is started from.
            QTest::addRow("%s, size signal at its default", name) << writer << SizeSignal::Default;
        }
    }

    void writeFailingPartWayKeepsOldFile()
    {
        QFETCH(Writer, writer);
        QFETCH(SizeSignal, sizeSignal);
        ScopedWorkspace workspace;
        const WriteUnderTest write = writeUnderTest(writer, workspace);
        const QFileInfo file(write.file);
        QVERIFY(QDir().mkpath(file.path()));
        writeFile(write.file, write.before);
        QVERIFY(write.limit > 0);

        const auto report = runUnderFileSizeLimit(
            write.limit, sizeSignal, [&write] { return writeReport(write.write); });
        QVERIFY(report);
        QCOMPARE(*report, write.failure);
        QCOMPARE(readFile(write.file).toHex(), write.before.toHex());
        QStringList expected { file.fileName() };
        if (file.path() == workspace.path()) {
            expected.append(QStringLiteral("config"));
        }
        QCOMPARE(otherFilesIn(file.path(), expected), QStringList {});
    }
};

QTEST_GUILESS_MAIN(TestDiskFull)
#include "tst_diskfull.moc"
