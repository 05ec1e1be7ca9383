/*
 * Shows the stored reminder time and lead days as a time field and three check boxes, and turns
 * them back into settings. The constructor loads the settings once and takes out of the day list
 * what the boxes stand for; the remaining days wait in m_otherDays until days() joins them to the
 * ticked ones. EditNotifications calls save() only after OK, so a cancelled dialog writes nothing.
 */
#include "windows/NotifyDialog.h"

#include "core/dailyreminder.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <utility>

namespace tavio::windows {

namespace {

// The day distance "enters the warning period" stands for; none for a period of 0.
std::optional<int> enteringDay(int period)
{
    // A period of 7 gives 6, counted in days before the event; a period of 1 gives 0, the day
    // itself.
    return period > 0 ? std::optional<int>(period - 1) : std::nullopt;
}

} // namespace

NotifyDialog::NotifyDialog(QString settingsFilePath, int period, QWidget *parent)
    : QDialog(parent)
    , m_settingsFilePath(std::move(settingsFilePath))
    , m_period(period)
    , m_time(new QTimeEdit(this))
    , m_entersPeriod(new QCheckBox(tr("&When it enters the warning period"), this))
    , m_dayBefore(new QCheckBox(tr("The day &before"), this))
    , m_onTheDay(new QCheckBox(tr("On the &day"), this))
{
    setObjectName(QStringLiteral("NotifyDialog"));
    setWindowTitle(tr("Notifications"));

    const NotifySettings settings = LoadNotifySettings(m_settingsFilePath);
    m_time->setObjectName(QStringLiteral("NotifyTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    // 545 minutes become 9 and 5, shown as 09:05; minutes() joins them again.
    m_time->setTime(QTime(settings.minutes / 60, settings.minutes % 60));
    m_time->setAccessibleName(tr("Time of day"));

    m_entersPeriod->setObjectName(QStringLiteral("EntersPeriodBox"));
    m_dayBefore->setObjectName(QStringLiteral("DayBeforeBox"));
    m_onTheDay->setObjectName(QStringLiteral("OnTheDayBox"));
    if (settings.days) {
        m_otherDays = ReadLeadDays(*settings.days);
        // Reports whether a day was in the list and removes every copy of it, so that what is left
        // in m_otherDays belongs to no box. A day is taken once: the first box to ask for it gets
        // it.
        const auto take
            = [this](std::optional<int> day) { return day && m_otherDays.removeAll(*day) > 0; };
        m_entersPeriod->setChecked(take(enteringDay(m_period)));
        m_dayBefore->setChecked(take(1));
        m_onTheDay->setChecked(take(0));
    } else {
        // No stored list means the default, the same state for which days() returns nothing.
        m_entersPeriod->setChecked(true);
        m_dayBefore->setChecked(true);
        m_onTheDay->setChecked(true);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(tr("&Time of day:"), m_time);
    auto *remind = new QLabel(tr("Remind of an event:"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(remind);
    layout->addWidget(m_entersPeriod);
    layout->addWidget(m_dayBefore);
    layout->addWidget(m_onTheDay);
    layout->addWidget(buttons);
    setTabOrder(m_time, m_entersPeriod);
    setTabOrder(m_entersPeriod, m_dayBefore);
    setTabOrder(m_dayBefore, m_onTheDay);
    m_time->setFocus();
}

int NotifyDialog::minutes() const
{
    const QTime time = m_time->time();
    return time.hour() * 60 + time.minute();
}

std::optional<QList<int>> NotifyDialog::days() const
{
    // A left-over day counts against the default: with 14 in m_otherDays a list is returned even
    // when all three boxes are ticked, or the 14 would be lost.
    if (m_entersPeriod->isChecked() && m_dayBefore->isChecked() && m_onTheDay->isChecked()
        && m_otherDays.isEmpty()) {
        return std::nullopt;
    }
    QList<int> days = m_otherDays;
    // With a period of 7, all boxes ticked and 14 left over, the result is 14, 6, 1, 0. A period
    // of 0 has no entering day, so this box then adds nothing.
    if (const std::optional<int> entering = enteringDay(m_period);
        entering && m_entersPeriod->isChecked()) {
        days.append(*entering);
    }
    if (m_dayBefore->isChecked()) {
        days.append(1);
    }
    if (m_onTheDay->isChecked()) {
        days.append(0);
    }
    return days;
}

void NotifyDialog::save() const
{
    SaveNotifySettings(minutes(), days(), m_settingsFilePath);
}

void EditNotifications(QWidget *parent, const QString &settingsFilePath, int period)
{
    NotifyDialog dialog(settingsFilePath, period, parent);
    if (dialog.exec() == QDialog::Accepted) {
        dialog.save();
    }
}

} // namespace tavio::windows
