/*
 * Tests that text stays readable when the desktop's colours change, first on the colour functions
 * alone, then on the program's windows. The colour tests run ContrastRatio and ReadableColour on
 * tables of fixed colours with worked-out results. The window tests start the program through
 * ThemeFixture, and those for dark themes then swap in DarkPalette through
 * ScopedApplicationPalette, which must come after the start so that the change reaches windows
 * already built. They compare palette entries with what ReadableColour gives for the same
 * background, and two of them also search the drawn pixels for the expected colours.
 */
#include "support/WindowsFixture.h"
#include "widgets/Contrast.h"
#include "widgets/MonthGrid.h"
#include "windows/Calend1.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace tavio;
using namespace tavio::test;
using namespace tavio::windows;
using namespace tavio::widgets;

namespace {

// The designed text colour of the main list, and the sample colour for most ReadableColour rows.
const QColor Maroon(0x80, 0x00, 0x00);

// The colours of a dark desktop theme (qt6ct's "darker" scheme): light text on dark grey.
QPalette DarkPalette()
{
    // This constructor takes the button colour, then the window colour, and derives the other
    // roles from them; the lines below replace those the tests depend on.
    QPalette dark(QColor(0x42, 0x42, 0x45), QColor(0x22, 0x20, 0x20));
    dark.setColor(QPalette::Base, QColor(0x3d, 0x3d, 0x3d));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x12, 0x60, 0x8a));
    dark.setColor(QPalette::HighlightedText, QColor(0xf9, 0xf9, 0xf9));
    // Must follow the calls above: setColor without a group writes all groups, so it would
    // overwrite a disabled grey set earlier.
    for (const auto role : { QPalette::Text, QPalette::WindowText, QPalette::ButtonText }) {
        dark.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    return dark;
}

// The application's palette, as a desktop theme sets it while the program runs, put back when
// the test is done with it.
class ScopedApplicationPalette
{
public:
    // The old palette is saved in the initialiser, before set() replaces it. Once the constructor
    // returns, the posted events have been delivered, so a test can read widget palettes at once.
    explicit ScopedApplicationPalette(const QPalette &palette)
        : m_previous(QApplication::palette())
    {
        set(palette);
    }
    // Runs also when a failing QCOMPARE or QVERIFY returns from the test early, so a dark palette
    // does not leak into the next test.
    ~ScopedApplicationPalette() { set(m_previous); }
    // A copy would put the palette back a second time, perhaps over a newer one.
    ScopedApplicationPalette(const ScopedApplicationPalette &) = delete;
    ScopedApplicationPalette &operator=(const ScopedApplicationPalette &) = delete;

private:
    static void set(const QPalette &palette)
    {
        QApplication::setPalette(palette);
        // The widgets hear of it through posted events, as from the event loop.
        QCoreApplication::sendPostedEvents();
    }

    QPalette m_previous;
};

// The widget's pixels with its text drawn whole, without antialiasing, so that every pixel of
// a letter has the text's colour.
QImage Grab(QWidget *widget)
{
    // The changed font stays on the widget after the call. grab() renders the widget with its
    // children, so a view's image includes its headers.
    QFont font = widget->font();
    font.setStyleStrategy(QFont::NoAntialias);
    widget->setFont(font);
    return widget->grab().toImage();
}

QColor Rgb(const char *name)
{
    return QColor(QLatin1String(name));
}

// Whether any pixel of the image has exactly this colour.
bool Shows(const QImage &image, const QColor &colour)
{
    // The mask drops the alpha byte on both sides: opaque maroon 0xff800000 is compared as
    // 0x800000. An empty image shows no colour.
    const QRgb wanted = colour.rgb();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == (wanted & 0xffffff)) {
                return true;
            }
        }
    }
    return false;
}

struct ThemeFixture : WindowsFixture
{
    QListView *list() const { return child<QListView>(main(), "ReminderList"); }
    TCalForm &calForm() const { return windows->calForm(); }
    MonthGrid *grid() const
    {
        return calForm().findChild<MonthGrid *>(QStringLiteral("Calendar1"));
    }

