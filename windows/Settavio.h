#pragma once

#include "core/eventdocument.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavio::widgets {
class EventListModel;
class FixedRowListView;
class SpinEdit;
} // namespace tavio::widgets

namespace tavio::windows {

class TCalForm;

// The setup dialog: edits the events, and the warning period, which lives in its field for the
// whole run. The edits are pending changes over the document's saved events, kept on top of
// them when they change (a menu import, another program's save); the list shows both.
// Confirming saves them to the document, which announces the change.
class TSetUpFrm final : public QDialog
{
    Q_OBJECT
public:
    // Saves to `document`, which must outlive the dialog.
    explicit TSetUpFrm(EventDocument &document, QWidget *parent = nullptr);
    ~TSetUpFrm() override;

    // The calendar the "..." button opens, made the first time it is asked for, a child of
    // this dialog.
    TCalForm &calendarForm();

    // The events the list shows: the saved ones with the pending changes.
    const EventList &events() const;
    // Shows `events` in the list, as loading them would.
    void setEvents(const EventList &events);
    // The warning period: the value in DaySpin; setPeriod limits it to 0..365.
    int period() const;
    void setPeriod(int days);

    bool listChanged() const { return m_listChanged; }
    bool periodChanged() const { return m_periodChanged; }

    // Handlers. They may throw; the connections run them through the error boundary.
    void FormCreate();
    void FormShow();
    void TavioListClick();
    void TavioListDblClick();
    void AddBtnClick();
    void DelBtnClick();
    void ReplaceBtnClick();
    void CalendarBtnClick();
    void DaySpinChange();
    void OKBtnClick();
    void CancelBtnClick();

    // The list's context menu: asks for a contacts file and imports from it, see below.
    void ImportContactsItemClick();

    // How imported events reach the data file: with the dialog's other edits at its OK, or at
    // once, as OK saves (for an import asked for from outside the dialog).
    enum class ImportSave { WithTheDialog, AtOnce };
    // Asks `parent`'s user for a contacts file (*.vcf) and imports from it. Nothing is added
    // when the user cancels either dialog.
    void importFromContacts(QWidget *parent, ImportSave save);
    // Shows what `fileName` holds in a preview and adds the events the user leaves ticked.
    // Throws what reading the file throws (EInOutError, EVCardError), and what saving throws.
    void importContactsFile(QWidget *parent, const QString &fileName, ImportSave save);

signals:
    // OK saved the events.
    void listSaved();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // -1 when no entry is selected.
    int selectedRow() const;
    void selectNone();
    void setInputText(const QString &text);
    // The list to the document, as OK saves it: merged with changes made elsewhere, and told
    // about. Throws what the save throws; the changes stay pending then.
    void saveList();
    // The saved events changed: the pending changes on top of them.
    void savedEventsChanged();
    void showListMenu(const QPoint &position);

    EventDocument &m_document;
    EventChanges m_changes;
    TCalForm *m_calForm = nullptr;
    widgets::EventListModel *m_events;

    QLabel *m_descriptionLabel;
    QLineEdit *m_inputLine;
    widgets::FixedRowListView *m_tavioList;
    QGroupBox *m_periodGroup;
    widgets::SpinEdit *m_daySpin;
    QLabel *m_daysLabel;
    QLabel *m_dueByLabel;
    QLineEdit *m_dateDueEditBox;
    QPushButton *m_calendarBtn;
    QPushButton *m_addBtn;
    QPushButton *m_delBtn;
    QPushButton *m_replaceBtn;
    QPushButton *m_okBtn;
    QPushButton *m_cancelBtn;

    bool m_listChanged = false;
    bool m_periodChanged = false;
    bool m_selectingFromProgram = false;
};

// The warning period a setup dialog made now starts with in its field: 1 until `document` is
// loaded, then the period it announced, limited to 0..365, as the field follows it.
int PeriodField(const EventDocument &document);

// Asks `parent`'s user for a contacts file (*.vcf); empty when the user cancels.
QString AskForContactsFile(QWidget *parent);

// Shows what `fileName` holds in a preview and saves the events the user leaves ticked with the
// document's saved events, as the setup dialog's OK saves, telling about the save. Nothing is
// added when the user cancels; false then. Throws what reading the file throws (EInOutError, EVCardError),
// and what saving throws.
bool ImportContactsAtOnce(QWidget *parent, EventDocument &document, const QString &fileName);

// What a save did beyond saving, told in message boxes.
void TellAboutSave(QWidget *parent, const SaveOutcome &outcome);

} // namespace tavio::windows
