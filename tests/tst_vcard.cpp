/*
 * Checks the way from a contact file to the event list. ReadVCard() turns bytes into dated events
 * and a list of what it skipped, and ReadVCardFile() has to give the same for a file. PlanImport()
 * compares those events with the list and marks duplicates, and ApplyImport() inserts the rows
 * still chosen. The helpers print events and skips as strings, so that a data row can state the
 * whole outcome, including the input line each one came from. Other tests cover the limits on
 * names, dates, skips and memory.
 */
#include "core/contactimport.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/events.h"
#include "core/transliterate.h"
#include "core/vcard.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

using namespace tavio;
using tavio::test::writeFile;

namespace {

// Most address books end their lines with CR LF; the fixtures are written with LF for reading.
QByteArray crlf(QByteArray text)
{
    // Works on its own copy and puts a CR before each LF, so the text must not hold CR LF yet:
    // that would become CR CR LF.
    return text.replace("\n", "\r\n");
}

QString dateText(DayNumber date)
{
    // Pads the parts to a fixed width, which plansTheImport() relies on when it takes the first
    // ten characters of an entry as its date.
    const DecodedDate d = DecodeDayNumber(date);
    return QString::asprintf("%04d-%02d-%02d", d.year, d.month, d.day);
}

// "<date> <description> (line <n>)" for each event, so a failing row prints what was found.
QStringList eventsOf(const VCardRead &read)
{
    QStringList events;
    for (const ContactEvent &event : read.events) {
        events.append(QStringLiteral("%1 %2 (line %3)")
                          .arg(dateText(event.date), event.description)
                          .arg(event.line));
    }
    return events;
}

QStringList skipsOf(const VCardRead &read)
{
    QStringList skips;
    for (const SkippedItem &item : read.skipped) {
        // The reason goes in last because arg() looks for place markers in the text as it stands
        // by then. A reason that quotes '%1%2' from the input would otherwise have the next
        // argument put into it.
        skips.append(QStringLiteral("line %1: %2").arg(item.line).arg(item.reason));
    }
    return skips;
}

// The properties every event must have, whatever the input.
void checkEvents(const VCardRead &read)
{
    // A failing check returns from this helper only. The test is still marked as failed, but its
    // caller goes on.
    for (const ContactEvent &event : read.events) {
        QVERIFY(!event.name.isEmpty());
        // The description must be exactly what the name and the kind give, so the three fields
        // cannot disagree.
        QCOMPARE(event.description, ContactEventDescription(event.name, event.kind));
        QVERIFY(event.description.size() <= 255);
        // Trimming once more must change nothing, which shows that the description is already
        // trimmed.
        QCOMPARE(TrimDescription(event.description), event.description);
        const DecodedDate d = DecodeDayNumber(event.date);
        QVERIFY(d.year != 0);
        // Encoding the decoded parts has to give the same number, so an event's date is a whole
        // day with no fraction.
        QCOMPARE(EncodeDayNumber(d.year, d.month, d.day), event.date);
        QVERIFY(event.line >= 1);
    }
}

// A card with a name and a birthday, and the lines after it.
QByteArray card(const QByteArray &name, const QByteArray &birthday)
{
    return "BEGIN:VCARD\nVERSION:3.0\nFN:" + name + "\nBDAY:" + birthday + "\nEND:VCARD\n";
}

// Built once and shared by the rows that need a very long line.
const QByteArray TenMegabytes(10 * 1024 * 1024, 'x');

} // namespace

// Apart from a few tests with a single case, each slot here has a partner ending in _data that
// supplies its rows.
class TestVCard : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatExportersWrite_data();
    void readsWhatExportersWrite();
    void reportsWhatItSkips_data();
    void reportsWhatItSkips();
    void refusesFilesWithoutCards_data();
    void refusesFilesWithoutCards();
    void readsFilesAsItReadsBytes();
    void readsAcrossPieceBoundaries();
    void reportsFilesThatCannotBeRead();
    void describesEvents_data();
    void describesEvents();
    void survivesHostileInput_data();
    void survivesHostileInput();
    void readsManyCards();
    void listsAFewSkipsAndCountsAll();
    void boundsTheDatesOfOneCard();
    void boundsMemoryByEventsNotLines();
    void transliterates_data();
    void transliterates();
    void plansTheImport_data();
    void plansTheImport();
    void fitsLongTransliteratedNames();
    void appliesChosenRows();
};

