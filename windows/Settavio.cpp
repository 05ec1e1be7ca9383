/*
 * Edits a list of dated events and a warning period in a modal dialog, on top of a document that
 * can change meanwhile. Add and Delete alter the shown list at once and record the same edit in
 * m_changes, from which the list is rebuilt when the document's events change. OK hands the list
 * to the document first and the period second. Selection changes made by the code itself run under
 * m_selectingFromProgram, so that they do not overwrite the date box. Contacts can be imported
 * either into the pending edits or straight into the document.
 */
#include "windows/Settavio.h"

#include "core/contactimport.h"
#include "core/dates.h"
#include "core/eventkey.h"
#include "core/events.h"
#include "core/settings.h"
#include "core/vcard.h"
#include "widgets/Design.h"
#include "widgets/ListModels.h"
#include "widgets/ListViews.h"
#include "widgets/MessageBoxes.h"
#include "widgets/SpinEdit.h"
#include "widgets/Windows1252Validator.h"
#include "windows/Calend1.h"
#include "windows/ImportPreview.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tavio::windows {

using namespace tavio::widgets;

namespace {

// Characters that can be typed; setInputText and the textEdited handler raise the limit for a
// longer text already in the box.
constexpr int InputLimit = 32;

// Returns the widget with its own type, so that it can wrap a new widget in a member initialiser.
template<typename Widget>
Widget *Named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    widget->setFont(DesignFont(13));
    return widget;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = Named(new QLabel(text, parent), name);
    // Without this, QLabel would show a text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Members are made in the order the header declares them, whatever the order here. m_periodGroup
// must therefore stay declared above m_daySpin and m_daysLabel, which take it as their parent.
TSetUpFrm::TSetUpFrm(EventDocument &document, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_document(document)
    , m_events(new EventListModel(this))
    , m_descriptionLabel(MakeLabel(this, "Label2", tr("Event Description")))
    , m_inputLine(Named(new QLineEdit(this), "InputLine"))
    , m_tavioList(Named(new FixedRowListView(Scaled(16), this), "TavioList"))
    , m_periodGroup(Named(new QGroupBox(tr("Warning Period"), this), "SpinBox1"))
    , m_daySpin(Named(new SpinEdit(0, 365, m_periodGroup), "DaySpin"))
    , m_daysLabel(MakeLabel(m_periodGroup, "Label1", tr("Days")))
    , m_dueByLabel(MakeLabel(this, "DueByLabel", tr("Event  Date")))
    , m_dateDueEditBox(Named(new QLineEdit(this), "DateDueEditBox"))
    , m_calendarBtn(DesignButton(this, "CalendarBtn", tr("...")))
    , m_addBtn(DesignButton(this, "AddBtn", tr("&Add Item")))
    , m_delBtn(DesignButton(this, "DelBtn", tr("&Delete Item")))
    , m_replaceBtn(DesignButton(this, "ReplaceBtn", tr("&Replace Item")))
    , m_okBtn(DesignButton(this, "OKBtn", tr("&OK")))
    , m_cancelBtn(DesignButton(this, "CancelBtn", tr("&Cancel")))
{
    setObjectName(QStringLiteral("SetUpFrm"));
    setWindowTitle(tr("Anniversary Setup"));
    setModal(true);
    setFont(DesignFont(14, FontFace::Sans, true));
    FixClientSize(this, 408, 394);
    // The "..." button keeps the dialog's bold font.
    m_calendarBtn->setFont(font());

    m_inputLine->setMaxLength(InputLimit);
    m_inputLine->setValidator(new Windows1252Validator(m_inputLine));
    m_inputLine->setToolTip(tr("Enter Event text here( max 32 characters )"));
    m_tavioList->setModel(m_events);
    m_tavioList->setItemDelegate(new FixedHeightDelegate(Scaled(16), m_tavioList));
    // Set before DaySpinChange is connected, so the starting value does not count as a change of
    // the period.
    m_daySpin->setValue(PeriodField(document));
    m_daySpin->setToolTip(tr("0 to 365 days"));
    m_calendarBtn->setToolTip(tr("Click to select a date"));
    // What a screen reader says for the controls whose text says little by itself; the
    // tooltips are their descriptions.
    m_calendarBtn->setAccessibleName(tr("Choose date"));
    m_tavioList->setAccessibleName(tr("Events"));
    m_descriptionLabel->setBuddy(m_inputLine);
    m_dueByLabel->setBuddy(m_dateDueEditBox);

    PlaceAt(m_descriptionLabel, 24, 4, 106, 15);
    PlaceAt(m_inputLine, 24, 26, 241, 24);
    PlaceAt(m_tavioList, 24, 72, 241, 297);
    PlaceAt(m_periodGroup, 283, 19, 110, 57);
    PlaceAt(m_daySpin, 15, 21, 48, 26);
    PlaceAt(m_daysLabel, 68, 24, 32, 16);
    PlaceAt(m_dueByLabel, 283, 84, 69, 16);
    PlaceAt(m_dateDueEditBox, 283, 105, 89, 24);
    PlaceAt(m_calendarBtn, 365, 104, 19, 25);
    PlaceAt(m_addBtn, 283, 138, 109, 35);
    PlaceAt(m_delBtn, 283, 186, 109, 35);
    PlaceAt(m_replaceBtn, 283, 234, 109, 35);
    PlaceAt(m_okBtn, 283, 290, 109, 35);
    PlaceAt(m_cancelBtn, 283, 335, 109, 35);
    for (QLabel *label : { m_descriptionLabel, m_daysLabel, m_dueByLabel }) {
        WidenToText(label);
    }
    // The button overlaps the date box's right end, as designed: it sits on top.
    m_calendarBtn->raise();

    QWidget *tabOrder[] = { m_tavioList, m_inputLine, m_daySpin, m_dateDueEditBox, m_calendarBtn,
        m_addBtn, m_delBtn, m_replaceBtn, m_okBtn, m_cancelBtn };
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    // TavioListClick answers the user's changes of the selection only, not the program's.
    connect(m_tavioList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection &selected) {
            // An emptied selection is passed over: TavioListClick needs a selected row, and the
            // date box keeps its text.
            if (!m_selectingFromProgram && !selected.isEmpty()) {
                Guarded(this, [this] { TavioListClick(); });
            }
        });
    ConnectHandler(
        m_tavioList, &QAbstractItemView::doubleClicked, this, &TSetUpFrm::TavioListDblClick);
    // textEdited comes from the user's edits, not from setText. Shortening a text of 40 characters
    // to 38 lowers the limit to 38; from 32 downwards it stays at 32.
    connect(m_inputLine, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_inputLine->setMaxLength(std::max<int>(InputLimit, int(text.size())));
    });
    ConnectHandler(m_addBtn, &QPushButton::clicked, this, &TSetUpFrm::AddBtnClick);
    ConnectHandler(m_delBtn, &QPushButton::clicked, this, &TSetUpFrm::DelBtnClick);
    ConnectHandler(m_replaceBtn, &QPushButton::clicked, this, &TSetUpFrm::ReplaceBtnClick);
    ConnectHandler(m_calendarBtn, &QPushButton::clicked, this, &TSetUpFrm::CalendarBtnClick);
    ConnectHandler(m_daySpin, &SpinEdit::textChanged, this, &TSetUpFrm::DaySpinChange);
    ConnectHandler(m_okBtn, &QPushButton::clicked, this, &TSetUpFrm::OKBtnClick);
    ConnectHandler(m_cancelBtn, &QPushButton::clicked, this, &TSetUpFrm::CancelBtnClick);
    m_tavioList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tavioList, &QWidget::customContextMenuRequested, this, &TSetUpFrm::showListMenu);
    connect(&m_document, &EventDocument::eventsChanged, this,
        [this] { Guarded(this, [this] { savedEventsChanged(); }); });
    connect(&m_document, &EventDocument::periodChanged, this, &TSetUpFrm::setPeriod);

    // What the document loaded before the dialog was made.
    setEvents(m_document.events());

    CentreOnScreen(this);
    Guarded(this, [this] { FormCreate(); });
}

