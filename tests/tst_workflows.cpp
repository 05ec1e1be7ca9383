/*
 * Tests the contacts import and the calendar export on real files. The import runs in two steps:
 * PlanContactsImport compares a contacts file with the events already held and marks the rows to
 * add, then SaveContactsImport applies the chosen rows to an EventDocument. Each test creates its
 * own ScopedWorkspace before touching a file, so no test depends on what another one wrote.
 */
#include "core/eventdocument.h"
#include "core/workflows.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace tavio;
using namespace tavio::test;

namespace {

// The third card has a birthday but no FN, so these three cards give two rows and one skipped
// card.
const QByteArray Contacts
    = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1990-05-01\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nBDAY:1991-06-02\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:1970-01-01\r\nEND:VCARD\r\n";

// Holds the event that Ann's card stands for, so an import planned against this list finds her
// already known.
EventList annOnly()
{
    EventList list;
    list.Insert(QStringLiteral("Ann's birthday"), TavioItem(EncodeDayNumber(1990, 5, 1)));
    return list;
}

} // namespace

class TestWorkflows : public QObject
{
    Q_OBJECT

private slots:
    void planCountsWhatIsNewAndWhatIsKnown()
    {
        const ScopedWorkspace workspace;
        const QString file = workspace.filePath(QStringLiteral("contacts.vcf"));
        writeFile(file, Contacts);
        const ContactsImport import = PlanContactsImport(file, annOnly());
        QCOMPARE(import.contactsFile, file);
        QCOMPARE(import.rows.size(), std::size_t(2));
        QCOMPARE(import.chosenCount(), 1);
        QCOMPARE(import.knownCount(), 1);
        QCOMPARE(import.read.skippedCount, 1);
    }

    void saveAddsTheChosenRowsAndAnnounces()
    {
        const ScopedWorkspace workspace;
        SaveList(annOnly(), DataFileName);
        const QString file = workspace.filePath(QStringLiteral("contacts.vcf"));
        writeFile(file, Contacts);
        EventDocument document;
        document.load();
        // Attached after load(), so that only signals sent by the save are counted.
        QSignalSpy events(&document, &EventDocument::eventsChanged);
        const ImportReport report
            = SaveContactsImport(document, PlanContactsImport(file, document.events()));
        QCOMPARE(report.added, 1);
        QCOMPARE(events.size(), 1);
        // Read back from disk to show that the save reached the data file: Ann plus Bob makes 2.
        EventList saved;
        LoadList(saved);
        QCOMPARE(saved.Count(), 2);
    }

    void nothingChosenSavesNothing()
    {
        const ScopedWorkspace workspace;
        const QString file = workspace.filePath(QStringLiteral("contacts.vcf"));
        writeFile(file, Contacts);
        EventDocument document;
        document.load();
        ContactsImport import = PlanContactsImport(file, document.events());
        for (ImportRow &row : import.rows) {
            row.chosen = false;
        }
        QSignalSpy events(&document, &EventDocument::eventsChanged);
        QCOMPARE(SaveContactsImport(document, import).added, 0);
        QCOMPARE(events.size(), 0);
        // This test wrote no data file beforehand, so a missing file shows that nothing was saved.
        QVERIFY(!QFile::exists(DataFileName));
    }

    void exportReportsWhatItLeftOut()
    {
        const ScopedWorkspace workspace;
        EventList list = annOnly();
        // Day number 0 stands for no date: the export skips the event and reports its text in
        // leftOut.
        list.Insert(QStringLiteral("No day"), TavioItem(0));
        SaveList(list, DataFileName);
        EventStore store;
        store.loadEvents();
        const ExportReport report = ExportEvents(store, QStringLiteral("birthdays.ics"));
        QCOMPARE(report.calendarFile, workspace.filePath(QStringLiteral("birthdays.ics")));
        QCOMPARE(report.written, 1);
        QCOMPARE(report.leftOut, QStringList { QStringLiteral("No day") });
        QVERIFY(readFile(report.calendarFile).contains("SUMMARY:Ann's birthday"));
    }
};

QTEST_GUILESS_MAIN(TestWorkflows)
#include "tst_workflows.moc"