void TestVCard::readsWhatExportersWrite_data()
{
    // The rows of this table must be read without a single skip; input that leaves something out
    // belongs in reportsWhatItSkips_data().
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("events");

    // The group prefix item1 ties the label to the date, and the label makes it an anniversary.
    // The event carries the line of the date, 6, and not that of the label.
    QTest::newRow("google 3.0") << crlf(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Anna Smith\nN:Smith;Anna;;;\nBDAY:1985-04-12\n"
        "item1.X-ABDATE:2010-06-05\nitem1.X-ABLabel:_$!<Anniversary>!$_\n"
        "CATEGORIES:myContacts\nEND:VCARD\n")
                                << QStringList { "1985-04-12 Anna Smith's birthday (line 5)",
                                       "2010-06-05 Anna Smith's anniversary (line 6)" };
    // A date without a year is stored in 1604. That is a leap year, so --0229 in a row further
    // down has a day to fall on.
    QTest::newRow("google partial date with dashes")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nBDAY:--04-12\nEND:VCARD\n")
        << QStringList { "1604-04-12 Bob's birthday (line 4)" };
    QTest::newRow("google partial date without dashes in 3.0")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nBDAY:--0412\nEND:VCARD\n")
        << QStringList { "1604-04-12 Bob's birthday (line 4)" };
    QTest::newRow("apple omit-year") << crlf(
        "BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Apple Inc.//macOS 14.0//EN\n"
        "N:Lee;Carla;;;\nFN:Carla Lee\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-04-12\n"
        "END:VCARD\n") << QStringList { "1604-04-12 Carla Lee's birthday (line 6)" };
    // The parameter marks a year as left out only if the date is in that very year. Here it names
    // 1604 and the date is in 1985, so 1985 stays.
    QTest::newRow("apple omit-year naming another year")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Carla Lee\n"
                "BDAY;X-APPLE-OMIT-YEAR=1604:1985-04-12\nEND:VCARD\n")
        << QStringList { "1985-04-12 Carla Lee's birthday (line 4)" };
    // The marked year need not be 1604: parameter and date both say 1900, so the year counts as
    // unknown and is stored as 1604.
    QTest::newRow("apple omit-year in its own year")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Carla Lee\n"
                "BDAY;X-APPLE-OMIT-YEAR=1900:1900-04-12\nEND:VCARD\n")
        << QStringList { "1604-04-12 Carla Lee's birthday (line 4)" };
    QTest::newRow("apple anniversary label after date") << crlf(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Dan\n"
        "item1.X-ABDATE;type=pref:2001-09-08\nitem1.X-ABLabel:_$!<Anniversary>!$_\n"
        "END:VCARD\n") << QStringList { "2001-09-08 Dan's anniversary (line 4)" };
    // The label may come first, and the group names match without regard to case: item2 and ITEM2
    // are one group.
    QTest::newRow("apple anniversary label before date")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Dan\nitem2.X-ABLabel:_$!<Anniversary>!$_\n"
                "ITEM2.X-ABDATE:2001-09-08\nEND:VCARD\n")
        << QStringList { "2001-09-08 Dan's anniversary (line 5)" };
    QTest::newRow("apple anniversary without year")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Dan\n"
                "item1.X-ABDATE;X-APPLE-OMIT-YEAR=1604:1604-09-08\n"
                "item1.X-ABLabel:_$!<Anniversary>!$_\nEND:VCARD\n")
        << QStringList { "1604-09-08 Dan's anniversary (line 4)" };
    // Three near misses: a date with another label, a date without a label, and an anniversary
    // label without a date. None gives an event, and none is reported as a skip.
    QTest::newRow("apple date with another label")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Dan\nitem1.X-ABDATE:2001-09-08\n"
                "item1.X-ABLabel:_$!<Other>!$_\nitem2.X-ABDATE:2002-01-01\n"
                "item3.X-ABLabel:_$!<Anniversary>!$_\nEND:VCARD\n")
        << QStringList {};
    QTest::newRow("thunderbird 4.0")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Eve Adams\nN:Adams;Eve;;;\n"
                "BDAY;VALUE=DATE:19900101\nANNIVERSARY;VALUE=DATE:20150620\n"
                "EMAIL;PREF=1:eve@example.org\nUID:8d2c3a5e\nEND:VCARD\n")
        << QStringList { "1990-01-01 Eve Adams's birthday (line 5)",
               "2015-06-20 Eve Adams's anniversary (line 6)" };
    QTest::newRow("thunderbird 4.0 without year")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Eve\nBDAY;VALUE=DATE:--0229\nEND:VCARD\n")
        << QStringList { "1604-02-29 Eve's birthday (line 4)" };
    QTest::newRow("evolution 3.0")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nUID:pas-id-63A1\nFN:Frank Moss\nN:Moss;Frank;;;\n"
                "X-EVOLUTION-FILE-AS:Moss\\, Frank\nBDAY:1970-03-03\n"
                "X-EVOLUTION-ANNIVERSARY:1999-07-07\nREV:2024-01-05T10:00:00Z\nEND:VCARD\n")
        << QStringList { "1970-03-03 Frank Moss's birthday (line 7)",
               "1999-07-07 Frank Moss's anniversary (line 8)" };
    // The birthday comes before the name, so the name can be settled only once the whole card has
    // been read. This row also keeps its bare LF line ends.
    QTest::newRow("kde date-times and its anniversary")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nBDAY:1975-11-30T00:00:00\nFN:Gina Roth\n"
                      "N:Roth;Gina;;;\nX-KADDRESSBOOK-X-Anniversary:2005-05-05\nUID:Zx9\n"
                      "END:VCARD\n")
        << QStringList { "1975-11-30 Gina Roth's birthday (line 3)",
               "2005-05-05 Gina Roth's anniversary (line 6)" };
    QTest::newRow("other anniversary names")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Hal\nX-ANNIVERSARY:2000-02-02\nEND:VCARD\n")
        << QStringList { "2000-02-02 Hal's anniversary (line 4)" };
    // The byte FC is not valid UTF-8 here, and with no charset named the text has to be read as
    // windows-1252, where it is "ü".
    QTest::newRow("outlook 2.1 in windows-1252 without charset")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nN;LANGUAGE=de:M\xFCller;J\xFCrgen\n"
                "FN:J\xFCrgen M\xFCller\nBDAY:19600815\nX-MS-ANNIVERSARY:19880910\nEND:VCARD\n")
        << QStringList { QString::fromUtf8("1960-08-15 Jürgen Müller's birthday (line 5)"),
               QString::fromUtf8("1988-09-10 Jürgen Müller's anniversary (line 6)") };
    QTest::newRow("android 2.1 quoted-printable with soft line break")
        << crlf("BEGIN:VCARD\nVERSION:2.1\n"
                "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD=D0=BE=D0=B2;"
                "=D0=98=D0=B2=D0=B0=D0=BD;;;\n"
                "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD =D0=98=D0=\n"
                "=B2=D0=B0=D0=BD=D0=BE=D0=B2\nTEL;CELL:+7 900 000 00 00\nBDAY:1982-12-01\n"
                "END:VCARD\n")
        << QStringList { QString::fromUtf8("1982-12-01 Иван Иванов's birthday (line 7)") };
    // Only the contact_event entry with 1 after its date gives an anniversary. The one with 2
    // gives nothing, and neither does the nickname, although a 1 follows it too.
    QTest::newRow("android anniversary event") << crlf(
        "BEGIN:VCARD\nVERSION:2.1\nFN:Ines\n"
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2011-10-10;1;;;;;;;;;;;;;\n"
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2012-12-12;2;;;;;;;;;;;;;\n"
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Ini;1;;;;;;;;;;;;;\n"
        "END:VCARD\n") << QStringList { "2011-10-10 Ines's anniversary (line 4)" };
    QTest::newRow("quoted-printable iso-8859-1")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Zo=EB\n"
                "BDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { QString::fromUtf8("2001-01-01 Zoë's birthday (line 4)") };
    // The bytes 8C and 80 are "Œ" and "€" in windows-1252, and =3D is an equals sign, which must
    // not be taken for the start of another escape.
    QTest::newRow("quoted-printable windows-1252")
        << crlf("BEGIN:VCARD\nVERSION:2.1\n"
                "FN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:=8Cuvre =80=3D\n"
                "BDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { QString::fromUtf8("2001-01-01 Œuvre €='s birthday (line 4)") };
    // ISO-8859-1 has only control codes at 9A and 80. The expected "š" and "€" show that text with
    // that label is read as windows-1252.
    QTest::newRow("latin-1 label on windows-1252 text")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ISO-8859-1:Fran\x9Aoise \x80\n"
                "BDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { QString::fromUtf8("2001-01-01 Franšoise €'s birthday (line 4)") };
    QTest::newRow("other character set") << crlf(
        "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=KOI8-R:\xE9\xD7\xC1\xCE\nBDAY:2001-01-01\n"
        "END:VCARD\n") << QStringList { QString::fromUtf8("2001-01-01 Иван's birthday (line 4)") };
    QTest::newRow("bare quoted-printable parameter")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;QUOTED-PRINTABLE:Bj=C3=B6rk\n"
                "BDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { QString::fromUtf8("2001-01-01 Björk's birthday (line 4)") };
    QTest::newRow("bare parameters")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nN:Kim;Jo\nTEL;HOME;VOICE:555 0100\n"
                "ADR;WORK;PREF:;;1 Main St;Town;;;\nBDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 Jo Kim's birthday (line 6)" };
    // The second line of the note looks like a birthday but follows a soft break, so it belongs to
    // the note. Two rows further down want a property after a trailing "=" to be recognised, and a
    // change to this rule has to satisfy them all.
    QTest::newRow("quoted-printable note with soft breaks before the date") << crlf(
        "BEGIN:VCARD\nVERSION:2.1\nFN:Lou\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:first=0D=0A=\nBDAY:not this=0D=0A=\nend\n"
        "BDAY:2001-01-01\nEND:VCARD\n") << QStringList { "2001-01-01 Lou's birthday (line 7)" };
    QTest::newRow("base64 photo in 2.1") << crlf(
        "BEGIN:VCARD\nVERSION:2.1\nFN:Mia\nPHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQ\n"
        "  AAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDAsJ\nCwkMEQ8SEhEPERAUFx0ZFBYcFhAQGiMaHB8g\n"
        "\nBDAY:2001-01-01\nEND:VCARD\n") << QStringList { "2001-01-01 Mia's birthday (line 8)" };
    QTest::newRow("base64 photo in 3.0") << crlf(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Mia\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgAB\n"
        " AQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDAsJ\n BDAY:2001-01-01\n"
        "BDAY:2002-02-02\nEND:VCARD\n") << QStringList { "2002-02-02 Mia's birthday (line 7)" };
    // A fold separates the bytes C3 and A9 of one "é", so unfolding has to work on bytes, before
    // decoding. Just the one space after the line end is removed with it.
    QTest::newRow("fold inside a character")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Ren\xC3\n \xA9\n e Roy\nBDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { QString::fromUtf8("2001-01-01 Renée Roy's birthday (line 6)") };
    // Even a property name may be folded: "BD" and "AY" join to BDAY. The event's line is the one
    // where the property starts, 5.
    QTest::newRow("fold with a tab")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Sam\n\tSung\nBD\n AY:2001-0\n\t1-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 SamSung's birthday (line 5)" };
    // The last line has no line end, and END:VCARD must still close the card.
    QTest::newRow("bare line feeds")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Tom\n Ek\nBDAY:2001-01-01\nEND:VCARD")
        << QStringList { "2001-01-01 TomEk's birthday (line 5)" };
    QTest::newRow("byte order mark")
        << crlf("\xEF\xBB\xBF"
                "BEGIN:VCARD\nVERSION:3.0\nFN:Uma\nBDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 Uma's birthday (line 4)" };
    // A mark in the middle of the input is dropped in front of BEGIN just like the one at the
    // start. These cards also show that a VERSION line is not required.
    QTest::newRow("byte order marks of files put together")
        << crlf("\xEF\xBB\xBF"
                "BEGIN:VCARD\nFN:Uma\nBDAY:2001-01-01\nEND:VCARD\n"
                "\xEF\xBB\xBF"
                "BEGIN:VCARD\nFN:Val\nBDAY:2002-02-02\nEND:VCARD\n")
        << QStringList { "2001-01-01 Uma's birthday (line 3)",
               "2002-02-02 Val's birthday (line 7)" };
    QTest::newRow("group on a birthday")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Wes\nitem1.BDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 Wes's birthday (line 4)" };
    // Property names, parameters, group names, the label's text and the BEGIN and END lines are
    // each given in an unusual case.
    QTest::newRow("any letter case")
        << crlf("begin:vcard\nversion:3.0\nfn:Xia\nbday;value=date:2001-01-01\n"
                "x-evolution-anniversary:2003-03-03\nItem1.x-abdate:2004-04-04\n"
                "item1.x-ablabel:_$!<anniversary>!$_\nend:VCard\n")
        << QStringList { "2001-01-01 Xia's birthday (line 4)",
               "2003-03-03 Xia's anniversary (line 5)", "2004-04-04 Xia's anniversary (line 6)" };
    // A colon or a semicolon inside quotes does not end the parameter, so the value starts only
    // after the closing quote.
    QTest::newRow("quoted parameter with colon and semicolon")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN;ALTID=\"a:b;c\":Yan\n"
                "BDAY;X-NOTE=\"born: at home; early\":2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 Yan's birthday (line 4)" };
    // The quote is never closed. Taken as an opening quote it would swallow the value, so the
    // colon after it must still count.
    QTest::newRow("stray quote in a 2.1 parameter")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nFN;X-SIZE=5\":Yul\nBDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 Yul's birthday (line 4)" };
    // An escaped comma, semicolon, colon or backslash loses its backslash, and \n or \N becomes a
    // space in the name. An unknown escape such as \x stays as it is.
    QTest::newRow("text escapes") << crlf(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Zed\\, Jr.\\; A\\\\B\\nC\\Nd\\:e\\x\n"
        "BDAY:2001-01-01\nEND:VCARD\n")
                                  << QStringList {
                                         "2001-01-01 Zed, Jr.; A\\B C d:e\\x's birthday (line 4)"
                                     };
    // The name is put together as given name, then family name; the further names, the title and
    // the suffix are left out.
    QTest::newRow("N as given and family without FN")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Stevenson;John;Philip\\,Paul;Dr.;Jr.\n"
                "BDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 John Stevenson's birthday (line 4)" };
    QTest::newRow("N with only a family name")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Stevenson;;;;\nBDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 Stevenson's birthday (line 4)" };
    QTest::newRow("empty FN falls back to N")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:  \nN:Kim;Jo;;;\nBDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 Jo Kim's birthday (line 5)" };
    // The fields of N are all empty, so the organisation steps in with its first part only. The
    // escaped comma does not split that part.
    QTest::newRow("ORG without FN or N")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nORG:ABC\\, Inc.;North Division\n"
                "ANNIVERSARY:1950-05-01\nEND:VCARD\n")
        << QStringList { "1950-05-01 ABC, Inc.'s anniversary (line 5)" };
    // The kind of property decides, not its place in the card: FN wins over ORG and N before it,
    // and the first of two FN lines is used.
    QTest::newRow("FN first of several names") << crlf(
        "BEGIN:VCARD\nVERSION:3.0\nORG:Acme\nN:Kim;Jo;;;\nFN:Jo Kim\nFN:Other\n"
        "BDAY:2001-01-01\nEND:VCARD\n") << QStringList { "2001-01-01 Jo Kim's birthday (line 7)" };
    // Line breaks, the control character and the tab run together into single spaces, and the dots
    // at the end stay.
    QTest::newRow("name with line breaks and controls") << crlf(
        "BEGIN:VCARD\nVERSION:3.0\nFN:  Ann\\n\\nMarie\x01 \t Lee ...\nBDAY:2001-01-01\n"
        "END:VCARD\n") << QStringList { "2001-01-01 Ann Marie Lee ...'s birthday (line 4)" };
    // A missing name matters only where there is a date to import, so this card passes without a
    // report.
    QTest::newRow("nameless card without dates")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nTEL:555 0100\nEND:VCARD\n") << QStringList {};
    // The date is taken as written. In UTC this moment is already 13 April, but neither the time
    // nor the zone may shift the day.
    QTest::newRow("date-time with a zone")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Abe\nBDAY:1985-04-12T23:30:00-05:00\nEND:VCARD\n")
        << QStringList { "1985-04-12 Abe's birthday (line 4)" };
    QTest::newRow("basic date-time")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Abe\nBDAY:19850412T000000Z\nEND:VCARD\n")
        << QStringList { "1985-04-12 Abe's birthday (line 4)" };
    QTest::newRow("date with spaces around")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Abe\nBDAY: 1985-04-12 \nEND:VCARD\n")
        << QStringList { "1985-04-12 Abe's birthday (line 4)" };
    QTest::newRow("29 february in a leap year")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Leo\nBDAY:2000-02-29\nEND:VCARD\n")
        << QStringList { "2000-02-29 Leo's birthday (line 4)" };
    QTest::newRow("deathdate not imported") << crlf(
        "BEGIN:VCARD\nVERSION:4.0\nFN:Old\nBDAY:1900-01-01\nDEATHDATE:1980-01-01\n"
        "END:VCARD\n") << QStringList { "1900-01-01 Old's birthday (line 4)" };
    QTest::newRow("many cards") << crlf(
        card("One", "2001-01-01") + card("Two", "--0202") + "\n\n" + card("Three", "20030303"))
                                << QStringList { "2001-01-01 One's birthday (line 4)",
                                       "1604-02-02 Two's birthday (line 9)",
                                       "2003-03-03 Three's birthday (line 16)" };
    QTest::newRow("nested 2.1 agent card")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nFN:Boss\nAGENT:\nBEGIN:VCARD\nVERSION:2.1\n"
                "FN:Assistant\nBDAY:1990-09-09\nAGENT:\nBEGIN:VCARD\nFN:Deeper\n"
                "BDAY:1991-01-01\nEND:VCARD\nEND:VCARD\nBDAY:1960-06-06\nEND:VCARD\n"
                "BEGIN:VCARD\nFN:Next\nBDAY:1970-07-07\nEND:VCARD\n")
        << QStringList { "1960-06-06 Boss's birthday (line 15)",
               "1970-07-07 Next's birthday (line 19)" };
    // The photo's blank line must end only the photo, so that the END:VCARD after it closes the
    // agent card.
    QTest::newRow("photo of a nested agent card") << crlf(
        "BEGIN:VCARD\nVERSION:2.1\nFN:Boss\nAGENT:\nBEGIN:VCARD\nFN:Assistant\n"
        "PHOTO;ENCODING=BASE64;TYPE=GIF:R0lGODdh\nAAAAAAAA\n\nEND:VCARD\n"
        "BDAY:1960-06-06\nEND:VCARD\n") << QStringList { "1960-06-06 Boss's birthday (line 11)" };
    // The nested card may open on the AGENT line itself; its END:VCARD then closes the agent and
    // not Boss.
    QTest::newRow("agent card begun on the agent line")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nFN:Boss\nAGENT:BEGIN:VCARD\nFN:Assistant\n"
                "BDAY:1990-09-09\nEND:VCARD\nBDAY:1960-06-06\nEND:VCARD\n")
        << QStringList { "1960-06-06 Boss's birthday (line 8)" };
    // Here the agent is a single line with \n written out as text, so no nested card is opened,
    // and the next END:VCARD closes Boss.
    QTest::newRow("3.0 agent as escaped text") << crlf(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Boss\n"
        "AGENT:BEGIN:VCARD\\nFN:Assistant\\nBDAY:1990-09-09\\nEND:VCARD\n"
        "BDAY:1960-06-06\nEND:VCARD\n") << QStringList { "1960-06-06 Boss's birthday (line 5)" };
    QTest::newRow("classic Mac line ends (CR only)")
        << QByteArray("BEGIN:VCARD\rVERSION:3.0\rFN:Ida\rBDAY:1985-01-11\rEND:VCARD\r")
        << QStringList { "1985-01-11 Ida's birthday (line 4)" };
    QTest::newRow("CR, LF and CR LF in one file")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\rFN:Ida\nBDAY:1985-01-11\r\nEND:VCARD\r"
                      "BEGIN:VCARD\nFN:Joe\rBDAY:1986-02-12\nEND:VCARD")
        << QStringList { "1985-01-11 Ida's birthday (line 4)",
               "1986-02-12 Joe's birthday (line 8)" };
    // The "=" asks for a continuation, but the next line is a property of its own. It must not be
    // drawn into the name, or the birthday would be lost.
    QTest::newRow("quoted-printable value ending in = before the next property") << crlf(
        "BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:End=\nBDAY:19850111\n"
        "END:VCARD\n") << QStringList { "1985-01-11 End's birthday (line 4)" };
    QTest::newRow("quoted-printable soft break before a grouped property")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nN;ENCODING=QUOTED-PRINTABLE:Gr=C3=BCn;Eva=\n"
                "item1.X-ABDATE:2001-02-03\nitem1.X-ABLABEL:_$!<Anniversary>!$_\n"
                "BDAY:1970-04-05\nEND:VCARD\n")
        << QStringList { QString::fromUtf8("2001-02-03 Eva Grün's anniversary (line 4)"),
               QString::fromUtf8("1970-04-05 Eva Grün's birthday (line 6)") };
    QTest::newRow("utf-16 with byte order mark") << [] {
        const QString text = QString::fromUtf8(
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ólöf\r\nBDAY:2001-01-01\r\nEND:VCARD\r\n");
        QByteArray bytes("\xFF\xFE");
        // utf16() gives the units in the host's byte order, which agrees with the mark FF FE on a
        // little-endian machine. The size is doubled because a unit takes two bytes.
        bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return bytes;
    }() << QStringList { QString::fromUtf8("2001-01-01 Ólöf's birthday (line 4)") };
}

