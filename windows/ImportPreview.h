#pragma once

#include "core/contactimport.h"
#include "core/vcard.h"
#include "core/workflows.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTableView;

namespace tavio::windows {

// The events found on contact cards, one row each with a check box: the date, the description
// as it will be stored and, where that differs, as the card wrote it. Ticking a row sets its
// `chosen`.
class ImportRowsModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DateColumn, DescriptionColumn, OriginalColumn, LineColumn, ColumnCount };

    explicit ImportRowsModel(std::vector<ImportRow> rows, QObject *parent = nullptr);

    const std::vector<ImportRow> &rows() const { return m_rows; }
    int chosenCount() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ImportRow> m_rows;
};

// Shows what a contacts file holds before anything is added: every event found, ticked unless
// the list has it already, and every card or property skipped, with its line and reason.
class ImportPreview final : public QDialog
{
    Q_OBJECT
public:
    ImportPreview(const QString &fileName, const VCardRead &read, std::vector<ImportRow> rows,
        QWidget *parent = nullptr);

    // The rows as the user left them; those with `chosen` set are to be added.
    const std::vector<ImportRow> &rows() const { return m_model->rows(); }

private:
    void updateSummary();

    ImportRowsModel *m_model;
    QLabel *m_summary;
    QTableView *m_table;
    QPlainTextEdit *m_skipped;
    qint64 m_found;
    qint64 m_cards;
};

// Reads `fileName`, shows what it holds against `list` in a preview and gives the import with
// the rows as the user leaves them ticked; none when the user cancels. Throws what reading the
// file throws (EInOutError, EVCardError).
std::optional<ContactsImport> ChooseImport(
    QWidget *parent, const QString &fileName, const EventList &list);

} // namespace tavio::windows
