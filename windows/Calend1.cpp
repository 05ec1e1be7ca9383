#include "windows/Calend1.h"

#include "core/dates.h"
#include "widgets/Contrast.h"
#include "widgets/Design.h"
#include "widgets/MessageBoxes.h"
#include "widgets/MonthGrid.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

#include <utility>

namespace tavio::windows {

using namespace tavio::widgets;

TCalForm::TCalForm(QWidget *parent)
    // A dialog border and a caption, but no system menu and no close button.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("CalForm"));
    setFont(DesignFont(16));
    resize(DesignSize(325, 235));

    // Created first, so the controls that are not inside it lie above it.
    m_panel1 = new QFrame(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel1->setAutoFillBackground(true);
    PlaceAt(m_panel1, 0, 0, 327, 241);

    m_cancelBtn = makeButton(m_panel1, "CancelBtn", tr("&Cancel"));
    PlaceAt(m_cancelBtn, 169, 201, 89, 31);

    m_calendar1 = new MonthGrid(this);
    m_calendar1->setObjectName(QStringLiteral("Calendar1"));
    m_calendar1->setFont(DesignFont(15, FontFace::Mono));
    // Black as designed, or as near to it as a dark theme lets it be read.
    KeepReadable(m_calendar1, QPalette::Text, Qt::black, QPalette::Base);
    KeepReadable(m_calendar1, QPalette::ButtonText, Qt::black, QPalette::Button);
    PlaceAt(m_calendar1, 6, 35, 316, 161);

    m_lastYearBtn = makeButton(this, "LastYearBtn", tr("< Y"));
    PlaceAt(m_lastYearBtn, 5, 3, 61, 31);
    m_lastMonthBtn = makeButton(this, "LastMonthBtn", tr("< M"));
    PlaceAt(m_lastMonthBtn, 69, 3, 61, 31);
    m_todayBtn = makeButton(this, "TodayBtn", tr("Today"));
    PlaceAt(m_todayBtn, 132, 3, 61, 31);
    m_nextMonthBtn = makeButton(this, "NextMonthBtn", tr("M >"));
    PlaceAt(m_nextMonthBtn, 196, 3, 61, 31);
    m_nextYearBtn = makeButton(this, "NextYearBtn", tr("Y >"));
    PlaceAt(m_nextYearBtn, 259, 3, 63, 31);
    m_okBtn = makeButton(this, "OKBtn", tr("&OK"));
    PlaceAt(m_okBtn, 69, 201, 89, 31);
    // A screen reader would read the arrows' letters out as they stand.
    m_lastYearBtn->setAccessibleName(tr("Previous year"));
    m_lastMonthBtn->setAccessibleName(tr("Previous month"));
    m_nextMonthBtn->setAccessibleName(tr("Next month"));
    m_nextYearBtn->setAccessibleName(tr("Next year"));
    // The button may carry a shortened word where a language's does not fit.
    m_todayBtn->setAccessibleName(tr("Today", "spoken"));

    // The panel comes last, and with it the Cancel button inside it.
    setTabOrder(m_calendar1, m_lastYearBtn);
    setTabOrder(m_lastYearBtn, m_lastMonthBtn);
    setTabOrder(m_lastMonthBtn, m_todayBtn);
    setTabOrder(m_todayBtn, m_nextMonthBtn);
    setTabOrder(m_nextMonthBtn, m_nextYearBtn);
    setTabOrder(m_nextYearBtn, m_okBtn);
    setTabOrder(m_okBtn, m_cancelBtn);
    m_calendar1->setFocus();

    ConnectHandler(m_calendar1, &MonthGrid::dateChanged, this, &TCalForm::Calendar1Change);
    ConnectHandler(m_lastYearBtn, &QPushButton::clicked, this, &TCalForm::LastYearBtnClick);
    ConnectHandler(m_lastMonthBtn, &QPushButton::clicked, this, &TCalForm::LastMonthBtnClick);
    ConnectHandler(m_todayBtn, &QPushButton::clicked, this, &TCalForm::TodayBtnClick);
    ConnectHandler(m_nextMonthBtn, &QPushButton::clicked, this, &TCalForm::NextMonthBtnClick);
    ConnectHandler(m_nextYearBtn, &QPushButton::clicked, this, &TCalForm::NextYearBtnClick);
    ConnectHandler(m_okBtn, &QPushButton::clicked, this, &TCalForm::OKBtnClick);
    ConnectHandler(m_cancelBtn, &QPushButton::clicked, this, &TCalForm::CancelBtnClick);

    Guarded(this, [this] { FormCreate(); });
}

std::optional<QString> TCalForm::pick(const QString &startText)
{
    setStartText(startText);
    m_picked.reset();
    exec();
    return std::exchange(m_picked, std::nullopt);
}

void TCalForm::setStartText(const QString &text)
{
    m_startText = text;
}

QPushButton *TCalForm::makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = DesignButton(parent, name, text);
    KeepReadable(button, QPalette::ButtonText, Qt::black, QPalette::Button);
    return button;
}