void TestVCard::readsWhatExportersWrite()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, events);

    const VCardRead read = ReadVCard(input);
    QCOMPARE(eventsOf(read), events);
    // A row that gives the right events still fails if the reader reported something along the
    // way.
    QCOMPARE(skipsOf(read), QStringList());
    checkEvents(read);
}

void TestVCard::reportsWhatItSkips_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("skips");

    QTest::newRow("name only an emoji")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:\xF0\x9F\x8E\x82\nBDAY:1990-01-01\nEND:VCARD\n")
        << QStringList {}
        << QStringList { QString::fromUtf8("line 3: the name '\xF0\x9F\x8E\x82' has no letter the "
                                           "data file can hold; its date is not imported") };
    QTest::newRow("name only a zero-width space")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:\xE2\x80\x8B\nBDAY:1990-01-01\nEND:VCARD\n")
        << QStringList {}
        << QStringList { QString::fromUtf8("line 3: the name '\xE2\x80\x8B' has no letter the "
                                           "data file can hold; its date is not imported") };
    // One report covers the card however many dates it has, and the wording changes with their
    // number.
    QTest::newRow("name only combining marks")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:\xCC\x81\xCC\x88\nBDAY:1990-01-01\n"
                "BDAY:1991-01-01\nEND:VCARD\n")
        << QStringList {}
        << QStringList { QString::fromUtf8(
               "line 3: the name '\xCC\x81\xCC\x88' has no letter "
               "the data file can hold; its 2 dates are not imported") };
    // A name with nothing to store is passed over without a report as long as another one, here
    // ORG, can take its place.
    QTest::newRow("name only a bidirectional control, organisation after it")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:\xE2\x80\x8F\nORG:Acme\nBDAY:1990-01-01\n"
                "END:VCARD\n")
        << QStringList { "1990-01-01 Acme's birthday (line 5)" } << QStringList {};
    QTest::newRow("value=text")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Ada\nBDAY;VALUE=text:circa 1800\nEND:VCARD\n")
        << QStringList {}
        << QStringList { "line 4: birthday (BDAY) 'circa 1800' is text, not a date" };
    QTest::newRow("day only") << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Ada\nBDAY:---12\nEND:VCARD\n")
                              << QStringList {}
                              << QStringList { "line 4: birthday (BDAY) '---12' is not a date" };
    QTest::newRow("year and month only")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Ada\nANNIVERSARY:1985-04\nBDAY:1985-04-12\n"
                "END:VCARD\n")
        << QStringList { "1985-04-12 Ada's birthday (line 5)" }
        << QStringList { "line 4: anniversary (ANNIVERSARY) '1985-04' is not a date" };
    QTest::newRow("30 february")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Ada\nBDAY:--0230\nEND:VCARD\n") << QStringList {}
        << QStringList { "line 4: birthday (BDAY) '--0230' is not a date" };
    QTest::newRow("29 february in a common year")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Ada\nBDAY:2001-02-29\nEND:VCARD\n") << QStringList {}
        << QStringList { "line 4: birthday (BDAY) '2001-02-29' is not a date" };
    QTest::newRow("year 0") << crlf(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Ada\nBDAY:0000-04-12\nEND:VCARD\n")
                            << QStringList {}
                            << QStringList { "line 4: birthday (BDAY) '0000-04-12' is not a date" };
    QTest::newRow("dotted date")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Ada\nX-MS-ANNIVERSARY:12.04.1985\nEND:VCARD\n")
        << QStringList {}
        << QStringList { "line 4: anniversary (X-MS-ANNIVERSARY) '12.04.1985' is not a date" };
    // The value looks like place markers for QString::arg(), and the message has to quote it
    // unchanged.
    QTest::newRow("value with percent signs")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Ada\nBDAY:%1%2\nEND:VCARD\n") << QStringList {}
        << QStringList { "line 4: birthday (BDAY) '%1%2' is not a date" };
    QTest::newRow("time that is not a time")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Ada\nBDAY:1985-04-12Tnoon\nEND:VCARD\n")
        << QStringList {}
        << QStringList { "line 4: birthday (BDAY) '1985-04-12Tnoon' is not a date" };
    // The digits would make a valid Gregorian date, but the parameter says they are not to be read
    // as one.
    QTest::newRow("another calendar")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Ada\nBDAY;CALSCALE=chinese:19850412\nEND:VCARD\n")
        << QStringList {}
        << QStringList { "line 4: birthday (BDAY) '19850412' is in the chinese calendar, not the "
                         "Gregorian one" };
    // The second date has no anniversary label, so it is no event, and its bad value goes
    // unreported.
    QTest::newRow("apple anniversary that is not a date")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Dan\nitem1.X-ABDATE:someday\n"
                "item1.X-ABLabel:_$!<Anniversary>!$_\nitem2.X-ABDATE:never\nEND:VCARD\n")
        << QStringList {}
        << QStringList { "line 4: anniversary (item1.X-ABDATE) 'someday' is not a date" };
    QTest::newRow("android anniversary that is not a date")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nFN:Ines\n"
                "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;soon;1;;;;;;;;;;;;;\n"
                "END:VCARD\n")
        << QStringList {}
        << QStringList { "line 4: anniversary (X-ANDROID-CUSTOM) 'soon' is not a date" };
    // A name of dots alone counts as none. The report names the line where the card begins, 1 and
    // 6, and the second one counts two dates.
    QTest::newRow("card without a name")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nTEL:555 0100\nBDAY:2001-01-01\nEND:VCARD\n"
                "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:...\nBDAY:2001-01-01\n"
                "ANNIVERSARY:2002-02-02\nEND:VCARD\n")
        << QStringList {}
        << QStringList { "line 1: the card has no name (FN, N or ORG); its date is not imported",
               "line 6: the card has no name (FN, N or ORG); its 2 dates are not imported" };
    // That the card is open shows only at the end of the input, but the report points back to its
    // BEGIN line, 6.
    QTest::newRow("unterminated card at the end")
        << crlf(card("One", "2001-01-01") + "BEGIN:VCARD\nVERSION:3.0\nFN:Two\nBDAY:2002-02-02\n")
        << QStringList { "2001-01-01 One's birthday (line 4)" }
        << QStringList {
               "line 6: the card that begins here has no END:VCARD; nothing in it is imported"
           };
    // A BEGIN that does not follow an AGENT starts a new card, so the first one is given up and
    // the second is read in full.
    QTest::newRow("unterminated card before another")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:One\nBDAY:2001-01-01\n" + card("Two", "2002-02-02"))
        << QStringList { "2002-02-02 Two's birthday (line 8)" }
        << QStringList {
               "line 1: the card that begins here has no END:VCARD; nothing in it is imported"
           };
    // The one END:VCARD closes the agent. Boss stays open, and so even his birthday, read before
    // the agent, is not imported.
    QTest::newRow("unterminated agent card")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nFN:Boss\nBDAY:1960-06-06\nAGENT:\nBEGIN:VCARD\n"
                "FN:Assistant\nEND:VCARD\n")
        << QStringList {}
        << QStringList {
               "line 1: the card that begins here has no END:VCARD; nothing in it is imported"
           };
    // Lines that follow one another outside a card make one report with its range, 1 to 2. A stray
    // END:VCARD counts as such text as well.
    QTest::newRow("text outside cards")
        << crlf("Contacts exported on Monday\nsecond line\n\n" + card("One", "2001-01-01")
               + "END:VCARD\n" + card("Two", "2002-02-02") + "trailing")
        << QStringList { "2001-01-01 One's birthday (line 7)",
               "2002-02-02 Two's birthday (line 13)" }
        << QStringList { "line 1: text outside any card, up to line 2",
               "line 9: text outside any card", "line 15: text outside any card" };
    // Three ways to fail: no colon, a letter outside ASCII in the name, and no name at all. The
    // card around them is read to its end, and having no dates it needs nothing more.
    QTest::newRow("line that is no property")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:One\nBDAY 2001-01-01\nB\xC3\xA4Y:2001-01-01\n"
                ":2001-01-01\nEND:VCARD\n")
        << QStringList {}
        << QStringList { "line 4: 'BDAY 2001-01-01' is not a property (name:value)",
               QString::fromUtf8("line 5: 'BäY:2001-01-01' is not a property (name:value)"),
               "line 6: ':2001-01-01' is not a property (name:value)" };
    QTest::newRow("base64 birthday")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:One\nBDAY;ENCODING=b:MjAwMS0wMS0wMQ==\nEND:VCARD\n")
        << QStringList {} << QStringList { "line 4: birthday (BDAY) is base64-encoded" };
    QTest::newRow("unknown character set")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=X-UNHEARD-OF:Kim\nN:Kim;Jo\n"
                "BDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 Jo Kim's birthday (line 5)" }
        << QStringList { "line 3: FN is in the character set 'X-UNHEARD-OF', which is not known" };
    // The value alone has MaxPropertyBytes bytes, so with "FN:" before it the property is just
    // over that size. N then supplies the name.
    QTest::newRow("name longer than a property may be")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:" + QByteArray(MaxPropertyBytes, 'a')
               + "\nN:Kim;Jo;;;\nBDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 Jo Kim's birthday (line 5)" }
        << QStringList { "line 3: FN is longer than 65536 bytes" };
    // The size limit is reported only where the property was wanted. A photo is not, so three
    // times that length passes in silence.
    QTest::newRow("long photo is read past")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:One\nPHOTO;ENCODING=b:"
               + QByteArray(3 * MaxPropertyBytes, 'A') + "\nBDAY:2001-01-01\nEND:VCARD\n")
        << QStringList { "2001-01-01 One's birthday (line 5)" } << QStringList {};
}

