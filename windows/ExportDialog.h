#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace tavio {
class EventDocument;
}

namespace tavio::windows {

// Where to write the calendar file, and whether every later save of the data file should
// rewrite it, so that a calendar subscribed to the file follows the list.
class ExportDialog final : public QDialog
{
    Q_OBJECT
public:
    // Starts from the file the document keeps up to date, if any.
    explicit ExportDialog(const EventDocument &document, QWidget *parent = nullptr);

    QString fileName() const;
    bool keepUpToDate() const;

private:
    void browse();

    QLineEdit *m_fileName;
    QCheckBox *m_keepUpToDate;
};

// Asks where to export, writes every event of the document there and remembers or forgets the
// file as the one to keep up to date; says what it wrote. Nothing happens on Cancel.
// Throws EInOutError when the file cannot be written, EIniFileException when the choice
// cannot be remembered.
void ExportToCalendar(QWidget *parent, EventDocument &document);

} // namespace tavio::windows
