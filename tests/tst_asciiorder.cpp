/*
 * Holds the program's own ordering of printable ASCII texts to ICU's collation. CompareAscii and
 * the byte keys of AsciiSortKey must give ICU's root order, and AsciiOrderAppliesTo may accept a
 * locale only if ICU orders such texts there as the root does. Collators come from openAsTheList,
 * so that all are set up alike, and orders are cut down to -1, 0 or 1 before they are compared.
 * Short texts are tried exhaustively, longer ones by seeded random probes.
 */
#include "core/asciiorder.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tavio;

namespace {

// Lets a unique_ptr own a collator; it is not called for a null pointer.
struct CloseCollator
{
    void operator()(UCollator *collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CloseCollator>;

// ICU's collation of the locale, set up as the event list sets it up.
Collator openAsTheList(const QByteArray &name)
{
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(name.constData(), &status));
    // Only errors count. A locale without a collation of its own opens with a mere warning and
    // falls back to another, often the root, which is why agreesWithIcuWhereverItApplies asks
    // which one it really got.
    if (U_FAILURE(status)) {
        return {};
    }
    // Secondary strength leaves case out, so "a" and "A" tie. Non-ignorable makes spaces and
    // punctuation count like other characters, and with numeric collation off "10" comes before
    // "9", digit by digit.
    for (const auto &[attribute, value] : { std::pair { UCOL_NORMALIZATION_MODE, UCOL_ON },
             { UCOL_STRENGTH, UCOL_SECONDARY }, { UCOL_NUMERIC_COLLATION, UCOL_OFF },
             { UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE } }) {
        // ICU calls do nothing once status holds an error, so one check after the loop covers all
        // four settings.
        ucol_setAttribute(collator.get(), attribute, value, &status);
    }
    // The move is needed because a unique_ptr cannot be copied out of a conditional expression. On
    // failure the opened collator is closed as it goes out of scope.
    return U_SUCCESS(status) ? std::move(collator) : Collator();
}

// Comparisons promise only a sign, not a size: -7 becomes 0 - 1 = -1, and 3 becomes 1 - 0 = 1.
int sign(int order)
{
    return (order > 0) - (order < 0);
}

// QChar and UChar are both UTF-16 units, so the text is handed over without conversion. The
// lengths go with it, so a NUL inside a text would not end it.
int icuOrder(const UCollator *collator, const QString &a, const QString &b)
{
    return sign(ucol_strcoll(collator, reinterpret_cast<const UChar *>(a.constData()),
        int32_t(a.size()), reinterpret_cast<const UChar *>(b.constData()), int32_t(b.size())));
}

QStringList printableCharacters()
{
    QStringList characters;
    // Space to tilde, both included: 95 characters.
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        characters.append(QString(QChar(c)));
    }
    return characters;
}

// Texts of printable ASCII, mostly from pieces that some language's collation treats as one
// letter or reorders (ch, aa, lj, dz, cs, ll, i and I), in both cases, with shared prefixes.
QString asciiProbe(QRandomGenerator &random)
{
    static const QStringList pieces { "ch", "CH", "Ch", "c", "h", "aa", "Aa", "a", "z", "lj", "Lj",
        "nj", "dz", "DZ", "cs", "ll", "rr", "i", "I", "y", "v", "w", "th", "ng", "o", "e", "'", "-",
        " ", ".", "_", "0", "9", "10", "~", "$", "`", "^" };
    QString text;
    // The upper bound is left out, so a text has 0 to 5 pieces and at most 10 characters. Empty
    // texts do occur.
    const int count = random.bounded(0, 6);
    for (int i = 0; i < count; ++i) {
        text += pieces[random.bounded(pieces.size())];
    }
    return text;
}

} // namespace

class TestAsciiOrder : public QObject
{
    Q_OBJECT

private slots:
    void rootOrderOfEveryTwoTexts();
    void keysCompareAsTexts();
    void agreesWithIcuWhereverItApplies();
    void tailoringLanguagesLeftToIcu_data();
    void tailoringLanguagesLeftToIcu();
    void printableOnly_data();
    void printableOnly();
};

