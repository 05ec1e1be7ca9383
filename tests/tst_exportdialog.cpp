/*
 * Runs the calendar export through its modal dialog and checks what it leaves behind: the calendar
 * file, the file name the document keeps and the texts the fixture recorded. Each test starts a
 * WindowsFixture, queues a handler with WhenModal and only then calls ExportToCalendar. That order
 * matters, because the handler has to press a button inside the dialog before the call can come
 * back to the checks after it.
 */
#include "core/errors.h"
#include "core/eventstore.h"
#include "support/TestFiles.h"
#include "support/WindowsFixture.h"
#include "windows/ExportDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavio;
using namespace tavio::test;

namespace {

// Fills in the export dialog once it shows, and presses a button.
void answerExport(const QString &fileName, bool keep, const char *button)
{
    // Captures by value, because the handler runs after answerExport has returned. For the button
    // only the pointer is copied, so the characters must outlive the dialog, as string literals
    // do.
    WhenModal([=](QWidget *modal) {
        QVERIFY(qobject_cast<windows::ExportDialog *>(modal));
        modal->findChild<QLineEdit *>(QStringLiteral("FileName"))->setText(fileName);
        modal->findChild<QCheckBox *>(QStringLiteral("KeepUpToDate"))->setChecked(keep);
        modal->findChild<QPushButton *>(QLatin1String(button))->click();
    });
}

} // namespace

class TestExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void exportsAndRemembersTheFile()
    {
        WindowsFixture f;
        WriteDataFile({ { QStringLiteral("Ann's birthday"), day(1960, 3, 5) },
            { QStringLiteral("Wedding day"), day(1990, 6, 14) } });
        // The data file is written before this, so that the windows start with both events and the
        // export has two to count.
        f.start();
        const QString calendar = f.workspace.filePath(QStringLiteral("birthdays.ics"));
        answerExport(calendar, true, "ExportBtn");
        windows::ExportToCalendar(&f.main(), f.windows->document());

        // One VEVENT per event. The name checked next is kept because the box was ticked.
        QCOMPARE(readFile(calendar).count("BEGIN:VEVENT"), 2);
        QCOMPARE(f.windows->document().calendarFile(), calendar);
        QCOMPARE(f.recorder.texts(),
            QStringList { QStringLiteral("2 events were written to %1. It will be rewritten after "
                                         "every change of the list.")
                              .arg(calendar) });

        // The dialog offers the kept file again; unticked, it is no longer kept.
        WhenModal([&](QWidget *modal) {
            QCOMPARE(modal->findChild<QLineEdit *>(QStringLiteral("FileName"))->text(), calendar);
            QVERIFY(modal->findChild<QCheckBox *>(QStringLiteral("KeepUpToDate"))->isChecked());
            // The file now exists and holds a calendar, so this second export goes through where
            // refusesWhatIsNoCalendar is turned down.
            modal->findChild<QCheckBox *>(QStringLiteral("KeepUpToDate"))->setChecked(false);
            modal->findChild<QPushButton *>(QStringLiteral("ExportBtn"))->click();
        });
        windows::ExportToCalendar(&f.main(), f.windows->document());
        QCOMPARE(f.windows->document().calendarFile(), QString());
    }

    void cancelWritesNothing()
    {
        WindowsFixture f;
        f.start();
        const QString calendar = f.workspace.filePath(QStringLiteral("birthdays.ics"));
        // A name is typed and the box ticked, so only the button can account for nothing being
        // written, kept or reported.
        answerExport(calendar, true, "CancelBtn");
        windows::ExportToCalendar(&f.main(), f.windows->document());
        QVERIFY(!QFile::exists(calendar));
        QCOMPARE(f.windows->document().calendarFile(), QString());
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    void unwritableFileThrows()
    {
        WindowsFixture f;
        f.start();
        // Nothing here creates the folder "missing", so the file cannot be opened. The name must
        // not be kept although the box is ticked: it is remembered only once the export has
        // succeeded.
        answerExport(
            f.workspace.filePath(QStringLiteral("missing/birthdays.ics")), true, "ExportBtn");
        QVERIFY_THROWS_EXCEPTION(
            EInOutError, windows::ExportToCalendar(&f.main(), f.windows->document()));
        QCOMPARE(f.windows->document().calendarFile(), QString());
    }

    // Alt+F reaches the file name, and the label shows no '&'.
    void fileLabelHasItsField()
    {
        WindowsFixture f;
        f.start();
        WhenModal([](QWidget *modal) {
            auto *label = modal->findChild<QLabel *>(QStringLiteral("FileNameLabel"));
            QVERIFY(label);
            auto *field = modal->findChild<QLineEdit *>(QStringLiteral("FileName"));
            // QLabel takes '&' as a shortcut mark only while it has a buddy; without one it would
            // draw the character and Alt+F would do nothing.
            QCOMPARE(label->buddy(), field);
            QCOMPARE(label->text(), QStringLiteral("Calendar &file:"));
            // Moves the focus away first; otherwise the field might hold it already and the check
            // would pass without the shortcut.
            modal->findChild<QPushButton *>(QStringLiteral("BrowseBtn"))->setFocus();
            QTest::keyClick(modal, Qt::Key_F, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), field);
            modal->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        windows::ExportToCalendar(&f.main(), f.windows->document());
    }

    // The data file, its backup or a file of something else is refused, and left as it was.
    void refusesWhatIsNoCalendar_data()
    {
        // The name is relative to the workspace, and the reason is what follows the path in the
        // message.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the data file") << "tavio.dat"
                                       << "is the data file itself; the calendar must go to a "
                                          "file of its own";
        QTest::newRow("not iCalendar") << "notes.txt"
                                       << "is not an iCalendar file; it was left as it is, and "
                                          "no calendar written";
    }

    void refusesWhatIsNoCalendar()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        WindowsFixture f;
        WriteDataFile({ { QStringLiteral("Ann's birthday"), day(1960, 3, 5) } });
        writeFile(f.workspace.filePath(QStringLiteral("notes.txt")), "notes\n");
        f.start();
        const QString path = f.workspace.filePath(name);
        // Read after start(), so that a difference later can only come from the export.
        const QByteArray before = readFile(path);
        answerExport(path, true, "ExportBtn");
        // Caught by hand rather than with a macro because the message is compared too: the full
        // path, one space, then the reason.
        try {
            windows::ExportToCalendar(&f.main(), f.windows->document());
            QFAIL("exported");
        } catch (const ECalendarFileRefused &error) {
            QCOMPARE(error.message(), path + u' ' + reason);
        }
        QCOMPARE(readFile(path), before);
        QCOMPARE(f.windows->document().calendarFile(), QString());
    }
};

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
