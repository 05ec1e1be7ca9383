#pragma once

#include "core/events.h"
#include "core/reminders.h"

#include <QAbstractListModel>

namespace tavio {
class EventStore;
}

namespace tavio::widgets {

// The setup dialog's working copy of the event list, which it edits until OK hands it back to
// the store. An entry's tooltip says when the event next falls, in how many days, and the years.
// Views only ask for the rows they paint, so 100,000 events cost no more to show than ten.
class EventListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit EventListModel(QObject *parent = nullptr);

    const EventList &events() const { return m_events; }

    // Replaces the whole working copy.
    void reset(const EventList &events);
    // Inserts at the sorted place and returns that row.
    int insert(const QString &description, const TavioItem &item);
    // Throws "List index out of bounds" for a row outside the list.
    void remove(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    EventList m_events;
};

// The main window's view of the reminder list, which lives here and nowhere else. An entry's
// tooltip says its date, in how many days, and the years.
class ReminderListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ReminderListModel(QObject *parent = nullptr);

    const ReminderList &reminders() const { return m_reminders; }

    void clear();
    // Appends the store's events due within `period` days and sorts; returns the caption for the
    // main window. Throws what the scan throws; the entries appended before a failure stay,
    // unsorted.
    QString rebuild(const EventStore &store, int period);
    // Shows `scanned`, what rebuild() would append to an empty list for `period`, in place of
    // the entries; returns the caption as rebuild() does.
    QString show(ReminderList scanned, int period);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    ReminderList m_reminders;
};

} // namespace tavio::widgets