    // Two events, so that one row can be selected while the other still shows the ordinary text
    // colour.
    void startWithEvents()
    {
        WriteDataFile({ { QStringLiteral("Mum"), day(1960, 3, 2) },
            { QStringLiteral("Wedding"), day(1980, 3, 4) } });
        SavePeriod(14);
        start();
    }

    // Every window's labels, buttons, edits and group titles: the texts the palette colours.
    QList<QWidget *> textControls() const
    {
        QList<QWidget *> controls;
        // The casts give the list one element type, QWidget pointer. findChildren searches the
        // whole tree, hidden widgets included, so a control in a window owned by another can
        // appear twice; its check is then merely repeated.
        for (QWidget *window : { static_cast<QWidget *>(&main()), static_cast<QWidget *>(&setUp()),
                 static_cast<QWidget *>(&calForm()) }) {
            for (QWidget *widget : window->findChildren<QWidget *>()) {
                // Lists, grids and their headers are taken as well, since they draw text from the
                // palette too.
                if (qobject_cast<QLabel *>(widget) || qobject_cast<QPushButton *>(widget)
                    || qobject_cast<QLineEdit *>(widget) || qobject_cast<QGroupBox *>(widget)
                    || qobject_cast<QAbstractItemView *>(widget)
                    || qobject_cast<QHeaderView *>(widget)) {
                    controls.append(widget);
                }
            }
        }
        return controls;
    }
};

