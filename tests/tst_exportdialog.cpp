#include "core/errors.h"
#include "core/eventstore.h"
#include "support/TestFiles.h"
#include "support/WindowsFixture.h"
#include "windows/ExportDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavio;
using namespace tavio::test;

namespace {

// Fills in the export dialog once it shows, and presses a button.
void answerExport(const QString &fileName, bool keep, const char *button)
{
    WhenModal([=](QWidget *modal) {
        QVERIFY(qobject_cast<ui::ExportDialog *>(modal));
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
        WriteDataFile({ { QStringLiteral("Ann's birthday"), WindowsFixture::day(1960, 3, 5) },
            { QStringLiteral("Wedding day"), WindowsFixture::day(1990, 6, 14) } });
        f.start();
        const QString calendar = f.workspace.filePath(QStringLiteral("birthdays.ics"));
        answerExport(calendar, true, "ExportBtn");
        ui::ExportToCalendar(&f.main(), f.windows->document());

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
            modal->findChild<QCheckBox *>(QStringLiteral("KeepUpToDate"))->setChecked(false);
            modal->findChild<QPushButton *>(QStringLiteral("ExportBtn"))->click();
        });
        ui::ExportToCalendar(&f.main(), f.windows->document());
        QCOMPARE(f.windows->document().calendarFile(), QString());
    }

    void cancelWritesNothing()
    {
        WindowsFixture f;
        f.start();
        const QString calendar = f.workspace.filePath(QStringLiteral("birthdays.ics"));
        answerExport(calendar, true, "CancelBtn");
        ui::ExportToCalendar(&f.main(), f.windows->document());
        QVERIFY(!QFile::exists(calendar));
        QCOMPARE(f.windows->document().calendarFile(), QString());
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    void unwritableFileThrows()
    {
        WindowsFixture f;
        f.start();
        answerExport(
            f.workspace.filePath(QStringLiteral("missing/birthdays.ics")), true, "ExportBtn");
        QVERIFY_THROWS_EXCEPTION(
            EInOutError, ui::ExportToCalendar(&f.main(), f.windows->document()));
        QCOMPARE(f.windows->document().calendarFile(), QString());
    }
};

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