void TestVCard::reportsWhatItSkips()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, events);
    QFETCH(QStringList, skips);

    const VCardRead read = ReadVCard(input);
    QCOMPARE(eventsOf(read), events);
    QCOMPARE(skipsOf(read), skips);
    // These rows stay below the number of skips that are listed, so the count and the list agree.
    // listsAFewSkipsAndCountsAll() covers the case where they part.
    QCOMPARE(read.skippedCount, skips.size());
    checkEvents(read);
}

void TestVCard::refusesFilesWithoutCards_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");

    // Blank lines and a byte order mark count as empty, so these three rows share one message.
    QTest::newRow("empty") << QByteArray() << "The file holds no contact cards: it is empty";
    QTest::newRow("blank lines") << QByteArray("\r\n \r\n\t\n")
                                 << "The file holds no contact cards: it is empty";
    QTest::newRow("byte order mark only")
        << QByteArray("\xEF\xBB\xBF") << "The file holds no contact cards: it is empty";
    QTest::newRow("calendar file")
        << crlf("\nBEGIN:VCALENDAR\nVERSION:2.0\nEND:VCALENDAR\n")
        << "The file holds no contact cards (no line BEGIN:VCARD); line 2 reads 'BEGIN:VCALENDAR'";
    // The length is given because the bytes hold zeros, at which a plain C string would end. The
    // byte 89 is not valid UTF-8 and shows as the replacement character.
    QTest::newRow("binary junk")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
        << QString::fromUtf8("The file holds no contact cards (no line BEGIN:VCARD); line 1 "
                             "reads '\xEF\xBF\xBDPNG'");
    // The quoted line is cut to 40 characters, and the ellipsis marks the cut.
    QTest::newRow("long first line")
        << QByteArray(100, 'z')
        << "The file holds no contact cards (no line BEGIN:VCARD); line 1 reads '"
            + QString(40, u'z') + QChar(0x2026) + "'";
}

