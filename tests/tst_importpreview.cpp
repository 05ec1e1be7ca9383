/*
 * Checks the import of contact cards in the preview dialog alone, through the setup dialog and the
 * main window, and by the command-line program beside an open window. An import reads the cards,
 * shows a preview with the new events ticked, and puts the ticked ones either into the setup
 * dialog's list, to be saved by its OK, or into the data file at once. The tests therefore tell
 * apart the list the dialog holds, the file as LoadList reads it and the main window's reminders.
 * The answer to the preview has to be queued before the import is called.
 */
#include "core/contactimport.h"
#include "core/reminders.h"
#include "core/vcard.h"
#include "support/TestFiles.h"
#include "support/WindowsFixture.h"
#include "windows/ImportPreview.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace tavio;
using namespace tavio::test;
using tavio::windows::ImportPreview;
using tavio::windows::ImportRowsModel;
using tavio::windows::TSetUpFrm;

namespace {

// Ann is in the list already; Bob's card has no year; Łukasz's name needs transliterating; the
// last card has a date but no name.
const QByteArray Contacts
    = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1990-05-01\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nBDAY:--0612\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xC5\x81ukasz\r\nBDAY:1985-04-12\r\n"
      "ANNIVERSARY:2010-09-04\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:1970-01-01\r\nEND:VCARD\r\n";

// The list after a full import, in the order of the descriptions and not of the cards. Ann's
// birthday appears once whether it was there before or came from her card, Łukasz's card gives two
// events, and the nameless card gives none.
const QStringList Imported { QStringLiteral("Ann's birthday"), QStringLiteral("Bob's birthday"),
    QStringLiteral("Lukasz's anniversary"), QStringLiteral("Lukasz's birthday") };

struct ImportFixture : WindowsFixture
{
    // Writes the cards afresh on each call, so a test can name the file without preparing it.
    QString contactsFile() const
    {
        const QString path = workspace.filePath(QStringLiteral("contacts.vcf"));
        writeFile(path, Contacts);
        return path;
    }
    // Reads the setup dialog's own list, which may hold entries not saved yet; tests that mean the
    // file load it with LoadList instead.
    QStringList descriptions() const
    {
        QStringList texts;
        for (int i = 0; i < setUp().events().Count(); ++i) {
            texts.append(setUp().events().Description(i));
        }
        return texts;
    }
    // Presses a button of the preview once it shows.
    static void answerPreview(const char *button)
    {
        // Keeps only the pointer to the button's name, which must stay valid until the preview has
        // been answered.
        WhenModal([button](QWidget *modal) {
            QVERIFY(qobject_cast<ImportPreview *>(modal));
            modal->findChild<QPushButton *>(QLatin1String(button))->click();
        });
    }
};

} // namespace

class TestImportPreview : public QObject
{
    Q_OBJECT

private slots:
    void previewTicksWhatIsNew()
    {
        // Fixes the date pattern, on which the text 12/04/1985 below depends.
        const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
        EventList list;
        // Same description and same day as Ann's card yields, which is what makes the plan count
        // her event as already listed.
        list.Insert(QStringLiteral("Ann's birthday"), TavioItem(EncodeDayNumber(1990, 5, 1)));
        const VCardRead read = ReadVCard(Contacts);
        // Built but not shown: the model, the skipped lines and the summary can be read straight
        // after construction.
        ImportPreview preview(
            QStringLiteral("/somewhere/contacts.vcf"), read, PlanImport(list, read.events));
        auto *table = preview.findChild<QTableView *>(QStringLiteral("FoundEvents"));
        QAbstractItemModel *model = table->model();
        // One row each for Ann and Bob and two for Łukasz; the card without a name gives no row.
        QCOMPARE(model->rowCount(), 4);
        const auto cell = [model](int row, int column, int role = Qt::DisplayRole) {
            return model->data(model->index(row, column), role);
        };
        // An event already listed is still shown, but unticked and marked, so that accepting the
        // preview does not add it twice.
        QCOMPARE(cell(0, ImportRowsModel::DateColumn, Qt::CheckStateRole), QVariant(Qt::Unchecked));
        QCOMPARE(cell(0, ImportRowsModel::DescriptionColumn).toString(),
            QStringLiteral("Ann's birthday (in the list)"));
        QCOMPARE(cell(1, ImportRowsModel::DateColumn, Qt::CheckStateRole), QVariant(Qt::Checked));
        // The card's --0612 has no year, so the date is written out in words instead of following
        // the pattern.
        QCOMPARE(
            cell(1, ImportRowsModel::DateColumn).toString(), QStringLiteral("12 June (no year)"));
        // Both forms of a name the file cannot store.
        QCOMPARE(cell(2, ImportRowsModel::DescriptionColumn).toString(),
            QStringLiteral("Lukasz's birthday"));
        QCOMPARE(cell(2, ImportRowsModel::OriginalColumn).toString(),
            QString::fromUtf8("Łukasz's birthday"));
        QCOMPARE(cell(2, ImportRowsModel::DateColumn).toString(), QStringLiteral("12/04/1985"));
        QCOMPARE(preview.windowTitle(), QStringLiteral("Import from contacts: contacts.vcf"));

        // The nameless card is listed with its line.
        const QString skipped
            = preview.findChild<QPlainTextEdit *>(QStringLiteral("Skipped"))->toPlainText();
        QVERIFY2(skipped.startsWith(QStringLiteral("Line 17: ")), qPrintable(skipped));

        auto *summary = preview.findChild<QLabel *>(QStringLiteral("Summary"));
        // All 4 cards are counted, the nameless one included; of the 4 events 1 is listed, which
        // leaves 3 ticked.
        QCOMPARE(summary->text(),
            QStringLiteral(
                "4 events found on 4 cards, 1 already in the list; 3 ticked to be added."));
        // Unticks Bob through the model, as a click in the table would. The row's chosen flag and
        // the summary must both follow, from 3 ticked to 2.
        QVERIFY(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!preview.rows()[1].chosen);
        QVERIFY(summary->text().endsWith(QStringLiteral("2 ticked to be added.")));
    }

