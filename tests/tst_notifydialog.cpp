/*
 * Tests the notification settings dialog with Qt Test, both as a user reaches it and on its own.
 * Tests that need the application around it build a WindowsFixture, start it and open the dialog
 * from the main window's menu; the others create a ScopedWorkspace and construct NotifyDialog
 * directly with a settings path and a warning period. The settings file is the state that links
 * the steps: a test may write it first, the dialog reads it, and the bytes or the reloaded values
 * are compared afterwards. The fixture or workspace therefore comes before the settings file is
 * touched, and a translation or palette before the widgets are built.
 */
#include "core/settings.h"
#include "support/WindowsFixture.h"
#include "widgets/Contrast.h"
#include "windows/NotifyDialog.h"
#include "windows/Translations.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>

using namespace tavio;
using namespace tavio::test;
using namespace tavio::windows;
using namespace tavio::widgets;

namespace {

const QList<Event> OneEvent = { { QStringLiteral("Mum"), day(1960, 3, 2) } };

// Holds a comment line, two sections the dialog has no control for, and CRLF line ends, so a byte
// comparison shows whether saving disturbs anything outside [Notify]. It ends with a line break,
// so a section can be appended directly.
const QByteArray OtherSettings = "; kept as it is\r\n[Settings]\r\nScanPeriod=14\r\n\r\n"
                                 "[Export]\r\nCalendarFile=/tmp/a.ics\r\n";

using Days = QList<int>;

// A Days= list as text, "default" for none: Qt 6.4 compares two empty lists with a memcmp that
// may be handed a null pointer, which the sanitizer build reports.
QString daysText(const std::optional<Days> &days)
{
    // An empty list still goes through LeadDaysText, so it is not reported as "default"; only a
    // missing list is.
    return days ? LeadDaysText(*days) : QStringLiteral("default");
}

// Replaces the whole settings file. It is opened without QIODevice::Text, so line ends reach the
// disk exactly as given, and the file is closed on return, before a dialog reads it. A failed
// check here returns from this helper only, not from the calling test.
void writeSettings(const QByteArray &content)
{
    QFile file(SettingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// Finds a box by its object name, which must stay in step with the dialog. findChild gives null
// for an unknown name, and the callers use the result unchecked.
QCheckBox *box(QWidget *dialog, const char *name)
{
    return dialog->findChild<QCheckBox *>(QLatin1String(name));
}

QTimeEdit *timeEdit(QWidget *dialog)
{
    return dialog->findChild<QTimeEdit *>(QStringLiteral("NotifyTime"));
}

// Opens the dialog from the main window's list menu, as a user does, and runs `inside` on it.
void fromTheMenu(WindowsFixture &f, std::function<void(QWidget *)> inside)
{
    // The callback is registered before the trigger because the tests read the settings file as
    // soon as this function returns: they count on trigger() coming back only once the dialog is
    // closed. For that, `inside` has to end by clicking a button.
    WhenModal(std::move(inside));
    f.main().findChild<QAction *>(QStringLiteral("NotificationsAction"))->trigger();
}

} // namespace

class TestNotifyDialog : public QObject
{
    Q_OBJECT

private slots:
    // With a period of 14 the unset list stands for 13, 1 and 0. Unticking the day before removes
    // the 1, which leaves Days=13,0.
    void okSavesOnlyTheNotifySection()
    {
        WindowsFixture f;
        WriteDataFile(OneEvent);
        writeSettings(OtherSettings);
        f.start();
        fromTheMenu(f, [](QWidget *dialog) {
            // The file has no [Notify] section yet, so this is the default time.
            QCOMPARE(timeEdit(dialog)->time(), QTime(9, 0));
            timeEdit(dialog)->setTime(QTime(7, 45));
            box(dialog, "DayBeforeBox")->setChecked(false);
            dialog->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        // The new section goes at the end, after one blank line, and the earlier bytes stay
        // identical.
        QCOMPARE(FileBytes(SettingsFilePath()),
            OtherSettings + "\r\n[Notify]\r\nTime=07:45\r\nDays=13,0\r\n");
        QCOMPARE(f.recorder.messages.size(), qsizetype(0));
    }

    void cancelSavesNothing()
    {
        WindowsFixture f;
        WriteDataFile(OneEvent);
        // Time and list both differ from the defaults, so the 18:30 seen in the dialog must have
        // come from the file.
        const QByteArray before = OtherSettings + "[Notify]\r\nTime=18:30\r\nDays=7\r\n";
        writeSettings(before);
        f.start();
        fromTheMenu(f, [](QWidget *dialog) {
            QCOMPARE(timeEdit(dialog)->time(), QTime(18, 30));
            timeEdit(dialog)->setTime(QTime(6, 0));
            // Both the time and a box are changed, so that a save of either would show up in the
            // byte comparison.
            box(dialog, "OnTheDayBox")->setChecked(true);
            dialog->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        QCOMPARE(FileBytes(SettingsFilePath()), before);
    }

    void boxesStandForTheDaysList_data()
    {
        QTest::addColumn<QByteArray>("days"); // the Days= line; empty: none
        QTest::addColumn<int>("period");
        QTest::addColumn<QList<bool>>("ticked"); // entering, the day before, on the day
        QTest::addColumn<std::optional<Days>>("saved"); // as OK leaves it unchanged
        // What remains once the three boxes are cleared: an empty list, or the days that no box
        // stands for.
        QTest::addColumn<std::optional<Days>>("allUnticked");

        const std::optional<Days> byDefault;
        // This optional holds an empty list, meaning no notification day at all. It must stay
        // distinct from byDefault, which holds no list.
        const std::optional<Days> nothing = Days {};
        QTest::newRow("no list: the default, all ticked")
            << QByteArray() << 14 << QList<bool> { true, true, true } << byDefault << nothing;
        // For a period of 14 this list equals the default, so the dialog gives back no list rather
        // than 13,1,0.
        QTest::newRow("the default written out")
            << QByteArray("Days=13,1,0") << 14 << QList<bool> { true, true, true } << byDefault
            << nothing;
        QTest::newRow("on the day only")
            << QByteArray("Days=0") << 14 << QList<bool> { false, false, true }
            << std::optional(Days { 0 }) << nothing;
        // The boxes stand for 13, 1 and 0 here. The 7 has no box, so it survives both an untouched
        // dialog and the unticking of everything, which removes only the 1.
        QTest::newRow("a day no box stands for is kept")
            << QByteArray("Days=7,1") << 14 << QList<bool> { false, true, false }
            << std::optional(Days { 7, 1 }) << std::optional(Days { 7 });
        QTest::newRow("empty list: nothing ticked")
            << QByteArray("Days=") << 14 << QList<bool> { false, false, false }
            << std::optional(Days {}) << nothing;
        // The x is not a number and 400 is not accepted as a day, so just the 1 is left.
        QTest::newRow("junk ignored")
            << QByteArray("Days=x,1,400") << 14 << QList<bool> { false, true, false }
            << std::optional(Days { 1 }) << nothing;
        // The entering box stands for the period less one: 30 gives 29, as 14 gives 13.
        QTest::newRow("period 30: entering is 29 days ahead")
            << QByteArray("Days=29") << 30 << QList<bool> { true, false, false }
            << std::optional(Days { 29 }) << nothing;
        // The period less one would be -1, which is no day. The box is still shown ticked under
        // the default, and clearing all three still gives an empty list.
        QTest::newRow("period 0: entering stands for no day")
            << QByteArray() << 0 << QList<bool> { true, true, true } << byDefault << nothing;
    }

    void boxesStandForTheDaysList()
    {
        QFETCH(QByteArray, days);
        QFETCH(int, period);
        QFETCH(QList<bool>, ticked);
        QFETCH(std::optional<Days>, saved);
        QFETCH(std::optional<Days>, allUnticked);

        ScopedWorkspace workspace;
        // An empty `days` leaves a blank line under the heading, so there is no Days key at all,
        // unlike the row with "Days=".
        writeSettings("[Notify]\n" + days + "\n");
        NotifyDialog dialog(SettingsFilePath(), period);
        // The extra parentheses keep the commas inside the braces from being read as macro
        // arguments.
        QCOMPARE((QList<bool> { box(&dialog, "EntersPeriodBox")->isChecked(),
                     box(&dialog, "DayBeforeBox")->isChecked(),
                     box(&dialog, "OnTheDayBox")->isChecked() }),
            ticked);
        // Checked before any box is touched: merely opening the dialog and pressing OK must keep
        // the meaning of the list.
        QCOMPARE(daysText(dialog.days()), daysText(saved));
        for (const char *name : { "EntersPeriodBox", "DayBeforeBox", "OnTheDayBox" }) {
            box(&dialog, name)->setChecked(false);
        }
        QCOMPARE(daysText(dialog.days()), daysText(allUnticked));
        dialog.save();
        // Reads the file back, so the unticked state has to survive writing and loading, not just
        // sit in the dialog.
        QCOMPARE(LoadNotifySettings().days,
            allUnticked ? std::optional(LeadDaysText(*allUnticked)) : std::nullopt);
    }

    // The expected names carry neither the mnemonic ampersand nor the label's colon: "&Time of
    // day:" on screen is announced as "Time of day". An empty control name stands for the dialog
    // itself.
    void screenReaderNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("dialog") << "" << QAccessible::Dialog << "Notifications";
        QTest::newRow("time, named for what it holds")
            << "NotifyTime" << QAccessible::SpinBox << "Time of day";
        QTest::newRow("entering") << "EntersPeriodBox" << QAccessible::CheckBox
                                  << "When it enters the warning period";
        QTest::newRow("the day before")
            << "DayBeforeBox" << QAccessible::CheckBox << "The day before";
        QTest::newRow("on the day") << "OnTheDayBox" << QAccessible::CheckBox << "On the day";
        QTest::newRow("OK") << "OKBtn" << QAccessible::Button << "OK";
        QTest::newRow("cancel") << "CancelBtn" << QAccessible::Button << "Cancel";
    }

    void screenReaderNames()
    {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        ScopedWorkspace workspace;
        NotifyDialog dialog(SettingsFilePath(), 14);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // findChild searches descendants only, so the dialog has to be picked separately.
        QWidget *widget = control.isEmpty() ? &dialog : dialog.findChild<QWidget *>(control);
        QVERIFY(widget);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        QCOMPARE(iface->role(), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
    }

    void keyboardReachesEveryControl()
    {
        ScopedWorkspace workspace;
        NotifyDialog dialog(SettingsFilePath(), 14);
        dialog.show();
        // Waits for the window to be active, not just exposed, because QApplication::focusWidget()
        // is null while no window of the application has the focus.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QStringList order;
        // Tab steps through the time's hour and minute before it leaves the field.
        for (int i = 0; i < 8; ++i) {
            const QString focused = QApplication::focusWidget()->objectName();
            // Repeated names in a row are recorded once, so the two stops inside the time field
            // count as one. Two stops there, three boxes and two buttons make seven, which the
            // eight rounds cover.
            if (order.isEmpty() || order.constLast() != focused) {
                order.append(focused);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order.mid(0, 4),
            (QStringList { "NotifyTime", "EntersPeriodBox", "DayBeforeBox", "OnTheDayBox" }));
        // Only the presence of the buttons is checked, so their order may change.
        QVERIFY(order.contains(QStringLiteral("OKBtn")));
        QVERIFY(order.contains(QStringLiteral("CancelBtn")));
        // The mnemonics tick and untick.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        // Alt+D belongs to "On the &day". The box starts ticked under the default list, so one
        // press must clear it.
        QTRY_VERIFY(!box(&dialog, "OnTheDayBox")->isChecked());
    }

    // Texts include their ampersands, so the mnemonics are pinned too. Within one language the
    // letters in the dialog must differ, as T, W, B and D do in English. The last string is the
    // menu entry.
    void texts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("English, exactly as written")
            << QLocale(QLocale::English, QLocale::UnitedKingdom)
            << QStringList { "Notifications", "&Time of day:", "&When it enters the warning period",
                   "The day &before", "On the &day", "Notifications…" };
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << QStringList { "Benachrichtigungen",
                                       "&Uhrzeit:", "&Wenn es in die Vorwarnzeit kommt",
                                       "Am Tag &vorher", "Am Tag &selbst", "Benachrichtigungen…" };
        // The space before the colon is a non-breaking one, written as an escape because it looks
        // like an ordinary space in the source.
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                                << QStringList { "Notifications",
                                       "&Heure\u00a0:", "&Quand il entre dans le délai d’alerte",
                                       "La &veille", "Le &jour même", "Notifications…" };
    }

    void texts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, expected);
        // Created before the windows, so that their texts are already translated when they are
        // built.
        const Translations translations(locale);
        WindowsFixture f;
        f.start();
        NotifyDialog dialog(SettingsFilePath(), 14);
        // The label is reached through its form row, which requires the form layout to stay the
        // first item in the dialog's layout; the static_cast takes that for granted.
        auto *label = qobject_cast<QLabel *>(
            static_cast<QFormLayout *>(dialog.layout()->itemAt(0)->layout())
                ->labelForField(timeEdit(&dialog)));
        QVERIFY(label);
        const QStringList actual { dialog.windowTitle(), label->text(),
            box(&dialog, "EntersPeriodBox")->text(), box(&dialog, "DayBeforeBox")->text(),
            box(&dialog, "OnTheDayBox")->text(),
            f.main().findChild<QAction *>(QStringLiteral("NotificationsAction"))->text() };
        QCOMPARE(actual, expected);
    }

    void everyTextFits_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France);
    }

    void everyTextFits()
    {
        QFETCH(QLocale, locale);
        const Translations translations(locale);
        ScopedWorkspace workspace;
        NotifyDialog dialog(SettingsFilePath(), 14);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QWidget *widget : dialog.findChildren<QWidget *>()) {
            if (widget->isVisible()
                && (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLabel *>(widget)
                    || qobject_cast<QTimeEdit *>(widget))) {
                // The width must reach the full size hint, since a narrower widget could cut its
                // text, while the height only has to reach the minimum hint.
                QVERIFY2(widget->width() >= widget->sizeHint().width()
                        && widget->height() >= widget->minimumSizeHint().height(),
                    qPrintable(widget->objectName() + u' ' + widget->metaObject()->className()));
            }
        }
        // The available area leaves out space reserved by the desktop, and the frame geometry
        // includes the title bar, so the whole window has to fit.
        const QRect screen = dialog.screen()->availableGeometry();
        QVERIFY(dialog.frameGeometry().width() <= screen.width());
        QVERIFY(dialog.frameGeometry().height() <= screen.height());
    }

    void darkThemeDrawsReadableText()
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::ButtonText, Qt::white);
        // The palette belongs to the whole application, which the other tests share, so it is kept
        // here and put back at the end, after the dialog is gone.
        const QPalette previous = QApplication::palette();
        QApplication::setPalette(dark);
        ScopedWorkspace workspace;
        {
            NotifyDialog dialog(SettingsFilePath(), 14);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Delivers pending events now, so the palettes read below are settled.
            QCoreApplication::sendPostedEvents();
            for (QWidget *widget : dialog.findChildren<QWidget *>()) {
                const QPalette palette = widget->palette();
                QVERIFY2(ContrastRatio(
                             palette.color(QPalette::WindowText), palette.color(QPalette::Window))
                        >= 4.5,
                    qPrintable(widget->objectName()));
            }
            QCheckBox *entering = box(&dialog, "EntersPeriodBox");
            QFont font = entering->font();
            // Smoothed glyph edges blend with the background, and thin strokes might then contain
            // no pixel of the exact text colour.
            font.setStyleStrategy(QFont::NoAntialias);
            entering->setFont(font);
            const QImage image = entering->grab().toImage();
            bool white = false;
            for (int y = 0; y < image.height() && !white; ++y) {
                for (int x = 0; x < image.width() && !white; ++x) {
                    // The mask drops the alpha byte, leaving red, green and blue to compare with
                    // pure white. Both loops stop at the first match.
                    white = (image.pixel(x, y) & 0xffffff) == 0xffffff;
                }
            }
            QVERIFY2(white, "the box's text is not drawn in the dark palette's text colour");
        }
        QApplication::setPalette(previous);
    }

    // The folder is created after the application has started, so the obstacle is met when OK
    // saves. mkpath needs the path to be free, which holds because this test writes no settings
    // file.
    void unwritableSettingsAreReported()
    {
        WindowsFixture f;
        WriteDataFile(OneEvent);
        f.start();
        // A folder where the settings file should be: nothing can be written there.
        QVERIFY(QDir().mkpath(SettingsFilePath()));
        fromTheMenu(f, [](QWidget *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        // Waits for the message, which need not have arrived when the dialog closes. It must name
        // the path, so the user can tell which file could not be written.
        QTRY_COMPARE(f.recorder.messages.size(), qsizetype(1));
        QVERIFY2(f.recorder.messages[0].text.contains(SettingsFilePath()),
            qPrintable(f.recorder.messages[0].text));
    }
};

// Supplies main() with a QApplication and runs the slots above. The moc include has to follow
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestNotifyDialog)
#include "tst_notifydialog.moc"