// Every text of up to two printable characters, sorted by ICU's root collation, comes in the
// same order, with the same ties, under CompareAscii.
void TestAsciiOrder::rootOrderOfEveryTwoTexts()
{
    const Collator root = openAsTheList("");
    QVERIFY(root);
    // With the empty text this makes 1 + 95 + 95 * 95 = 9121 texts. Comparing each with each would
    // take over 41 million pairs, so they are sorted by ICU and only neighbours are compared.
    QStringList texts { QString() };
    const QStringList characters = printableCharacters();
    for (const QString &first : characters) {
        texts.append(first);
        for (const QString &second : characters) {
            texts.append(first + second);
        }
    }
    std::stable_sort(texts.begin(), texts.end(),
        [&root](const QString &a, const QString &b) { return icuOrder(root.get(), a, b) < 0; });
    for (qsizetype i = 1; i < texts.size(); ++i) {
        // After the sort this is -1 or 0, so a tie that CompareAscii breaks fails just as a wrong
        // order does.
        const int expected = icuOrder(root.get(), texts[i - 1], texts[i]);
        if (sign(CompareAscii(texts[i - 1], texts[i])) != expected) {
            QFAIL(qPrintable(QStringLiteral("'%1' and '%2': ICU says %3")
                                 .arg(texts[i - 1], texts[i])
                                 .arg(expected)));
        }
    }
}

void TestAsciiOrder::keysCompareAsTexts()
{
    // A fixed seed, so that every run tries the same texts and a failure can be repeated.
    QRandomGenerator random(1997);
    for (int i = 0; i < 20000; ++i) {
        const QString a = asciiProbe(random);
        const QString b = asciiProbe(random);
        // One byte for each character and one for the closing zero. The filling of 0xFF shows up a
        // key that stops short.
        std::vector<unsigned char> keyA(std::size_t(a.size()) + 1, 0xFF);
        std::vector<unsigned char> keyB(std::size_t(b.size()) + 1, 0xFF);
        AsciiSortKey(a, keyA.data());
        AsciiSortKey(b, keyB.data());
        // strcmp stops at the first zero, so one inside a key would hide the rest of it. A single
        // zero in the last place also shows that the key reached its full length: three bytes for
        // "ch".
        QCOMPARE(std::count(keyA.begin(), keyA.end(), 0), 1);
        QCOMPARE(keyA.back(), 0);
        // strcmp compares bytes as unsigned, so key bytes above 0x7F still come after lower ones.
        const int bytes = sign(std::strcmp(reinterpret_cast<const char *>(keyA.data()),
            reinterpret_cast<const char *>(keyB.data())));
        if (bytes != sign(CompareAscii(a, b))) {
            QFAIL(qPrintable(QStringLiteral("'%1' and '%2'").arg(a, b)));
        }
    }
}

// For every locale Qt knows whose language the order applies to, ICU's collation tailors no
// printable text, orders the characters as the root does, and agrees on texts made of the
// pieces that tailorings elsewhere treat apart.
void TestAsciiOrder::agreesWithIcuWhereverItApplies()
{
    QMap<QByteArray, QByteArray> checked; // the collation ICU opened, to a locale that opened it
    const QStringList characters = printableCharacters();
    for (const QLocale &locale :
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (!AsciiOrderAppliesTo(locale) || locale.language() == QLocale::C) {
            continue;
        }
        // Qt separates the parts of the name with hyphens, ICU with underscores: en-GB becomes
        // en_GB.
        const QByteArray name = locale.bcp47Name().replace(u'-', u'_').toLatin1();
        const Collator collator = openAsTheList(name);
        QVERIFY2(collator, name.constData());
        UErrorCode status = U_ZERO_ERROR;
        // The locale whose collation data is really in use. Many locales share one, and each
        // collation needs checking only once.
        const QByteArray actual = ucol_getLocaleByType(collator.get(), ULOC_ACTUAL_LOCALE, &status);
        if (checked.contains(actual)) {
            continue;
        }
        checked.insert(actual, name);

        const std::unique_ptr<USet, decltype(&uset_close)> tailored(
            ucol_getTailoredSet(collator.get(), &status), &uset_close);
        // An error from ucol_getLocaleByType shows up here too, since status was passed on without
        // a reset.
        QVERIFY(U_SUCCESS(status) && tailored);
        for (int32_t item = 0; item < uset_getItemCount(tailored.get()); ++item) {
            UChar32 from = 0;
            UChar32 to = 0;
            UChar text[64];
            // A string too long for the buffer leaves an error in status, which would make the
            // next call do nothing.
            status = U_ZERO_ERROR;
            const int32_t length
                = uset_getItem(tailored.get(), item, &from, &to, text, 64, &status);
            // An item is either a range of characters, with length 0, or a string. The length
            // returned is the full one even when the string did not fit, hence the limit of 64.
            const QString tailoredText = length == 0
                ? QString()
                : QString(reinterpret_cast<const QChar *>(text), std::min(length, 64));
            // A range matters if it overlaps 0x20 to 0x7E at all: 0x41 to 0xFF does, 0xC0 to 0xFF
            // does not. A string matters only if all of it is printable, for one with an accented
            // letter cannot occur in the texts compared here.
            const bool printable
                = length == 0 ? from <= 0x7E && to >= 0x20 : IsPrintableAscii(tailoredText);
            if (printable) {
                QFAIL(
                    qPrintable(QStringLiteral("%1 tailors '%2'")
                                   .arg(QString::fromLatin1(name),
                                       length == 0 ? QString(QChar(char16_t(std::max(from, 0x20))))
                                                   : tailoredText)));
            }
        }

        for (const QString &a : characters) {
            for (const QString &b : characters) {
                if (sign(CompareAscii(a, b)) != icuOrder(collator.get(), a, b)) {
                    QFAIL(qPrintable(
                        QStringLiteral("%1: '%2' and '%3'").arg(QString::fromLatin1(name), a, b)));
                }
            }
        }
        // Seeded by the collation's name, so that different collations are tried with different
        // texts.
        QRandomGenerator random(qHash(actual));
        for (int i = 0; i < 3000; ++i) {
            const QString a = asciiProbe(random);
            const QString b = asciiProbe(random);
            if (sign(CompareAscii(a, b)) != icuOrder(collator.get(), a, b)) {
                QFAIL(qPrintable(
                    QStringLiteral("%1: '%2' and '%3'").arg(QString::fromLatin1(name), a, b)));
            }
        }
    }
    // The root and collations of their own, so that the loop above did ask.
    QVERIFY2(checked.contains("root"), qPrintable(checked.keys().join(' ')));
    QVERIFY2(checked.size() > 50, qPrintable(checked.keys().join(' ')));
}

