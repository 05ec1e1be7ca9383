/*
 * Shows what a contacts file holds and lets the user tick the events to add. ChooseImport plans
 * the import and opens ImportPreview on a copy of the planned rows. ImportRowsModel holds that
 * copy, and a tick in the table goes through setData, whose dataChanged signal makes the dialog
 * count its summary again. After OK the rows go back into the plan, which is returned to the
 * caller; the event list is only read.
 */
#include "windows/ImportPreview.h"

#include "core/dates.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tavio::windows {

ImportRowsModel::ImportRowsModel(std::vector<ImportRow> rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(std::move(rows))
{ }

int ImportRowsModel::chosenCount() const
{
    return static_cast<int>(std::count_if(
        m_rows.begin(), m_rows.end(), [](const ImportRow &row) { return row.chosen; }));
}

// The table is flat: a valid parent is a cell, and cells have no children, so the count is 0
// there. columnCount follows the same rule.
int ImportRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ImportRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// The roles are tested in turn: the tick, which only the date column has, then the duplicate's
// tooltip, which each column shows, then the text. A tooltip asked for a row that is no duplicate
// falls through to the empty answer.
QVariant ImportRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const ImportRow &row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::CheckStateRole && index.column() == DateColumn) {
        return row.chosen ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::ToolTipRole && row.duplicate) {
        return tr("The list has this event already.");
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case DateColumn:
        // Without a known year only the day and month are shown. QDate still needs a year, and
        // 2000 is a leap year, so 29 February stays a valid date; in a year such as 2001 it would
        // be invalid and its text empty.
        if (IsYearUnknown(row.date)) {
            const DecodedDate date = DecodeDayNumber(row.date);
            return QLocale().toString(QDate(2000, date.month, date.day), tr("d MMMM")) + u' '
                + tr("(no year)");
        }
        return DateToText(row.date);
    case DescriptionColumn:
        return row.duplicate ? tr("%1 (in the list)").arg(row.storedDescription)
                             : row.storedDescription;
    case OriginalColumn:
        // Filled only where the stored description differs from the card's wording, so the column
        // points out the changed ones.
        return row.originalDescription == row.storedDescription ? QString()
                                                                : row.originalDescription;
    case LineColumn:
        return QString::number(row.line);
    default:
        return {};
    }
}

// The tick is the only thing that can be edited; other roles, other columns and invalid indexes
// are turned down with the model unchanged.
bool ImportRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != DateColumn
        || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return false;
    }
    // Only Checked chooses the row; another state, or a value that does not convert, clears it.
    m_rows[static_cast<std::size_t>(index.row())].chosen
        = value.value<Qt::CheckState>() == Qt::Checked;
    // The view repaints the box on this signal, and the dialog's summary is counted again through
    // it.
    emit dataChanged(index, index, { Qt::CheckStateRole });
    return true;
}

Qt::ItemFlags ImportRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Has to name the same column as data() and setData(), or the box would show without reacting
    // to clicks.
    if (index.column() == DateColumn) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant ImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case DateColumn:
        return tr("Date");
    case DescriptionColumn:
        return tr("Event");
    case OriginalColumn:
        return tr("As the card writes it");
    case LineColumn:
        return tr("Line");
    default:
        return {};
    }
}

// The counts needed later are copied out of `read`, which is used only during construction. The
// rows are moved into the model, which from then on holds the ticks.
ImportPreview::ImportPreview(
    const QString &fileName, const VCardRead &read, std::vector<ImportRow> rows, QWidget *parent)
    : QDialog(parent)
    , m_model(new ImportRowsModel(std::move(rows), this))
    , m_summary(new QLabel(this))
    , m_table(new QTableView(this))
    , m_skipped(new QPlainTextEdit(this))
    , m_found(static_cast<qint64>(read.events.size()))
    , m_cards(read.cardCount)
{
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(tr("Import from contacts: %1").arg(QFileInfo(fileName).fileName()));

    m_summary->setObjectName(QStringLiteral("Summary"));
    m_summary->setWordWrap(true);
    m_table->setObjectName(QStringLiteral("FoundEvents"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setAccessibleName(tr("Events found"));

    auto *skippedLabel = new QLabel(this);
    m_skipped->setObjectName(QStringLiteral("Skipped"));
    m_skipped->setReadOnly(true);
    m_skipped->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList skipped;
    for (const SkippedItem &item : read.skipped) {
        skipped.append(tr("Line %1: %2").arg(item.line).arg(item.reason));
    }
    // The list of skipped items may be shorter than their count. With 130 skipped and 100 listed,
    // the last line reads "… and 30 more." while the label gives the full 130.
    if (read.skippedCount > static_cast<qint64>(read.skipped.size())) {
        skipped.append(
            tr("… and %1 more.").arg(read.skippedCount - static_cast<qint64>(read.skipped.size())));
    }
    m_skipped->setPlainText(skipped.join(u'\n'));
    skippedLabel->setText(read.skippedCount == 0 ? tr("Nothing was skipped.")
                                                 : tr("Skipped (%1):").arg(read.skippedCount));
    skippedLabel->setBuddy(m_skipped);
    // With nothing skipped only the empty box is hidden; the label stays and says so.
    m_skipped->setVisible(read.skippedCount > 0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Import"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ImportBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ImportPreview::updateSummary);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 3);
    layout->addWidget(skippedLabel);
    layout->addWidget(m_skipped, 1);
    layout->addWidget(buttons);
    resize(640, 420);
    // No tick has changed yet, so no signal has filled the summary; this call writes the first
    // one.
    updateSummary();
}

void ImportPreview::updateSummary()
{
    // Duplicates are counted whether ticked or not, so this number stays the same while the ticked
    // count follows the user.
    const auto duplicates = static_cast<int>(std::count_if(m_model->rows().begin(),
        m_model->rows().end(), [](const ImportRow &row) { return row.duplicate; }));
    const int chosen = m_model->chosenCount();
    // Singular and plural spelt out: there is no English translation to give %n its forms.
    const QString found = m_found == 1 ? tr("1 event found") : tr("%1 events found").arg(m_found);
    const QString cards = m_cards == 1 ? tr("on 1 card") : tr("on %1 cards").arg(m_cards);
    // The first arg() fills %1 and %2 together, the next two the numbers: "12 events found on 3
    // cards, 2 already in the list; 10 ticked to be added."
    m_summary->setText(tr("%1 %2, %3 already in the list; %4 ticked to be added.")
                           .arg(found, cards)
                           .arg(duplicates)
                           .arg(chosen));
}

std::optional<ContactsImport> ChooseImport(
    QWidget *parent, const QString &fileName, const EventList &list)
{
    ContactsImport import = PlanContactsImport(fileName, list);
    // The rows are passed by value, so ticking alters the preview's copy and not the plan; they
    // are read back only after OK.
    ImportPreview preview(fileName, import.read, import.rows, parent);
    if (preview.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    import.rows = preview.rows();
    return import;
}

} // namespace tavio::windows
