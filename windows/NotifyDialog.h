#pragma once

#include <QDialog>
#include <QList>

#include <optional>

class QCheckBox;
class QTimeEdit;

namespace tavio::windows {

// When the background reminder tells: the time of day and on which of the default lead days.
// Starts from the settings file's [Notify] section; saves only that section, and only on OK.
class NotifyDialog final : public QDialog
{
    Q_OBJECT
public:
    // `period`: the warning period in use, which says how far ahead "enters the warning
    // period" lies.
    NotifyDialog(QString settingsFilePath, int period, QWidget *parent = nullptr);

    // Minutes after midnight, [0, 1439].
    int minutes() const;
    // The Days= list the boxes stand for: nothing while they stand for the default (all three
    // ticked, no other day set), which then follows the period as it changes. Days a list held
    // that no box stands for are kept.
    std::optional<QList<int>> days() const;

    // Writes minutes() and days() to the settings file. Throws EIniFileException.
    void save() const;

private:
    QString m_settingsFilePath;
    int m_period;
    QList<int> m_otherDays;
    QTimeEdit *m_time;
    QCheckBox *m_entersPeriod;
    QCheckBox *m_dayBefore;
    QCheckBox *m_onTheDay;
};

// Shows the dialog and saves on OK. Throws EIniFileException when the settings cannot be saved.
void EditNotifications(QWidget *parent, const QString &settingsFilePath, int period);

} // namespace tavio::windows