// The role a control's text is drawn in, and the one it is drawn on.
std::pair<QPalette::ColorRole, QPalette::ColorRole> TextRoles(const QWidget *widget)
{
    // Headers must be caught here: QHeaderView is itself a QAbstractItemView and would otherwise
    // be judged as Text on Base.
    if (qobject_cast<const QPushButton *>(widget) || qobject_cast<const QHeaderView *>(widget)) {
        return { QPalette::ButtonText, QPalette::Button };
    }
    if (qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QAbstractItemView *>(widget)) {
        return { QPalette::Text, QPalette::Base };
    }
    // What remains of the collected controls, labels and group boxes, is drawn straight on the
    // window.
    return { QPalette::WindowText, QPalette::Window };
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row.
class TestThemes : public QObject
{
    Q_OBJECT

private slots:
    void contrastRatio_data()
    {
        // Expected values follow (lighter luminance + 0.05) / (darker luminance + 0.05), times
        // 100. White on black is 1.05 / 0.05 = 21, so 2100; red has luminance 0.2126, so on black
        // 0.2626 / 0.05 = 5.25, so 525.
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<int>("hundredths");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 2100;
        // The order of the arguments must not matter.
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 2100;
        QTest::newRow("same colour") << Maroon << Maroon << 100;
        // The lightest grey that reads on white, and the next one, which does not.
        QTest::newRow("grey 76 on white, just enough")
            << Rgb("#767676") << QColor(Qt::white) << 454;
        QTest::newRow("grey 77 on white, too little") << Rgb("#777777") << QColor(Qt::white) << 448;
        QTest::newRow("red on black") << QColor(Qt::red) << QColor(Qt::black) << 525;
        QTest::newRow("blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 244;
        // Fully transparent black counts as plain black.
        QTest::newRow("alpha ignored") << QColor(0, 0, 0, 0) << QColor(Qt::white) << 2100;
    }

    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(int, hundredths);
        QCOMPARE(qRound(ContrastRatio(a, b) * 100), hundredths);
    }

    void readableColour_data()
    {
        // "kept" means the designed colour already reads and must come back unchanged; "lighter"
        // gives the direction of the move and is not looked at in kept rows. Maroon has about
        // 10.9:1 on white and is kept, but about 1:1 on #3d3d3d, so it has to lighten.
        QTest::addColumn<QColor>("designed");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("lighter");

        QTest::newRow("maroon on white") << Maroon << QColor(Qt::white) << 4.5 << true << false;
        QTest::newRow("maroon on light grey") << Maroon << Rgb("#efefef") << 4.5 << true << false;
        QTest::newRow("maroon on dark grey") << Maroon << Rgb("#3d3d3d") << 4.5 << false << true;
        QTest::newRow("maroon on black") << Maroon << QColor(Qt::black) << 4.5 << false << true;
        QTest::newRow("maroon on maroon") << Maroon << Maroon << 4.5 << false << true;
        QTest::newRow("black on dark button")
            << QColor(Qt::black) << Rgb("#424245") << 4.5 << false << true;
        QTest::newRow("black on light button")
            << QColor(Qt::black) << Rgb("#efefef") << 4.5 << true << false;
        QTest::newRow("pink on white darkens")
            << Rgb("#ff8080") << QColor(Qt::white) << 4.5 << false << false;
        QTest::newRow("white on white darkens")
            << QColor(Qt::white) << QColor(Qt::white) << 4.5 << false << false;
    }

    void readableColour()
    {
        QFETCH(QColor, designed);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        QFETCH(bool, kept);
        QFETCH(bool, lighter);

        const QColor readable = ReadableColour(designed, background, minimum);
        QVERIFY2(ContrastRatio(readable, background) >= minimum, qPrintable(readable.name()));
        // The checks further down are about a colour that was moved, so kept rows end here.
        if (kept) {
            QCOMPARE(readable, designed);
            return;
        }
        // The same hue and saturation, and the nearest lightness that reads: one step nearer the
        // designed colour does not.
        const QColor hsl = readable.toHsl();
        const QColor designedHsl = designed.toHsl();
        // Greys have no hue and report -1 on both sides, so the black and white rows pass this
        // too.
        QCOMPARE(hsl.hslHue(), designedHsl.hslHue());
        // Pure black and pure white carry no saturation, so there is nothing to compare at either
        // end.
        if (hsl.lightness() != 0 && hsl.lightness() != 255) {
            QCOMPARE(hsl.hslSaturation(), designedHsl.hslSaturation());
        }
        QCOMPARE(hsl.lightness() > designedHsl.lightness(), lighter);
        // One step back towards the designed colour: a lightened result of lightness 150 is tried
        // at 149, a darkened one of 90 at 91.
        const int nearer = hsl.lightness() + (lighter ? -1 : 1);
        const QColor oneStepNearer
            = QColor::fromHsl(designedHsl.hslHue(), designedHsl.hslSaturation(), nearer);
        QVERIFY(ContrastRatio(oneStepNearer, background) < minimum);
        QCOMPARE(ReadableColour(designed, background, minimum), readable);
    }

    void maroonOnDarkGreyIsAFullRed()
    {
        // The darkest red that reads on the darker scheme's list is still pure red, no pink.
        const QColor readable = ReadableColour(Maroon, Rgb("#3d3d3d"));
        QCOMPARE(readable.green(), readable.blue());
        // Full red alone gives about 2.7:1 on #3d3d3d, so green and blue have to rise, equally as
        // the hue is kept, until 4.5 is met.
        QVERIFY(readable.red() == 255);
        QVERIFY(ContrastRatio(readable, Rgb("#3d3d3d")) >= 4.5);
    }

    void unreachableMinimumGivesTheExtreme_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("expected");
        // No colour reaches 7:1 on a middle grey; the end stepped towards is the best there is.
        QTest::newRow("middle grey, black wins") << Rgb("#777777") << QColor(Qt::black);
        // On #777777 black gives about 4.7:1 and white 4.5:1; on #707070 it is about 4.2:1 against
        // 5.0:1. The winner changes between these two greys, and neither end gets to 7.
        QTest::newRow("darker grey, white wins") << Rgb("#707070") << QColor(Qt::white);
    }

    void unreachableMinimumGivesTheExtreme()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, expected);
        QCOMPARE(ReadableColour(Maroon, background, 7.0), expected);
    }

    void lightPaletteKeepsTheDesignedColours()
    {
        // No palette is set in this test, so it relies on the one in force being light.
        ThemeFixture f;
        f.startWithEvents();
        for (const auto group : { QPalette::Active, QPalette::Inactive }) {
            QCOMPARE(f.list()->palette().color(group, QPalette::Text), Maroon);
        }
        QCOMPARE(f.grid()->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(f.grid()->palette().color(QPalette::ButtonText), QColor(Qt::black));
        QCOMPARE(
            f.grid()->horizontalHeader()->palette().color(QPalette::ButtonText), QColor(Qt::black));
        for (const char *name : { "LastYearBtn", "TodayBtn", "OKBtn", "CancelBtn" }) {
            QCOMPARE(f.calForm()
                         .findChild<QPushButton *>(QLatin1String(name))
                         ->palette()
                         .color(QPalette::ButtonText),
                QColor(Qt::black));
        }
    }

    void mainListFollowsADarkPaletteAtRunTime()
    {
        ThemeFixture f;
        f.startWithEvents();
        QCOMPARE(f.list()->model()->rowCount(), 2);
        {
            // The inner block ends this object's life before the last check, which needs the
            // earlier palette back.
            const ScopedApplicationPalette dark(DarkPalette());
            const QColor base = f.list()->palette().color(QPalette::Active, QPalette::Base);
            QCOMPARE(base, Rgb("#3d3d3d"));
            const QColor text = f.list()->palette().color(QPalette::Active, QPalette::Text);
            QCOMPARE(text, ReadableColour(Maroon, base));
            // Guards the comparison above, which would also hold if ReadableColour had returned
            // maroon itself.
            QVERIFY(text != Maroon);
            QCOMPARE(f.list()->palette().color(QPalette::Inactive, QPalette::Text), text);

            // Drawn so: the rows' text in the readable red, the selected row in the theme's
            // highlight, and no maroon anywhere.
            f.list()->setCurrentIndex(f.list()->model()->index(1, 0));
            const QImage image = Grab(f.list());
            // Comes from the first row, as the second is selected and drawn in the highlight.
            QVERIFY(Shows(image, text));
            QVERIFY(Shows(image, Rgb("#12608a")));
            QVERIFY(Shows(image, base));
            QVERIFY(!Shows(image, Maroon));
        }
        // And back to maroon when the desktop's light theme returns.
        QCOMPARE(f.list()->palette().color(QPalette::Active, QPalette::Text), Maroon);
    }

    void everyTextReadsOnADarkPalette()
    {
        ThemeFixture f;
        f.startWithEvents();
        // Declared after the fixture, so it is destroyed first and the windows still exist when
        // the palette is put back.
        const ScopedApplicationPalette dark(DarkPalette());
        const QList<QWidget *> controls = f.textControls();
        // Keeps the loop from passing on an empty or nearly empty list.
        QVERIFY(controls.size() > 20);
        for (const QWidget *control : controls) {
            const auto [text, background] = TextRoles(control);
            // The Disabled group is not covered: its #808080 has only about 2.75:1 on #3d3d3d.
            for (const auto group : { QPalette::Active, QPalette::Inactive }) {
                const QPalette &palette = control->palette();
                QVERIFY2(ContrastRatio(palette.color(group, text), palette.color(group, background))
                        >= ReadableContrast,
                    qPrintable(control->objectName() + u' ' + palette.color(group, text).name()
                        + QStringLiteral(" on ") + palette.color(group, background).name()));
            }
        }
    }

    void calendarGridDrawsReadableDaysOnADarkPalette()
    {
        ThemeFixture f;
        f.startWithEvents();
        const ScopedApplicationPalette dark(DarkPalette());
        const QPalette palette = f.grid()->palette();
        const QColor text = palette.color(QPalette::Text);
        // The days are designed black and lie on the Base colour, while the header below lies on
        // the Button colour, so each is worked out from its own background.
        QCOMPARE(text, ReadableColour(Qt::black, Rgb("#3d3d3d")));
        QCOMPARE(f.grid()->horizontalHeader()->palette().color(QPalette::ButtonText),
            ReadableColour(Qt::black, Rgb("#424245")));
        f.calForm().show();
        const QImage image = Grab(f.grid());
        QVERIFY(Shows(image, text));
        // The header is part of the image, so black left in the weekday names would fail here too.
        QVERIFY(!Shows(image, Qt::black));
        f.calForm().hide();
    }
};

// Creates the QApplication that the widgets and the palette calls need before any test runs.
QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