void TCalForm::FormCreate()
{
    setFixedSize(m_panel1->size());
    CentreOnScreen(this);
    // The grid already holds the day of start-up; without this the caption would stay empty
    // until the first date is set, and OK after a failed first opening would give that empty
    // caption back.
    Calendar1Change();
}

void TCalForm::FormShow()
{
    m_calendar1->setDate(TextToDate(m_startText));
}

void TCalForm::FormClose(int result)
{
    // Closing only hides: the dialog lives for the whole run.
    QDialog::done(result);
}

void TCalForm::Calendar1Change()
{
    // The caption goes through date text and back so it is exactly what the date box will
    // read: a year below 100 comes back as 19xx, as TextToDate reads it.
    const QChar separator = DateSeparatorChar();
    const QString year = QString::number(m_calendar1->Year());
    const QString month = QString::number(m_calendar1->Month());
    const QString day = QString::number(m_calendar1->Day());
    QString joined;
    switch (PatternDateOrder()) {
    case DateOrder::YearMonthDay:
        joined = year + separator + month + separator + day;
        break;
    case DateOrder::MonthDayYear:
        joined = month + separator + day + separator + year;
        break;
    case DateOrder::DayMonthYear:
        joined = day + separator + month + separator + year;
        break;
    }
    setWindowTitle(DateToText(TextToDate(joined)));
}

void TCalForm::LastYearBtnClick()
{
    m_calendar1->previousYear();
}

void TCalForm::LastMonthBtnClick()
{
    m_calendar1->previousMonth();
}

void TCalForm::TodayBtnClick()
{
    const DecodedDate today = DecodeDayNumber(Today());
    // Day 1 first keeps every step valid, whatever month and year the grid held.
    m_calendar1->setDay(1);
    m_calendar1->setYear(today.year);
    m_calendar1->setMonth(today.month);
    m_calendar1->setDay(today.day);
}

void TCalForm::NextMonthBtnClick()
{
    m_calendar1->nextMonth();
}

void TCalForm::NextYearBtnClick()
{
    m_calendar1->nextYear();
}

void TCalForm::OKBtnClick()
{
    m_picked = windowTitle();
    emit datePicked(*m_picked);
    done(Accepted);
}

void TCalForm::CancelBtnClick()
{
    done(Rejected);
}

void TCalForm::done(int result)
{
    Guarded(this, [this, result] { FormClose(result); });
}

void TCalForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred again now that the frame it is centred by is known.
    CentreOnScreen(this);
    // Un-minimising is no new showing; it must not reread the date box.
    if (!event->spontaneous()) {
        Guarded(this, [this] { FormShow(); });
    }
}

void TCalForm::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog; here no key closes it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tavio::windows
