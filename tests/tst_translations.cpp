/*
 * Checks which language a locale selects and that the texts a user sees come out in it. Each test
 * builds a Translations object for its locale before it asks for texts, and the life of that
 * object bounds the language: once it is gone, the texts are English again. The text tests gather
 * strings from core functions, from a window and its menu, and from Qt's own message box into one
 * list, then compare it with one expected list per language. The entries are matched by position,
 * so a text added to the test body needs its place in each data row too.
 */
#include "core/dates.h"
#include "core/errors.h"
#include "core/listing.h"
#include "core/reminders.h"
#include "support/WindowsFixture.h"
#include "windows/Translations.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace tavio;
using namespace tavio::test;
using namespace tavio::windows;
using namespace tavio::widgets;

namespace {

QString InvalidDateMessage()
{
    // The message is had by making the conversion fail on a word that is no date, so the text
    // compared is the one a user would get. Callers hold a Translations object meanwhile.
    try {
        TextToDate(QStringLiteral("soon"));
    } catch (const EConvertError &e) {
        return e.message();
    }
    // Reached only if the word were accepted as a date. The empty text matches no expected row, so
    // the comparison in the caller then fails.
    return {};
}

QString StandardCancelText()
{
    // The box is never shown; adding the button is enough to give it a caption. This caption
    // belongs to Qt, so it shows whether Qt's own translation is loaded beside the program's. The
    // text is returned by value, as the button dies with the box.
    QMessageBox box;
    return box.addButton(QMessageBox::Cancel)->text();
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void languageFollowsTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "de";
        // The country must not matter: Austria gives the same "de" as Germany, and Canada below
        // the same "fr" as France.
        QTest::newRow("Austrian German, as German")
            << QLocale(QLocale::German, QLocale::Austria) << "de";
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "fr";
        QTest::newRow("Canadian French, as French")
            << QLocale(QLocale::French, QLocale::Canada) << "fr";
        // An empty language means the texts as written in the source. English needs no
        // translation, and a language without one, such as Spanish below, ends up the same way.
        QTest::newRow("British English, as written")
            << QLocale(QLocale::English, QLocale::UnitedKingdom) << "";
        QTest::newRow("American English, as written")
            << QLocale(QLocale::English, QLocale::UnitedStates) << "";
        QTest::newRow("Spanish, not spoken: English")
            << QLocale(QLocale::Spanish, QLocale::Spain) << "";
        QTest::newRow("C locale, English") << QLocale::c() << "";
    }

    void languageFollowsTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, language);
        const Translations translations(locale);
        QCOMPARE(translations.language(), language);
    }

    void texts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("expected");
        // The captions for 30 days and for 1, the distances -1 and 5, two error messages, a
        // window's button and Qt's own standard button.
        QTest::newRow("English, exactly as written")
            << QLocale(QLocale::English, QLocale::UnitedKingdom)
            << QStringList { "Anniversaries: 30 days ahead", "Anniversaries: 1 days ahead",
                   "Anniversary Reminder", "Today", "Tomorrow", "-1 days to event",
                   "5 days to event", "Read beyond end of file", "'soon' is not a valid date",
                   "&Setup...", "Cancel" };
        // The German forms follow the number: 1 and -1 take "Tag", 30 and 5 take "Tage". The
        // English row keeps "1 days", because the texts are used there as written.
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << QStringList { "Jahrestage: 30 Tage im Voraus",
                                       "Jahrestage: 1 Tag im Voraus", "Erinnerung an Jahrestage",
                                       "Heute", "Morgen", "-1 Tag bis zum Ereignis",
                                       "5 Tage bis zum Ereignis", "Lesen über das Dateiende hinaus",
                                       "„soon“ ist kein gültiges Datum", "&Einrichten...",
                                       "Abbrechen" };
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                                << QStringList { "Anniversaires\u00a0: 30 jours à venir",
                                       "Anniversaires\u00a0: 1 jour à venir",
                                       "Rappel d’anniversaires", "Aujourd’hui", "Demain",
                                       "Dans -1 jour", "Dans 5 jours",
                                       "Lecture au-delà de la fin du fichier",
                                       "«\u00a0soon\u00a0» n’est pas une date valide",
                                       "&Configurer...", "Annuler" };
    }

    void texts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, expected);
        // Built before the fixture, so the language is in place when the windows take their
        // captions, and destroyed after it.
        const Translations translations(locale);
        WindowsFixture f;
        f.start();
        // The order is that of the expected lists. ReminderCaption(0) gives the plain title
        // without a number, and DaysToEventText has words for 0 and 1 only, so -1 comes out as a
        // count.
        const QStringList actual { ReminderCaption(30), ReminderCaption(1), ReminderCaption(0),
            DaysToEventText(0), DaysToEventText(1), DaysToEventText(-1), DaysToEventText(5),
            EInOutError(EInOutError::ReadBeyondEnd).message(), InvalidDateMessage(),
            f.child<QPushButton>(f.main(), "SetUpBtn")->text(), StandardCancelText() };
        QCOMPARE(actual, expected);
    }

    void remindingTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("English, exactly as written")
            << QLocale(QLocale::English, QLocale::UnitedKingdom)
            << QStringList { "today", "tomorrow", "yesterday", "in 3 days", "2 days ago", "1 year",
                   "5 years", "1 anniversary today", "3 anniversaries in the next 14 days",
                   "and 2 more", "Start at login" };
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << QStringList { "heute", "morgen", "gestern", "in 3 Tagen",
                                       "vor 2 Tagen", "1 Jahr", "5 Jahre", "1 Jahrestag heute",
                                       "3 Jahrestage in den nächsten 14 Tagen", "und 2 weitere",
                                       "Beim Anmelden starten" };
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                                << QStringList { "aujourd’hui", "demain", "hier", "dans 3 jours",
                                       "il y a 2 jours", "1 an", "5 ans",
                                       "1 anniversaire aujourd’hui",
                                       "3 anniversaires dans les 14 prochains jours", "et 2 autres",
                                       "Démarrer à la connexion" };
    }

    void remindingTexts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, expected);
        const Translations translations(locale);
        WindowsFixture f;
        f.start();
        // Three entries with room for one leave 3 - 1 = 2 unlisted, which the last line of the
        // body counts as "and 2 more". Only that line is compared, so the entries can stay blank.
        std::vector<ListingEntry> three(3, ListingEntry { 0, 0, {}, QString(), QString() });
        const QStringList body = NotificationBody(three, 1).split(u'\n');
        // Negative days lie in the past here: -1 is "yesterday" and -2 is "2 days ago". A summary
        // over 1 day speaks of today, while one over 14 days names the period.
        const QStringList actual { DaysInWords(0), DaysInWords(1), DaysInWords(-1), DaysInWords(3),
            DaysInWords(-2), YearsInWords(1), YearsInWords(5), NotificationSummary(1, 1),
            NotificationSummary(3, 14), body.last(),
            f.main().findChild<QAction *>(QStringLiteral("StartAtLoginAction"))->text() };
        QCOMPARE(actual, expected);
    }

    void englishAgainOnceTheTranslationsGo()
    {
        {
            // The inner block ends the object's life before the checks below.
            const Translations german(QLocale(QLocale::German, QLocale::Germany));
            QCOMPARE(ReminderCaption(0), QStringLiteral("Erinnerung an Jahrestage"));
        }
        QCOMPARE(ReminderCaption(0), QStringLiteral("Anniversary Reminder"));
        // Qt's own translation has to go as well, not just the program's.
        QCOMPARE(StandardCancelText(), QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