void TestVCard::refusesFilesWithoutCards()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, message);

    try {
        ReadVCard(input);
        // Reached only if nothing was thrown. QFAIL records the failure and returns, so it does
        // not end up in the handler.
        QFAIL("no error");
    } catch (const EVCardError &error) {
        QCOMPARE(error.message(), message);
    }
}

// The file is read in pieces of its own size; what it gives must not depend on that.
void TestVCard::readsFilesAsItReadsBytes()
{
    QTemporaryDir dir;
    // The line "junk" makes sure that there is a skip to compare, and the soft break inside "ö"
    // gives the reader something that spans two lines.
    const QByteArray input = crlf(card("One", "2001-01-01") + "junk\n"
        + "BEGIN:VCARD\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Bj=C3=\n=B6rk\nBDAY:--0101\n"
          "END:VCARD\n");
    const QString path = dir.filePath("contacts.vcf");
    writeFile(path, input);
    const VCardRead fromFile = ReadVCardFile(path);
    const VCardRead fromBytes = ReadVCard(input);
    QCOMPARE(eventsOf(fromFile), eventsOf(fromBytes));
    QCOMPARE(skipsOf(fromFile), skipsOf(fromBytes));
    // Two equally empty results would pass the comparisons above, so the numbers are fixed as
    // well.
    QCOMPARE(eventsOf(fromFile).size(), 2);
    QCOMPARE(fromFile.cardCount, 2);
}