TSetUpFrm::~TSetUpFrm() = default;

TCalForm &TSetUpFrm::calendarForm()
{
    if (!m_calForm) {
        m_calForm = new TCalForm(this);
    }
    return *m_calForm;
}

int PeriodField(const EventDocument &document)
{
    return document.isLoaded() ? LimitPeriod(document.period()) : 1;
}

const EventList &TSetUpFrm::events() const
{
    return m_events->events();
}

void TSetUpFrm::setEvents(const EventList &events)
{
    // The former value comes back when the scope is left, also by an exception.
    const QScopedValueRollback programmatic(m_selectingFromProgram, true);
    m_events->reset(events);
}

void TSetUpFrm::savedEventsChanged()
{
    // The entry the user has selected stays selected where the new list still holds it, so
    // that another program's save does not take it from under a Delete or Replace.
    const int row = selectedRow();
    // A copy of the entry, taken before setEvents replaces the list that the row number refers to.
    const std::optional<EventEntry> selected = row < 0
        ? std::nullopt
        : std::optional<EventEntry>(EventEntry { events().Description(row), events().Item(row) });
    // The pending edits are laid over the new saved events, so neither side's changes disappear
    // from the list.
    setEvents(m_changes.isEmpty() ? m_document.events() : m_changes.appliedTo(m_document.events()));
    if (!selected) {
        return;
    }
    const EventKey selectedKey(*selected);
    // The entry may have moved to another row, so it is looked up by its key; the first match is
    // taken. Without a match nothing is selected, as the reset has dropped the old selection.
    for (int i = 0; i < events().Count(); ++i) {
        if (EventKey(events().Entry(i)) == selectedKey) {
            // Selecting the entry again must not run TavioListClick, which would replace a date
            // the user may have typed since.
            const QScopedValueRollback programmatic(m_selectingFromProgram, true);
            const QModelIndex index = m_events->index(i, 0);
            m_tavioList->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    }
}

int TSetUpFrm::period() const
{
    return m_daySpin->value();
}

void TSetUpFrm::setPeriod(int days)
{
    m_daySpin->setValue(days);
}

int TSetUpFrm::selectedRow() const
{
    const QModelIndexList selected = m_tavioList->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void TSetUpFrm::setInputText(const QString &text)
{
    // The limit is on typing only: a description from the data file may be longer, and a Replace
    // must not save it cut short unseen. Typing can shorten such a text but not lengthen it.
    m_inputLine->setMaxLength(std::max<int>(InputLimit, int(text.size())));
    // Comes after the limit is raised, since QLineEdit cuts a text to the limit in force.
    m_inputLine->setText(text);
}

void TSetUpFrm::selectNone()
{
    const QScopedValueRollback programmatic(m_selectingFromProgram, true);
    // Drops the current index as well as the selection.
    m_tavioList->selectionModel()->clear();
}

void TSetUpFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow then would wipe what the user has typed.
    if (!event->spontaneous()) {
        Guarded(this, [this] { FormShow(); });
    }
}

void TSetUpFrm::keyPressEvent(QKeyEvent *event)
{
    // Escape is no way out of this dialog; only Cancel and the window's close button are.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSetUpFrm::FormCreate()
{
    // The date pattern was normalised once at start-up, before any window was made.
    m_listChanged = false;
}

void TSetUpFrm::FormShow()
{
    // Filling the period field earlier may have set this flag; from here on it covers changes made
    // while the dialog is shown.
    m_periodChanged = false;
    m_inputLine->setFocus();
    setInputText(QString());
    selectNone();
    m_dateDueEditBox->setText(DateToText(Today()));
}

void TSetUpFrm::TavioListClick()
{
    // Needs a selected row, since selectedRow() is -1 otherwise; the selectionChanged handler sees
    // to that.
    m_dateDueEditBox->setText(DateToText(events().Item(selectedRow()).GetDate()));
}

void TSetUpFrm::TavioListDblClick()
{
    // A single click fills in only the date; the double click adds the description, so that both
    // can be edited for a Replace.
    setInputText(events().Description(selectedRow()));
}

void TSetUpFrm::AddBtnClick()
{
    if (!IsValidDate(m_dateDueEditBox->text())) {
        ShowWarning(this, tr("Invalid Date. Please Re-input Date String"));
        return;
    }
    // The trimmed text is both tested and stored, so input that trimming leaves empty is not
    // added.
    const QString description = TrimDescription(m_inputLine->text());
    if (description.isEmpty()) {
        ShowInformation(this, tr("There is no item to add!"));
    } else {
        const TavioItem item(TextToDate(m_dateDueEditBox->text()));
        {
            // Keeps a selection change during the insert from writing another event's date into
            // the date box.
            const QScopedValueRollback programmatic(m_selectingFromProgram, true);
            m_events->insert(description, item);
        }
        // The list alone is not enough: savedEventsChanged() rebuilds it from the saved events and
        // m_changes, and an event missing from both would vanish.
        m_changes.add(description, item);
        setInputText(QString());
        m_listChanged = true;
    }
    m_inputLine->setFocus();
}

void TSetUpFrm::DelBtnClick()
{
    const int row = selectedRow();
    if (row < 0) {
        ShowInformation(this, tr("You must select an item to delete!"));
        return;
    }
    {
        // The view moves the selection off the row that goes; the user did not pick that one.
        const QScopedValueRollback programmatic(m_selectingFromProgram, true);
        // Both are copied before the row goes, because the pending removal is recorded by content
        // and not by row.
        const QString description = events().Description(row);
        const TavioItem item = events().Item(row);
        m_events->remove(row);
        m_changes.remove(description, item);
    }
    // With nothing selected, a second click on Delete asks for a selection instead of removing the
    // neighbouring event.
    selectNone();
    m_listChanged = true;
}

// A replacement is a Delete followed by an Add. What either could refuse is checked before
// anything changes, because an Add refused after the Delete would leave the old event gone and no
// new one in its place.
void TSetUpFrm::ReplaceBtnClick()
{
    if (!IsValidDate(m_dateDueEditBox->text())) {
        ShowWarning(this, tr("Invalid Date. Please Re-input Date String"));
        return;
    }
    if (TrimDescription(m_inputLine->text()).isEmpty()) {
        ShowInformation(this, tr("You must enter a new item."));
        return;
    }
    if (selectedRow() < 0) {
        ShowInformation(this, tr("You must select the item you wish to replace."));
        return;
    }
    // Relies on DelBtnClick leaving both input fields alone. It holds m_selectingFromProgram while
    // the row goes; otherwise the selection moving to a neighbour would put that event's date into
    // the date box, and AddBtnClick would store it.
    DelBtnClick();
    AddBtnClick();
}

void TSetUpFrm::CalendarBtnClick()
{
    if (const std::optional<QString> picked = calendarForm().pick(m_dateDueEditBox->text())) {
        m_dateDueEditBox->setText(*picked);
    }
}

void TSetUpFrm::DaySpinChange()
{
    // Writing the limited value changes the text again, which runs this handler once more.
    if (m_daySpin->value() > 365) {
        m_daySpin->setValue(365);
    }
    if (m_daySpin->value() < 0) {
        m_daySpin->setValue(0);
    }
    // Also reached when setPeriod changes the text, so the flag does not tell the user's changes
    // from the program's.
    m_periodChanged = true;
}

void TSetUpFrm::OKBtnClick()
{
    // Remembered here because saveList() clears m_listChanged, while listSaved is emitted only
    // after the dialog is accepted. A save that throws leaves this handler before accept(), so the
    // dialog stays open.
    const bool savesList = m_listChanged;
    if (savesList) {
        saveList();
    }
    if (m_periodChanged) {
        const int wanted = period();
        // Announced: this field follows the period stored, the reminders follow it.
        const int stored = m_document.savePeriod(wanted);
        // If 30 was wanted and 14 comes back, the document kept 14, and the message names that
        // value.
        const bool keptFromElsewhere = stored != wanted;
        // Cleared after savePeriod, because the field following the stored value can run
        // DaySpinChange and set the flag again.
        m_periodChanged = false;
        if (keptFromElsewhere) {
            ShowInformation(this,
                tr("Another program changed the warning period since it was read. "
                   "Its value, %1 days, was kept.")
                    .arg(stored));
        }
    }
    accept();
    if (savesList) {
        emit listSaved();
    }
}

void TSetUpFrm::saveList()
{
    // Cleared first: the save announces the saved events, which then hold them.
    EventChanges pending = std::exchange(m_changes, EventChanges());
    SaveOutcome outcome;
    try {
        outcome = m_document.saveEvents(events());
    } catch (...) {
        // The edits become pending again and m_listChanged is still true, so another OK tries the
        // same save. Rethrowing keeps OKBtnClick from closing the dialog.
        m_changes = std::move(pending);
        throw;
    }
    m_listChanged = false;
    // Stands outside the try block: the events are saved by now, and a failure while telling about
    // it must not make them pending again.
    TellAboutSave(this, outcome);
}

void TSetUpFrm::showListMenu(const QPoint &position)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TavioListMenu"));
    QAction *import = menu.addAction(tr("Import from contacts…"));
    import->setObjectName(QStringLiteral("ImportContactsItem"));
    connect(import, &QAction::triggered, this,
        [this] { Guarded(this, [this] { ImportContactsItemClick(); }); });
    // A scroll area reports this position in its viewport's coordinates, hence the viewport and
    // not the list itself. exec() returns when the menu closes, so the menu can live on the stack.
    menu.exec(m_tavioList->viewport()->mapToGlobal(position));
}

void TSetUpFrm::ImportContactsItemClick()
{
    importFromContacts(this, ImportSave::WithTheDialog);
}

void TSetUpFrm::importFromContacts(QWidget *parent, ImportSave save)
{
    const QString fileName = AskForContactsFile(parent);
    if (!fileName.isEmpty()) {
        importContactsFile(parent, fileName, save);
    }
}

void TSetUpFrm::importContactsFile(QWidget *parent, const QString &fileName, ImportSave save)
{
    // This way works on the document's saved events and does not save the dialog's pending edits.
    // The other way gives the preview events(), pending edits included.
    if (save == ImportSave::AtOnce) {
        ImportContactsAtOnce(parent, m_document, fileName);
        return;
    }
    const std::optional<ContactsImport> import = ChooseImport(parent, fileName, events());
    if (!import) {
        return;
    }
    // The import is applied to a copy, so the shown list stays untouched when nothing is added.
    EventList list = events();
    if (ApplyImport(list, import->rows) == 0) {
        return;
    }
    // Each ticked row is also recorded as a pending addition, as AddBtnClick does; otherwise the
    // next change of the saved events would drop the imported ones from the list.
    for (const ImportRow &row : import->rows) {
        if (row.chosen) {
            m_changes.add(row.storedDescription, TavioItem(row.date));
        }
    }
    setEvents(list);
    // OK saves the list only when this is set.
    m_listChanged = true;
}

QString AskForContactsFile(QWidget *parent)
{
    // TSetUpFrm::tr keeps the texts of this free function in the dialog's translation context.
    return QFileDialog::getOpenFileName(parent, TSetUpFrm::tr("Import from contacts"),
        QDir::homePath(), TSetUpFrm::tr("Contacts (*.vcf *.VCF);;All files (*)"));
}

// True means the preview was not cancelled, not that something was added: with report.added at 0
// it still returns true and tells nothing.
bool ImportContactsAtOnce(QWidget *parent, EventDocument &document, const QString &fileName)
{
    const std::optional<ContactsImport> import = ChooseImport(parent, fileName, document.events());
    if (!import) {
        return false;
    }
    const ImportReport report = SaveContactsImport(document, *import);
    if (report.added > 0) {
        TellAboutSave(parent, report.outcome);
    }
    return true;
}

// The three conditions are independent, so one save can show several messages in turn, or none. An
// empty path or error text means that there is nothing to tell on that point.
void TellAboutSave(QWidget *parent, const SaveOutcome &outcome)
{
    if (!outcome.backupPath.isEmpty()) {
        ShowInformation(parent,
            TSetUpFrm::tr("The data file was not read completely when the program started. "
                          "Before saving, it was kept as %1.")
                .arg(QDir::toNativeSeparators(QFileInfo(outcome.backupPath).absoluteFilePath())));
    }
    if (outcome.mergedChangesFromElsewhere) {
        ShowInformation(parent,
            TSetUpFrm::tr("Another program changed the data file since it was read. "
                          "Its changes were kept together with yours."));
    }
    if (!outcome.calendarError.isEmpty()) {
        ReportError(parent,
            TSetUpFrm::tr("The calendar file %1 could not be brought up to date: %2")
                .arg(QDir::toNativeSeparators(outcome.calendarFile), outcome.calendarError));
    }
}

void TSetUpFrm::CancelBtnClick()
{
    // Saves nothing and leaves m_changes and m_listChanged as they are.
    reject();
}

} // namespace tavio::windows