    void importWaitsForTheDialogsOk()
    {
        ImportFixture f;
        WriteDataFile({ { QStringLiteral("Ann's birthday"), day(1990, 5, 1) } });
        f.start();
        // Taken before the import, to show further down that the file stays byte for byte the same
        // until OK is pressed.
        const QByteArray before = FileBytes(QStringLiteral("tavio.dat"));
        f.setUp().open();
        ImportFixture::answerPreview("ImportBtn");
        f.setUp().importContactsFile(
            &f.setUp(), f.contactsFile(), TSetUpFrm::ImportSave::WithTheDialog);

        // The import has reached the dialog's list but not the file, and listChanged() marks the
        // difference that OK has to save.
        QCOMPARE(f.descriptions(), Imported);
        QVERIFY(f.setUp().listChanged());
        QCOMPARE(FileBytes(QStringLiteral("tavio.dat")), before);
        QCOMPARE(f.recorder.texts(), QStringList());
        f.child<QPushButton>(f.setUp(), "OKBtn")->click();
        EventList saved;
        LoadList(saved);
        // Ann, who was there before, and the three events added.
        QCOMPARE(saved.Count(), 4);
    }

    void importFromOutsideTheDialogSavesAtOnce()
    {
        ImportFixture f;
        WriteDataFile({ { QStringLiteral("Ann's birthday"), day(1990, 5, 1) } });
        // Saved before start(), so that the main window works with a period of a year and the
        // count of reminders means something.
        SavePeriod(365);
        f.start();
        ImportFixture::answerPreview("ImportBtn");
        f.setUp().importContactsFile(&f.main(), f.contactsFile(), TSetUpFrm::ImportSave::AtOnce);

        // What was imported has been saved already, so nothing is left pending in the dialog.
        QVERIFY(!f.setUp().listChanged());
        EventList saved;
        LoadList(saved);
        QStringList texts;
        for (int i = 0; i < saved.Count(); ++i) {
            texts.append(saved.Description(i));
        }
        QCOMPARE(texts, Imported);
        // The reminders follow, a year of them: all but the anniversary in 2010, still ahead.
        QCOMPARE(f.main().reminders().Count(), 3);
    }