// Every way a line end, a fold or a UTF-8 character can be cut where one piece of the file ends
// and the next begins.
void TestVCard::readsAcrossPieceBoundaries()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("contacts.vcf");
    // Holds the places worth cutting: CR LF pairs, two folds, and the two bytes of "é" with a fold
    // between them.
    const QByteArray tail = "\r\nFN:Ren\xC3\r\n \xA9\r\n e\r\nBDAY:--0412\r\nEND:VCARD\r\n";
    for (qsizetype shift = 0; shift < 24; ++shift) {
        // The NOTE line is cut to move the tail across the 64 KiB mark one byte at a time.
        const QByteArray head = "BEGIN:VCARD\r\nNOTE:";
        // The head and the filler together take 65536 - 20 + shift bytes. The mark therefore falls
        // 20 bytes into the tail at shift 0, at its first byte at shift 20, and 3 bytes before it
        // at shift 23.
        const QByteArray input
            = head + QByteArray(64 * 1024 - head.size() - 20 + shift, 'n') + tail;
        writeFile(path, input);
        const QStringList events { QString::fromUtf8("1604-04-12 Renée's birthday (line 6)") };
        const VCardRead fromFile = ReadVCardFile(path);
        QCOMPARE(eventsOf(fromFile), events);
        QCOMPARE(skipsOf(fromFile), QStringList());
        // The same bytes are read from memory too, so a failure here alone would point away from
        // the reading in pieces.
        QCOMPARE(eventsOf(ReadVCard(input)), events);
    }
}

void TestVCard::reportsFilesThatCannotBeRead()
{
    QTemporaryDir dir;
    try {
        ReadVCardFile(dir.filePath("missing.vcf"));
        QFAIL("no error");
    } catch (const EInOutError &error) {
        QCOMPARE(error.errorCode(), int(EInOutError::FileNotFound));
    }
    try {
        // A directory can be named but not read as a file, and it must give its own error code,
        // not the one for a missing file.
        ReadVCardFile(dir.path());
        QFAIL("no error");
    } catch (const EInOutError &error) {
        QCOMPARE(error.errorCode(), int(EInOutError::InvalidFilename));
    }
}

void TestVCard::describesEvents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ContactEventKind>("kind");
    QTest::addColumn<QString>("description");

    QTest::newRow("birthday") << "Anna" << ContactEventKind::Birthday << "Anna's birthday";
    QTest::newRow("anniversary") << "Anna" << ContactEventKind::Anniversary << "Anna's anniversary";
    QTest::newRow("trimmed in front")
        << "...Anna" << ContactEventKind::Birthday << "Anna's birthday";
    // The ending "'s birthday" has 11 characters, so 244 for the name fill the 255 exactly.
    QTest::newRow("longest name that fits")
        << QString(244, u'a') << ContactEventKind::Birthday << QString(244, u'a') + "'s birthday";
    // The ending "'s anniversary" has 14 characters and leaves 255 - 14 = 241 for the name. The
    // name is cut and the ending stays whole.
    QTest::newRow("name cut to fit") << QString(300, u'a') << ContactEventKind::Anniversary
                                     << QString(241, u'a') + "'s anniversary";
    // The cut after 241 characters would leave one space at the end. It is dropped too, so the
    // apostrophe follows the last letter.
    QTest::newRow("cut at a space")
        << QString(240, u'a') + "  bbbbbbbbbb" << ContactEventKind::Anniversary
        << QString(240, u'a') + "'s anniversary";
    // 244 units would take in only the first half of the emoji. It is left out whole, and the name
    // ends at 243.
    QTest::newRow("cut inside a surrogate pair")
        << QString(243, u'a') + QString::fromUtf8("😀😀") << ContactEventKind::Birthday
        << QString(243, u'a') + "'s birthday";
}

void TestVCard::describesEvents()
{
    QFETCH(QString, name);
    QFETCH(ContactEventKind, kind);
    QFETCH(QString, description);

    const QString made = ContactEventDescription(name, kind);
    QCOMPARE(made, description);
    QVERIFY(made.size() <= 255);
}

void TestVCard::survivesHostileInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("events");
    // The kinds are compared in order, as ReadVCard() lists them, and not as a set.
    QTest::addColumn<QList<SkipReason>>("skipKinds");
    QTest::addColumn<bool>("junk"); // which junk lines read as properties depends on its bytes

    QTest::newRow("10 MB line of a property not needed")
        << "BEGIN:VCARD\nFN:One\nNOTE:" + TenMegabytes + "\nBDAY:2001-01-01\nEND:VCARD\n"
        << QStringList { "2001-01-01 One's birthday (line 4)" } << QList<SkipReason> {} << false;
    // The name is too long to keep and is reported once. The card goes on and takes its name from
    // ORG.
    QTest::newRow("10 MB name") << "BEGIN:VCARD\nFN:" + TenMegabytes
            + "\nORG:Acme\nBDAY:2001-01-01\nEND:VCARD\n"
                                << QStringList { "2001-01-01 Acme's birthday (line 4)" }
                                << QList<SkipReason> { SkipReason::TooLong } << false;
    // The value starts with a good date, but a cut-off property must not be read as if the rest
    // were not there.
    QTest::newRow("10 MB birthday")
        << "BEGIN:VCARD\nFN:One\nBDAY:2001-01-01" + TenMegabytes + "\nEND:VCARD\n"
        << QStringList {} << QList<SkipReason> { SkipReason::TooLong } << false;
    // Both repeated pieces, "x\r\n " and "x=\r\n", have four bytes, which makes ten million bytes.
    constexpr int Breaks = 2500000; // 10 MB of them
    const QString afterBreaks
        = QStringLiteral("2001-01-01 One's birthday (line %1)").arg(Breaks + 4);
    QTest::newRow("10 MB of folds") << "BEGIN:VCARD\nFN:One\nNOTE:"
            + QByteArray("x\r\n ").repeated(Breaks) + "end\nBDAY:2001-01-01\nEND:VCARD\n"
                                    << QStringList { afterBreaks } << QList<SkipReason> {} << false;
    QTest::newRow("10 MB of soft line breaks")
        << "BEGIN:VCARD\nFN:One\nNOTE;QUOTED-PRINTABLE:" + QByteArray("x=\r\n").repeated(Breaks)
            + "end\nBDAY:2001-01-01\nEND:VCARD\n"
        << QStringList { afterBreaks } << QList<SkipReason> {} << false;
    QTest::newRow("10 MB line without a colon in a card")
        << "BEGIN:VCARD\nFN:One\n" + TenMegabytes + "\nBDAY:2001-01-01\nEND:VCARD\n"
        << QStringList { "2001-01-01 One's birthday (line 4)" }
        << QList<SkipReason> { SkipReason::TooLong } << false;
    // A line that only begins with END:VCARD does not close the card. The one report is for the
    // open card, with none for the long line.
    QTest::newRow("10 MB end line")
        << "BEGIN:VCARD\nFN:One\nBDAY:2001-01-01\nEND:VCARD" + TenMegabytes + "\n"
        << QStringList {} << QList<SkipReason> { SkipReason::UnterminatedCard } << false;
    // The open card is listed first, at the line where it begins, although that it is open can be
    // known only after the date limit was passed.
    QTest::newRow("unterminated card of a million lines")
        << "BEGIN:VCARD\nFN:One\n" + QByteArray("BDAY:2001-01-01\n").repeated(1000000)
        << QStringList {}
        << QList<SkipReason> { SkipReason::UnterminatedCard, SkipReason::TooManyDates } << false;
    QTest::newRow("nul bytes") <<
        [] {
            // An array keeps the zeros that a string pointer would stop at, and sizeof less 1
            // leaves out the final terminator. The zero in the name becomes a space, and the one
            // after the second date spoils that date.
            static const char bytes[]
                = "BEGIN:VCARD\nFN:O\0ne\nBDAY:2001-01-01\nBDAY:2002-02-02\0\nEND:VCARD\n";
            return QByteArray(bytes, sizeof bytes - 1);
        }() << QStringList { "2001-01-01 O ne's birthday (line 3)" }
                               << QList<SkipReason> { SkipReason::NotADate } << false;
    QTest::newRow("binary junk in a card") <<
        [] {
            QByteArray junk(1024 * 1024, Qt::Uninitialized);
            // A fixed seed makes the junk the same on each run, so a failure can be repeated.
            QRandomGenerator random(20240412);
            for (char &c : junk) {
                c = static_cast<char>(random.bounded(256));
                // Junk that happens to end the card would make the row depend on the seed.
                if (c == 'E' || c == 'e') {
                    c = 'x';
                }
            }
            return "BEGIN:VCARD\nFN:One\nBDAY:2001-01-01\n" + junk + "\nEND:VCARD\n";
        }() << QStringList { "2001-01-01 One's birthday (line 3)" }
                                           << QList<SkipReason> {} << true;
}