void TestAsciiOrder::tailoringLanguagesLeftToIcu_data()
{
    // In each row the language puts first before second, and the root does the opposite. In Czech,
    // ch is a letter after h, so chata follows hrad; letter by letter, c comes before h.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Pairs ICU orders against the root's order in these languages.
    QTest::newRow("Czech ch after h") << "cs_CZ"
                                      << "hrad"
                                      << "chata";
    QTest::newRow("Danish aa after z") << "da_DK"
                                       << "zoe"
                                       << "aase";
    QTest::newRow("Croatian lj after lz") << "hr_HR"
                                          << "lz"
                                          << "lja";
    QTest::newRow("Turkish dotless I") << "tr_TR"
                                       << "Ib"
                                       << "ia";
    // Lithuanian sorts y next to i and so before j, while the root has it near the end.
    QTest::newRow("Lithuanian y beside i") << "lt_LT"
                                           << "yb"
                                           << "j";
    QTest::newRow("Welsh ch after c") << "cy_GB"
                                      << "cz"
                                      << "cha";
    QTest::newRow("Hungarian cs after c") << "hu_HU"
                                          << "cz"
                                          << "csa";
}

void TestAsciiOrder::tailoringLanguagesLeftToIcu()
{
    QFETCH(QString, locale);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QLocale language(locale);
    QVERIFY(!AsciiOrderAppliesTo(language));
    const Collator collator = openAsTheList(language.bcp47Name().replace(u'-', u'_').toLatin1());
    QVERIFY(collator);
    // Shows that the locale is refused for a reason: ICU's order there differs from the one
    // CompareAscii gives.
    QCOMPARE(icuOrder(collator.get(), first, second), -1);
    // The root would have them the other way.
    QCOMPARE(sign(CompareAscii(first, second)), 1);
}

void TestAsciiOrder::printableOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("printable");
    QTest::newRow("empty") << QString() << true;
    // The two ends of the range, 0x20 and 0x7E. DEL, two rows down, is 0x7F, the first character
    // beyond it.
    QTest::newRow("space and tilde") << QStringLiteral(" ~") << true;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false;
    QTest::newRow("DEL") << QStringLiteral("a\x7F") << false;
    // A text of one character, not an empty one, which would count as printable.
    QTest::newRow("NUL") << QString(QChar(u'\0')) << false;
    QTest::newRow("e acute") << QStringLiteral("\u00E9mile") << false;
    // The e alone would pass; the accent after it must make the whole text fail.
    QTest::newRow("combining accent") << QStringLiteral("e\u0301") << false;
}

void TestAsciiOrder::printableOnly()
{
    QFETCH(QString, text);
    QFETCH(bool, printable);
    QCOMPARE(IsPrintableAscii(text), printable);
}

// Nothing here needs a window, so the tests run without a display.
QTEST_GUILESS_MAIN(TestAsciiOrder)
#include "tst_asciiorder.moc"
