#include "widgets/ListModels.h"

#include "core/errors.h"
#include "core/eventstore.h"
#include "core/listing.h"

namespace tavio::widgets {

namespace {

// A tooltip counts its days from the day it is shown on. A date that cannot be placed gives
// none: the error boundary is not reachable from inside a view's paint.
template<typename Summary>
QVariant toolTip(Summary summary)
{
    try {
        return summary(Today());
    } catch (const Exception &) {
        return {};
    }
}

} // namespace

EventListModel::EventListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void EventListModel::reset(const EventList &events)
{
    beginResetModel();
    m_events = events;
    endResetModel();
}

int EventListModel::insert(const QString &description, const TavioItem &item)
{
    // The list only tells the sorted place once it has inserted, while Qt must hear of a row
    // before it appears. A trial insert learns the place; taking it out again leaves the list as
    // it was, so the real insert lands on the same row.
    const int row = m_events.Insert(description, item);
    m_events.Delete(row);
    beginInsertRows({}, row, row);
    m_events.Insert(description, item);
    endInsertRows();
    return row;
}

void EventListModel::remove(int row)
{
    // Refused before the views hear of a row that is not there.
    if (row < 0 || row >= m_events.Count()) {
        throw EListError();
    }
    beginRemoveRows({}, row, row);
    m_events.Delete(row);
    endRemoveRows();
}

int EventListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_events.Count();
}

QVariant EventListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    if (role == Qt::ToolTipRole) {
        const DayNumber stored = m_events.Item(index.row()).GetDate();
        return toolTip([stored](DayNumber today) {
            return OccurrenceSummary(NextOccurrence(stored, today), stored, today);
        });
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    return m_events.Description(index.row());
}

ReminderListModel::ReminderListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void ReminderListModel::clear()
{
    beginResetModel();
    m_reminders.Clear();
    endResetModel();
}

QString ReminderListModel::rebuild(const EventStore &store, int period)
{
    beginResetModel();
    try {
        QString caption = store.rebuildReminders(m_reminders, period);
        endResetModel();
        return caption;
    } catch (...) {
        endResetModel();
        throw;
    }
}

QString ReminderListModel::show(ReminderList scanned, int period)
{
    beginResetModel();
    m_reminders = std::move(scanned);
    endResetModel();
    return ReminderCaption(period);
}

int ReminderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_reminders.Count();
}

QVariant ReminderListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    if (role == Qt::ToolTipRole) {
        const DayNumber occurrence = m_reminders.Item(index.row()).GetDate();
        const DayNumber stored = m_reminders.EventDate(index.row());
        return toolTip([occurrence, stored](DayNumber today) {
            return OccurrenceSummary(occurrence, stored, today);
        });
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    return m_reminders.Text(index.row());
}

} // namespace tavio::widgets