void TestVCard::survivesHostileInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, events);
    QFETCH(QList<SkipReason>, skipKinds);
    QFETCH(bool, junk);

    const VCardRead read = ReadVCard(input);
    QCOMPARE(eventsOf(read), events);
    checkEvents(read);
    // Holds for whatever the input is: the list of skips stays bounded even when the number of
    // skips does not.
    QVERIFY(read.skipped.size() <= static_cast<std::size_t>(MaxListedSkips));
    if (junk) {
        // What the junk happens to look like is left open, but it may give only the kinds that
        // concern a single property. A kind for the whole card would mean that the junk had broken
        // the card.
        for (const SkippedItem &item : read.skipped) {
            QVERIFY2(item.kind == SkipReason::NotAProperty || item.kind == SkipReason::NotADate
                    || item.kind == SkipReason::TooLong || item.kind == SkipReason::Undecodable,
                qPrintable(item.reason));
        }
        return;
    }
    QList<SkipReason> kinds;
    for (const SkippedItem &item : read.skipped) {
        kinds.append(item.kind);
    }
    QCOMPARE(kinds, skipKinds);
}

void TestVCard::readsManyCards()
{
    QByteArray input;
    constexpr int Cards = 100000;
    for (int i = 0; i < Cards; ++i) {
        // Odd numbers get 29 February and even ones 31 December, so the last card, 99999, must
        // come out as 1604-02-29.
        input += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + QByteArray::number(i) + "\r\nBDAY:--"
            + (i % 2 ? "0229" : "1231") + "\r\nEND:VCARD\r\n";
    }
    const VCardRead read = ReadVCard(input);
    QCOMPARE(read.cardCount, Cards);
    QCOMPARE(read.events.size(), std::size_t(Cards));
    QCOMPARE(read.skippedCount, 0);
    QCOMPARE(read.events.back().description, QStringLiteral("Person 99999's birthday"));
    // Five lines to a card: the 99999 cards before the last take 499995 lines, and its birthday is
    // the fourth line after them, 499999.
    QCOMPARE(read.events.back().line, qint64(Cards - 1) * 5 + 4);
    QCOMPARE(dateText(read.events.back().date), QStringLiteral("1604-02-29"));
}

void TestVCard::listsAFewSkipsAndCountsAll()
{
    // The blank lines between the "junk" lines do not break the run, so the three count as one
    // skip. Each of the 2000 cards adds one more for its date.
    const QByteArray input = "BEGIN:VCARD\nFN:One\n" + QByteArray("BDAY:never\n").repeated(5000)
        + "END:VCARD\n" + QByteArray("junk\n\n").repeated(3) + card("Two", "nope").repeated(2000);
    const VCardRead read = ReadVCard(input);
    QCOMPARE(read.skippedCount, 5000 + 1 + 2000);
    QCOMPARE(read.skipped.size(), std::size_t(MaxListedSkips));
    QCOMPARE(read.skipped.front().line, 3);
    QCOMPARE(read.skipped.back().line, qint64(MaxListedSkips) + 2);
}

void TestVCard::boundsTheDatesOfOneCard()
{
    // The second card shows that the count starts afresh with each card.
    const QByteArray input = "BEGIN:VCARD\nFN:One\n"
        + QByteArray("BDAY:2001-01-01\n").repeated(MaxDatesPerCard + 5) + "END:VCARD\n"
        + card("Two", "2002-02-02");
    const VCardRead read = ReadVCard(input);
    // The first card keeps its dates up to the limit, and the one more is Two's.
    QCOMPARE(read.events.size(), std::size_t(MaxDatesPerCard + 1));
    QCOMPARE(read.events.back().description, QStringLiteral("Two's birthday"));
    QCOMPARE(skipsOf(read),
        QStringList { QStringLiteral("line %1: the card holds more than %2 dates; this one and "
                                     "those after it are skipped")
                          .arg(MaxDatesPerCard + 3)
                          .arg(MaxDatesPerCard) });
}

// A child with little address space to spare reads a file of one line far longer than that:
// only a bounded part of a line is ever kept.
void TestVCard::boundsMemoryByEventsNotLines()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than any limit would leave");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer reserves more address space than any limit would leave");
#endif
#endif
    // The long line has four times the bytes that the child may add to its address space, so a
    // reader that kept it whole could not finish.
    constexpr qint64 Spare = 32 * 1024 * 1024;
    constexpr qint64 LineBytes = 4 * Spare;
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.vcf");
    {
        // The block closes the file, and so writes out what is still buffered, before the child
        // reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(crlf(card("One", "2001-01-01")) + "BEGIN:VCARD\r\nFN:Two\r\nNOTE:") > 0);
        // Written in pieces of 1 MiB, so that this process does not hold the line whole either.
        const QByteArray piece(1024 * 1024, 'n');
        for (qint64 written = 0; written < LineBytes; written += piece.size()) {
            QCOMPARE(file.write(piece), piece.size());
        }
        QVERIFY(file.write("\r\nBDAY:2002-02-02\r\nEND:VCARD\r\n") > 0);
    }
    // The limit applies to a whole process and could not simply be lifted again, so it is set in a
    // child.
    const auto report = test::runInChild([&]() -> QByteArray {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) {
            // A problem in the child is sent back as its report, where the comparison below fails
            // and prints it.
            return "no /proc/self/statm";
        }
        // The first field of statm is the size of the address space in pages. With pages of 4096
        // bytes, 50000 of them are 204800000 bytes, and Spare on top gives a limit of 238354432.
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        const rlim_t limit = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + Spare);
        const rlimit bound { limit, limit };
        if (::setrlimit(RLIMIT_AS, &bound) != 0) {
            return "setrlimit failed";
        }
        // The events after the long line are part of the report, so the child must not only
        // survive the line but read on correctly.
        return eventsOf(ReadVCardFile(path)).join(u'\n').toUtf8();
    });
    // No value means that no report came back from the child.
    QVERIFY(report.has_value());
    QCOMPARE(QString::fromUtf8(*report),
        QStringLiteral("2001-01-01 One's birthday (line 4)\n2002-02-02 Two's birthday (line 9)"));
}

void TestVCard::transliterates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    // The "ó" stays because it can be stored, while "Ł", "Ż", "ł" and "ć" fall back to their plain
    // letters.
    QTest::newRow("polish") << QString::fromUtf8("Łukasz Żółć") << QString::fromUtf8("Lukasz Zólc");
    QTest::newRow("russian") << QString::fromUtf8("Иван") << "Ivan";
    QTest::newRow("russian sounds") << QString::fromUtf8("Жанна Щукина") << "Zhanna Shchukina";
    QTest::newRow("storable diaeresis kept")
        << QString::fromUtf8("Zoë") << QString::fromUtf8("Zoë");
    // Composing has to come before the test for what can be stored, or the separate mark would be
    // lost and leave "Zoe".
    QTest::newRow("decomposed diaeresis composed")
        << QString::fromUtf8("Zoe\xCC\x88") << QString::fromUtf8("Zoë");
    // Storable goes beyond Latin-1: "Œ", "€", "Š" and "ž" stay, while "ť" becomes "t".
    QTest::newRow("code page extras kept")
        << QString::fromUtf8("Œuvre € Šárka žluť") << QString::fromUtf8("Œuvre € Šárka žlut");
    QTest::newRow("chinese") << QString::fromUtf8("王小明") << "wang xiao ming";
    QTest::newRow("japanese kana") << QString::fromUtf8("やまだ") << "yamada";
    QTest::newRow("korean") << QString::fromUtf8("김민수") << "gimminsu";
    QTest::newRow("greek") << QString::fromUtf8("Ζωή") << "Zoe";
    QTest::newRow("mixed scripts")
        << QString::fromUtf8("Zoë Иванова") << QString::fromUtf8("Zoë Ivanova");
    // A character with no letters to stand for it becomes a question mark, while the marks in the
    // next row vanish without a trace.
    QTest::newRow("emoji") << QString::fromUtf8("Anna 🎂") << "Anna ?";
    // The diaeresis goes because "q" has no composed form with it. The two invisible characters
    // leave nothing behind.
    QTest::newRow("invisible marks dropped")
        << QString::fromUtf8("An\u200Bna\u200D q\xCC\x88") << "Anna q";
    // Half a surrogate pair is not a character, but it must still give something that can be
    // stored.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x"
                                    << "?x";
    QTest::newRow("storable already")
        << QString::fromLatin1("Fran\xE7ois") << QString::fromLatin1("Fran\xE7ois");
    QTest::newRow("empty") << QString() << QString();
}