    // An edit cancelled in the setup dialog stays there, unsaved, whatever an import from the
    // main window's menu saves; the dialog's next OK saves it.
    void menuImportSavesNoCancelledEdit()
    {
        ImportFixture f;
        WriteDataFile({ { QStringLiteral("Ann's birthday"), day(1990, 5, 1) } });
        SavePeriod(365);
        f.start();
        WhenModal([&](QWidget *modal) {
            // Makes sure that the handler answers the setup dialog and not some other modal
            // window.
            QCOMPARE(modal, &f.setUp());
            f.child<QLineEdit>(f.setUp(), "DateDueEditBox")->setText(QStringLiteral("24/12/1990"));
            f.child<QLineEdit>(f.setUp(), "InputLine")->setText(QStringLiteral("Cancelled"));
            f.child<QPushButton>(f.setUp(), "AddBtn")->click();
            // Cancel closes the dialog without saving, yet the entry just added stays in its list.
            f.child<QPushButton>(f.setUp(), "CancelBtn")->click();
        });
        f.child<QPushButton>(f.main(), "SetUpBtn")->click();
        // The dialog must be gone before the import, or the next queued answer could meet it in
        // place of the preview.
        QVERIFY(!f.setUp().isVisible());

        ImportFixture::answerPreview("ImportBtn");
        f.setUp().importContactsFile(&f.main(), f.contactsFile(), TSetUpFrm::ImportSave::AtOnce);

        EventList saved;
        LoadList(saved);
        QStringList texts;
        for (int i = 0; i < saved.Count(); ++i) {
            texts.append(saved.Description(i));
        }
        // The file holds the imported events only; "Cancelled" must not slip in with a save it was
        // not part of.
        QCOMPARE(texts, Imported);
        QCOMPARE(f.main().reminders().Count(), 3);
        // Still pending, on top of what the import saved.
        QVERIFY(f.setUp().listChanged());
        // The pending entry has its place by name, between Bob's and Lukasz's.
        QCOMPARE(f.descriptions(),
            (QStringList { QStringLiteral("Ann's birthday"), QStringLiteral("Bob's birthday"),
                QStringLiteral("Cancelled"), QStringLiteral("Lukasz's anniversary"),
                QStringLiteral("Lukasz's birthday") }));

        // Opens the dialog again just to press OK, which writes the pending entry: 4 saved events
        // become 5.
        WhenModal([&](QWidget *) { f.child<QPushButton>(f.setUp(), "OKBtn")->click(); });
        f.child<QPushButton>(f.main(), "SetUpBtn")->click();
        EventList confirmed;
        LoadList(confirmed);
        QCOMPARE(confirmed.Count(), 5);
        // No text was recorded, so the import's own save was not taken for a change by another
        // program, which importFromTheCommandLineWhileTheWindowIsOpen shows to be announced.
        QCOMPARE(f.recorder.texts(), QStringList());
    }

    // The main window's menu imports into the saved events at once, the setup dialog's list
    // follows.
    void menuImportReachesTheSetupDialog()
    {
        // No data file is written here, so all four events, Ann's among them, come from the cards.
        ImportFixture f;
        f.start();
        ImportFixture::answerPreview("ImportBtn");
        f.main().importContactsFile(f.contactsFile());
        QCOMPARE(f.descriptions(), Imported);
        QVERIFY(!f.setUp().listChanged());
        EventList saved;
        LoadList(saved);
        QCOMPARE(saved.Count(), 4);
    }

