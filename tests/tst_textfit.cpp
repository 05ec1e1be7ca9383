#include "support/WindowsFixture.h"
#include "widgets/Design.h"
#include "widgets/MonthGrid.h"
#include "widgets/SpinEdit.h"
#include "windows/Calend1.h"
#include "windows/Translations.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <memory>
#include <optional>

using namespace tavio;
using namespace tavio::test;
using namespace tavio::windows;
using namespace tavio::widgets;

namespace {

// The text as drawn: a single '&' marks the mnemonic and is not shown, "&&" shows one '&'.
QString Shown(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size()) {
            ++i;
        }
        shown.append(text.at(i));
    }
    return shown;
}

// The mnemonic's letter, upper-cased; nothing for a text without one.
std::optional<QChar> Mnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (text.at(i + 1) != u'&') {
                return text.at(i + 1).toUpper();
            }
            ++i;
        }
    }
    return std::nullopt;
}

struct FitFixture : WindowsFixture
{
    TCalForm &calForm() const { return windows->calForm(); }
    QList<QWidget *> topLevels() const
    {
        const QList<QWidget *> windows { &main(), &setUp(), &calForm() };
        // The dialogs are made when first opened; their views size their sections from the
        // event loop, as before any showing.
        QCoreApplication::processEvents();
        return windows;
    }
};

// The widgets of one window, not of the dialogs it owns.
QList<QWidget *> ControlsOf(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() == window && !widget->isHidden()) {
            controls.append(widget);
        }
    }
    return controls;
}

// The room a line edit gives its text: inside its frame and Qt's fixed two-pixel margins.
int TextRoom(const QLineEdit *edit, int visibleWidth)
{
    const int frame = edit->hasFrame()
        ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit)
        : 0;
    const QMargins margins = edit->textMargins();
    return visibleWidth - 2 * frame - 2 * 2 - margins.left() - margins.right();
}

// What fails to fit in one window, one line per text; empty when everything fits.
QStringList Misfits(QWidget *window)
{
    QStringList misfits;
    const auto report = [&misfits](const QWidget *widget, const QString &text, int needed,
                            int available, const char *what) {
        if (needed > available) {
            misfits.append(QStringLiteral("%1 '%2': %3 needs %4, has %5")
                               .arg(widget->objectName(), text, QLatin1String(what))
                               .arg(needed)
                               .arg(available));
        }
    };
    window->ensurePolished();
    for (QWidget *widget : ControlsOf(window)) {
        widget->ensurePolished();
        const QFontMetrics metrics = widget->fontMetrics();
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QRect room = label->contentsRect();
            const QString text = label->text();
            report(label, text, metrics.horizontalAdvance(text), room.width(), "width");
            report(label, text, metrics.height(), room.height(), "height");
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            const QString text = Shown(button->text());
            const QSize content(metrics.horizontalAdvance(text), metrics.height());
            report(button, text, content.height(), button->height(), "height");
            if (button->objectName() == u"CalendarBtn") {
                // Designed narrower than today's styles' margins: its three dots must lie
                // inside its frame.
                const int frame
                    = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
                report(button, text, content.width() + 2 * frame, button->width(),
                    "width inside the frame");
                continue;
            }
            QStyleOptionButton option;
            option.initFrom(button);
            // The style's margins around the text. The option carries no text, or Fusion would
            // add its 80-pixel minimum for buttons with text, which is a preference, not room.
            const QSize needed = button->style()->sizeFromContents(
                QStyle::CT_PushButton, &option, content, button);
            report(button, text, needed.width(), button->width(), "width with margins");
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label = group->style()->subControlRect(
                QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            report(group, group->title(), label.right() + 1, group->width(), "title's end");
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            const int margin
                = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int section = 0; section < header->count(); ++section) {
                const QString text
                    = header->model()->headerData(section, header->orientation()).toString();
                report(header, text, metrics.horizontalAdvance(text) + 2 * margin,
                    header->sectionSize(section), "section width with margins");
            }
        } else if (auto *spin = qobject_cast<SpinEdit *>(widget)) {
            // The widest value it takes.
            auto *edit = spin->findChild<QLineEdit *>();
            const QString text = QString::number(spin->maximum());
            report(spin, text, edit->fontMetrics().horizontalAdvance(text),
                TextRoom(edit, edit->width())
                    + 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit)
                        * edit->hasFrame(),
                "edit field");
        }
    }
    // The date box shows a whole date in the widest digits left of the button over its end.
    if (auto *box = window->findChild<QLineEdit *>(QStringLiteral("DateDueEditBox"))) {
        const auto *button = window->findChild<QPushButton *>(QStringLiteral("CalendarBtn"));
        const QString text = DateToText(EncodeDayNumber(2000, 12, 28));
        report(box, text, box->fontMetrics().horizontalAdvance(text),
            TextRoom(box, button->x() - box->x()), "width left of the button");
    }
    return misfits;
}

// Mnemonics used by more than one control of the window.
QStringList SharedMnemonics(QWidget *window)
{
    QMap<QChar, QStringList> users;
    for (QWidget *widget : ControlsOf(window)) {
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (const std::optional<QChar> letter = Mnemonic(button->text())) {
                users[*letter].append(button->text());
            }
        }
    }
    QStringList shared;
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        if (it.value().size() > 1) {
            shared.append(it.value().join(u'/'));
        }
    }
    return shared;
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The environment sets the DPI this run checks, the way a desktop does (Xft.dpi on X11
        // becomes the same setting); a run that did not get it must not pass as one that did.
        const int wanted = qEnvironmentVariableIsSet("QT_FONT_DPI")
            ? qEnvironmentVariableIntValue("QT_FONT_DPI")
            : 96;
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        qInfo("logical %.0f DPI, device pixel ratio %.2f, design scale %.2f",
            screen->logicalDotsPerInch(), screen->devicePixelRatio(), DesignScale());
        QCOMPARE(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()), wanted);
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
        FitFixture f;
        WriteDataFile({ { QStringLiteral("Mum"), day(1960, 3, 2) } });
        SavePeriod(14);
        f.start();
        for (QWidget *window : f.topLevels()) {
            const QStringList misfits = Misfits(window);
            QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
        }
    }

    void labelsKeepTheirDesignedPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("designRect");
        QTest::newRow("description") << "Label2" << QRect(24, 4, 106, 15);
        QTest::newRow("days") << "Label1" << QRect(68, 24, 32, 16);
        QTest::newRow("event date") << "DueByLabel" << QRect(283, 84, 69, 16);
    }

    void labelsKeepTheirDesignedPlace()
    {
        // Only as wide as its text needs, where that is more than designed.
        QFETCH(QString, name);
        QFETCH(QRect, designRect);
        FitFixture f;
        f.start();
        auto *label = f.setUp().findChild<QLabel *>(name);
        QVERIFY(label);
        const QRect designed
            = DesignRect(designRect.x(), designRect.y(), designRect.width(), designRect.height());
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QCOMPARE(
            label->geometry(), designed.adjusted(0, 0, std::max(0, needed - designed.width()), 0));
    }

    void mnemonicsDifferWithinEachWindow_data() { everyTextFits_data(); }

    void mnemonicsDifferWithinEachWindow()
    {
        QFETCH(QLocale, locale);
        const Translations translations(locale);
        FitFixture f;
        f.start();
        for (QWidget *window : f.topLevels()) {
            const QStringList shared = SharedMnemonics(window);
            QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral("; "))));
        }
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