void TestVCard::transliterates()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);

    const QString made = TransliterateToStorable(text);
    QCOMPARE(made, stored);
    // Holds for each row, whatever its expected text: the result has only characters that the data
    // file can hold.
    QVERIFY(std::all_of(made.begin(), made.end(), IsStorableCharacter));
}

void TestVCard::plansTheImport_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("rows");

    // Rows print as "<original> -> <stored> <date> <duplicate or new>".
    QTest::newRow("new") << QStringList { "2001-01-01 Bob's birthday" }
                         << crlf(card("Anna", "2001-01-01"))
                         << QStringList { "Anna's birthday -> Anna's birthday 2001-01-01 new" };
    QTest::newRow("already in the list")
        << QStringList { "2001-01-01 Anna's birthday" } << crlf(card("Anna", "2001-01-01"))
        << QStringList { "Anna's birthday -> Anna's birthday 2001-01-01 duplicate" };
    // The year is part of the comparison. The card's date has none and is stored as 1604, so it
    // differs from 2001.
    QTest::newRow("same description, other year")
        << QStringList { "2001-01-01 Anna's birthday" } << crlf(card("Anna", "--0101"))
        << QStringList { "Anna's birthday -> Anna's birthday 1604-01-01 new" };
    // Descriptions are compared with their case, so these two are different entries.
    QTest::newRow("other letter case")
        << QStringList { "2001-01-01 anna's birthday" } << crlf(card("Anna", "2001-01-01"))
        << QStringList { "Anna's birthday -> Anna's birthday 2001-01-01 new" };
    // The second card is compared with the rows planned before it and not only with the list,
    // which is empty here.
    QTest::newRow("twice in the file")
        << QStringList {} << crlf(card("Anna", "2001-01-01") + card("Anna", "20010101"))
        << QStringList { "Anna's birthday -> Anna's birthday 2001-01-01 new",
               "Anna's birthday -> Anna's birthday 2001-01-01 duplicate" };
    // The comparison uses the text as it will be stored. "Иван" becomes "Ivan", which the list
    // already has on that day.
    QTest::newRow("duplicate by stored form")
        << QStringList { "1990-05-05 Ivan's birthday" }
        << crlf(card("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "1990-05-05") + card("Ivan", "1990-05-05"))
        << QStringList { QString::fromUtf8(
                             "Иван's birthday -> Ivan's birthday 1990-05-05 duplicate"),
               "Ivan's birthday -> Ivan's birthday 1990-05-05 duplicate" };
    // Two different names in the file can become the same once stored; the first is kept as new,
    // and the second counts as its duplicate.
    QTest::newRow("transliterated into another's name")
        << QStringList {}
        << crlf(card("\xC5\x81ukasz", "1990-05-05") + card("Lukasz", "1990-05-05"))
        << QStringList { QString::fromUtf8("Łukasz's birthday -> Lukasz's birthday 1990-05-05 new"),
               "Lukasz's birthday -> Lukasz's birthday 1990-05-05 duplicate" };
}

void TestVCard::plansTheImport()
{
    QFETCH(QStringList, listed);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, rows);

    EventList list;
    for (const QString &entry : listed) {
        // An entry is ten characters of date, a space, and then the description from index 11 on.
        const QStringList date = entry.left(10).split(u'-');
        list.Insert(entry.mid(11),
            TavioItem(EncodeDayNumber(date[0].toInt(), date[1].toInt(), date[2].toInt())));
    }
    const std::vector<ImportRow> plan = PlanImport(list, ReadVCard(input).events);
    QStringList made;
    for (const ImportRow &row : plan) {
        made.append(QStringLiteral("%1 -> %2 %3 %4")
                        .arg(row.originalDescription, row.storedDescription, dateText(row.date),
                            row.duplicate ? QStringLiteral("duplicate") : QStringLiteral("new")));
        // A new row starts out chosen and a duplicate does not, so accepting the plan as it is
        // adds nothing twice.
        QCOMPARE(row.chosen, !row.duplicate);
        QVERIFY(IsStorableDescription(row.storedDescription));
    }
    QCOMPARE(made, rows);
    // Planning must leave the list alone; only ApplyImport() changes it.
    QCOMPARE(list.Count(), listed.size());
}

void TestVCard::fitsLongTransliteratedNames()
{
    const QByteArray name = QString(200, QChar(0x738B)).toUtf8(); // each one "wang "
    const std::vector<ImportRow> plan
        = PlanImport(EventList(), ReadVCard(crlf(card(name, "2001-01-01"))).events);
    QCOMPARE(plan.size(), std::size_t(1));
    // The original has 200 + 11 = 211 characters and fits uncut. It is the transliteration that
    // makes the name too long.
    QCOMPARE(plan[0].originalDescription, QString(200, QChar(0x738B)) + "'s birthday");
    QVERIFY(IsStorableDescription(plan[0].storedDescription));
    // "wang " repeated has 5 characters a time, and 244 = 48 * 5 + 4, so the cut falls right after
    // a "wang". No space has to be dropped, and with the ending of 11 the text has exactly 255.
    QCOMPARE(plan[0].storedDescription.size(), 255);
    QVERIFY(plan[0].storedDescription.startsWith("wang wang "));
    QVERIFY(plan[0].storedDescription.endsWith(" wang's birthday"));
}

void TestVCard::appliesChosenRows()
{
    EventList list;
    // An entry loaded from the data file may hold any day number; one on the same day is the
    // same date.
    list.Insert(QStringLiteral("Bob's birthday"), TavioItem(EncodeDayNumber(2001, 1, 1) + 0.25));
    std::vector<ImportRow> plan = PlanImport(list,
        ReadVCard(crlf(card("Bob", "2001-01-01") + card("Zoe", "2002-02-02")
                      + card("\xC3\x85sa", "2003-03-03") + card("Carl", "2004-04-04")))
            .events);
    QCOMPARE(plan.size(), std::size_t(4));
    // Bob's day number in the list has a fraction of 0.25 and the imported one has none, and they
    // still count as the same date.
    QVERIFY(plan[0].duplicate);
    QVERIFY(!plan[0].chosen);
    plan[3].chosen = false; // unticked in the preview
    // Of four rows Bob is a duplicate and Carl is not chosen, so two are inserted, and the return
    // value counts just those.
    QCOMPARE(ApplyImport(list, plan), 2);
    QStringList entries;
    for (int i = 0; i < list.Count(); ++i) {
        entries.append(dateText(list.Item(i).GetDate()) + ' ' + list.Description(i));
    }
    // The list keeps itself in order of description, whatever the order of insertion. "Åsa" sorts
    // among the As, although the code of "Å" is higher than that of "Z".
    QCOMPARE(entries,
        (QStringList { QString::fromUtf8("2003-03-03 Åsa's birthday"), "2001-01-01 Bob's birthday",
            "2002-02-02 Zoe's birthday" }));
}

// Nothing here needs a window, so the tests run with a plain QCoreApplication and without a
// display.
QTEST_GUILESS_MAIN(TestVCard)
#include "tst_vcard.moc"