    // An import from the main window with a warning period of 0 says once that nothing is
    // reminded; with a period, or cancelled, it says nothing.
    void periodZeroIsNoted_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("noted");
        QTest::newRow("period 0, imported") << 0 << "ImportBtn" << true;
        QTest::newRow("period 0, cancelled") << 0 << "CancelBtn" << false;
        QTest::newRow("period 1, imported") << 1 << "ImportBtn" << false;
    }

    void periodZeroIsNoted()
    {
        QFETCH(int, period);
        QFETCH(QString, answer);
        QFETCH(bool, noted);
        ImportFixture f;
        SavePeriod(period);
        f.start();
        // A named variable, because answerPreview keeps only the pointer; a temporary would be
        // gone before the preview shows.
        const QByteArray button = answer.toUtf8();
        ImportFixture::answerPreview(button.constData());
        f.main().importContactsFile(f.contactsFile());
        const QStringList expected { QStringLiteral(
            "Nothing is reminded while the warning period is 0 days. Set it in the setup dialog "
            "(Setup...), under Warning Period.") };
        // Comparing the whole list also proves that the note comes once and that nothing else is
        // said.
        QCOMPARE(f.recorder.texts(), noted ? expected : QStringList());
        if (noted) {
            QCOMPARE(f.recorder.messages.front().kind, widgets::MessageKind::Information);
        }
    }

    void cancelAddsNothing()
    {
        ImportFixture f;
        f.start();
        ImportFixture::answerPreview("CancelBtn");
        f.setUp().importContactsFile(&f.main(), f.contactsFile(), TSetUpFrm::ImportSave::AtOnce);
        QCOMPARE(f.setUp().events().Count(), 0);
        QVERIFY(!f.setUp().listChanged());
        // There was no data file to begin with, so its absence shows that not even an empty list
        // was saved.
        QVERIFY(!QFile::exists(QStringLiteral("tavio.dat")));
    }

    void unreadableFileIsReported()
    {
        ImportFixture f;
        f.start();
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end: 2 control bytes and 9 characters make 11.
        writeFile(
            f.workspace.filePath(QStringLiteral("junk.vcf")), QByteArray("\x00\x01 no cards", 11));
        // No answer is queued for a preview, so the file has to be turned down before one opens.
        // The failure must end as a single error message.
        widgets::Guarded(&f.main(), [&] {
            f.setUp().importContactsFile(&f.main(),
                f.workspace.filePath(QStringLiteral("junk.vcf")), TSetUpFrm::ImportSave::AtOnce);
        });
        QCOMPARE(f.recorder.messages.size(), 1);
        QCOMPARE(f.recorder.messages[0].kind, widgets::MessageKind::Error);
        QVERIFY(!QFile::exists(QStringLiteral("tavio.dat")));
    }

    // The command line imports while the window is open; the window's next save keeps both.
    void importFromTheCommandLineWhileTheWindowIsOpen()
    {
        ImportFixture f;
        WriteDataFile({ { QStringLiteral("Ann's birthday"), day(1990, 5, 1) } });
        f.start();
        f.setUp().open();
        // A window becomes active only after events have been handled, so this waits for it
        // instead of checking once.
        QTRY_COMPARE(QApplication::activeWindow(), &f.setUp());

        QProcess import;
        import.setWorkingDirectory(f.workspace.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the child process at the test's configuration instead of the user's own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), f.workspace.configPath());
        // Without DISPLAY the command-line import has to manage with no X server.
        env.remove(QStringLiteral("DISPLAY"));
        import.setProcessEnvironment(env);
        import.start(QStringLiteral(ANNIVERSARIES_PROGRAM), { "--import", f.contactsFile() });
        // Waits up to two minutes. This window handles no events meanwhile, so the dialog still
        // holds the list read before the import.
        QVERIFY(import.waitForFinished(120000));
        QCOMPARE(import.exitCode(), 0);

        f.child<QLineEdit>(f.setUp(), "DateDueEditBox")->setText(QStringLiteral("24/12/1990"));
        f.child<QLineEdit>(f.setUp(), "InputLine")->setText(QStringLiteral("Typed here"));
        f.child<QPushButton>(f.setUp(), "AddBtn")->click();
        // OK finds a file that is no longer the one it read, so it has to merge: Ann, the three
        // imported events and the typed one make 5.
        f.child<QPushButton>(f.setUp(), "OKBtn")->click();

        QCOMPARE(f.recorder.texts(),
            QStringList { QStringLiteral("Another program changed the data file since it was "
                                         "read. Its changes were kept together with yours.") });
        QCOMPARE(f.descriptions(), Imported + QStringList { "Typed here" });
        EventList saved;
        LoadList(saved);
        QCOMPARE(saved.Count(), 5);
    }

    void listMenuLeavesTheSelection()
    {
        ImportFixture f;
        WriteDataFile({ { QStringLiteral("Ann"), day(1990, 5, 1) },
            { QStringLiteral("Bob"), day(1990, 5, 2) } });
        f.start();
        f.setUp().open();
        QTRY_COMPARE(QApplication::activeWindow(), &f.setUp());
        auto *list = f.child<QListView>(f.setUp(), "TavioList");
        const QRect second = list->visualRect(list->model()->index(1, 0));
        // Selects the first row by a real click, which also fills the edit fields from it; both
        // must survive the menu.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
            list->visualRect(list->model()->index(0, 0)).center());
        const QString dateBefore = f.child<QLineEdit>(f.setUp(), "DateDueEditBox")->text();

        // Queued before the menu is asked for, since an open menu may hold the test in its own
        // event loop until it is closed.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activePopupWidget());
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Import from contacts…"));
            menu->close();
        });
        // The right button goes down on the second row, which would normally select it. The test
        // sends the mouse event and raises the menu request separately, both at the same point.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, second.center());
        QMetaObject::invokeMethod(
            list, "customContextMenuRequested", Q_ARG(QPoint, second.center()));
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, second.center());

        // Still the first row and its date, although the menu was opened over the second.
        QCOMPARE(
            list->selectionModel()->selectedRows(), QModelIndexList { list->model()->index(0, 0) });
        QCOMPARE(f.child<QLineEdit>(f.setUp(), "DateDueEditBox")->text(), dateBefore);
    }
};

// Creates a QApplication, which the widgets here need, and runs the slots.
QTEST_MAIN(TestImportPreview)
#include "tst_importpreview.moc"
