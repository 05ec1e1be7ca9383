#include "windows/Main.h"

#include "core/autostart.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/eventdocument.h"
#include "core/reminders.h"
#include "core/settings.h"
#include "widgets/Accessibility.h"
#include "widgets/Contrast.h"
#include "widgets/Design.h"
#include "widgets/ListModels.h"
#include "widgets/ListViews.h"
#include "widgets/MessageBoxes.h"
#include "windows/ExportDialog.h"
#include "windows/NotifyDialog.h"
#include "windows/Settavio.h"
#include "windows/WindowSync.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>

#include <utility>

namespace tavio::windows {

using namespace tavio::widgets;

namespace {

const QColor Maroon(0x80, 0x00, 0x00);

// How long a new window waits for the desktop to activate it before it loads all the same.
// Desktops that activate new windows do so well within it; a load's error report is then
// opened by the active window and takes the focus, as without the wait it could not.
constexpr int ActivationGrace = 1000; // ms

} // namespace

TReminderFrm::TReminderFrm(EventDocument &document, QWidget *parent, SyncUiSource syncUi)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_document(document)
    , m_syncUi(std::move(syncUi))
    , m_reminders(new ReminderListModel(this))
    , m_reminderList(new FixedRowListView(Scaled(16), this))
    , m_setUpBtn(DesignButton(this, "SetUpBtn", tr("&Setup...")))
    , m_quitBtn(DesignButton(this, "QuitBtn", tr("&Quit")))
    , m_timer1(new QTimer(this))
    , m_reminderMenu(new QMenu(this))
    , m_startAtLoginAction(new QAction(tr("Start at login"), m_reminderMenu))
    , m_importAction(new QAction(tr("Import from contacts…"), m_reminderMenu))
    , m_exportAction(new QAction(tr("Export to calendar…"), m_reminderMenu))
    , m_notificationsAction(new QAction(tr("Notifications…"), m_reminderMenu))
    , m_syncSetupAction(new QAction(tr("Sync with a calendar server…"), m_reminderMenu))
    , m_syncNowAction(new QAction(tr("Sync now"), m_reminderMenu))
    , m_sync(new WindowSync(document, m_syncUi, this))
    , m_dayTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("ReminderFrm"));
    AnnounceAsWindow(*this);
    setWindowTitle(tr("Anniversaries"));
    setFont(DesignFont(17));
    FixClientSize(this, 330, 156);

    m_reminderList->setObjectName(QStringLiteral("ReminderList"));
    m_reminderList->setFont(DesignFont(13));
    // Maroon is designed for a light list; on a dark one it turns to a red that can be read.
    KeepReadable(m_reminderList, QPalette::Text, Maroon, QPalette::Base,
        { QPalette::Active, QPalette::Inactive });
    m_reminderList->setItemDelegate(new ReminderDelegate(Scaled(16), Scaled(2), m_reminderList));
    m_reminderList->setModel(m_reminders);
    m_reminderList->setAccessibleName(tr("Reminders"));
    PlaceAt(m_reminderList, 11, 10, 310, 98);
    PlaceAt(m_setUpBtn, 128, 117, 89, 33);
    PlaceAt(m_quitBtn, 226, 117, 89, 33);
    setTabOrder(m_reminderList, m_setUpBtn);
    setTabOrder(m_setUpBtn, m_quitBtn);
    m_reminderList->setFocus();

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(1000);

    // The list's own menu, its items in menu order.
    m_reminderMenu->setObjectName(QStringLiteral("ReminderMenu"));
    m_startAtLoginAction->setObjectName(QStringLiteral("StartAtLoginAction"));
    m_startAtLoginAction->setCheckable(true);
    m_reminderMenu->addAction(m_startAtLoginAction);
    // Beside "Start at login": both say when the program reminds.
    m_notificationsAction->setObjectName(QStringLiteral("NotificationsAction"));
    m_reminderMenu->addAction(m_notificationsAction);
    m_reminderMenu->addSeparator();
    m_importAction->setObjectName(QStringLiteral("ImportContactsAction"));
    m_reminderMenu->addAction(m_importAction);
    m_exportAction->setObjectName(QStringLiteral("ExportCalendarAction"));
    m_reminderMenu->addAction(m_exportAction);
    m_reminderMenu->addSeparator();
    m_syncSetupAction->setObjectName(QStringLiteral("SyncSetupAction"));
    m_reminderMenu->addAction(m_syncSetupAction);
    m_syncNowAction->setObjectName(QStringLiteral("SyncNowAction"));
    m_reminderMenu->addAction(m_syncNowAction);
    // A failed sync's item holds the start of its message, the tooltip all of it.
    m_reminderMenu->setToolTipsVisible(true);
    m_reminderList->setContextMenuPolicy(Qt::CustomContextMenu);

    // A date that changes under a suspend or a clock set is found on the next tick, where a
    // timer aimed at midnight would fire late or never.
    m_dayTimer->setObjectName(QStringLiteral("DayTimer"));
    m_dayTimer->setInterval(1000);

    // Every change of the selection the user makes, by mouse or keys, shows its distance; so
    // does a click on the entry already selected, which changes nothing. A click that selects
    // runs the handler once, for the change.
    connect(m_reminderList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection &selected) {
            if (!selected.isEmpty()) {
                Guarded(this, [this] { ReminderListClick(); });
            }
        });
    connect(m_reminderList, &FixedRowListView::clickedWithoutChange, this,
        [this] { Guarded(this, [this] { ReminderListClick(); }); });
    ConnectHandler(m_timer1, &QTimer::timeout, this, &TReminderFrm::Timer1Timer);
    ConnectHandler(m_setUpBtn, &QPushButton::clicked, this, &TReminderFrm::SetUpBtnClick);
    ConnectHandler(m_quitBtn, &QPushButton::clicked, this, &TReminderFrm::QuitBtnClick);
    connect(
        m_reminderList, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
            Guarded(this, [this, position] { ReminderListContextMenu(position); });
        });
    connect(m_startAtLoginAction, &QAction::triggered, this,
        [this](bool checked) { Guarded(this, [this, checked] { StartAtLoginClick(checked); }); });
    ConnectHandler(m_importAction, &QAction::triggered, this, &TReminderFrm::ImportContactsClick);
    ConnectHandler(m_exportAction, &QAction::triggered, this, &TReminderFrm::ExportCalendarClick);
    ConnectHandler(m_syncSetupAction, &QAction::triggered, this, &TReminderFrm::SyncSetupClick);
    ConnectHandler(m_syncNowAction, &QAction::triggered, this, &TReminderFrm::SyncNowClick);
    connect(m_sync, &WindowSync::statusChanged, this, &TReminderFrm::showSyncStatus);
    ConnectHandler(
        m_notificationsAction, &QAction::triggered, this, &TReminderFrm::NotificationsClick);
    ConnectHandler(m_dayTimer, &QTimer::timeout, this, &TReminderFrm::DayTimerTimer);
    m_dayTimer->start();
    connect(&m_document, &EventDocument::eventsChanged, this,
        [this] { Guarded(this, [this] { documentChanged(period()); }); });
    connect(&m_document, &EventDocument::periodChanged, this,
        [this](int days) { Guarded(this, [this, days] { documentChanged(LimitPeriod(days)); }); });

    CentreOnScreen(this);
}

TReminderFrm::~TReminderFrm() = default;

TSetUpFrm &TReminderFrm::setUpDialog()
{
    // Not made at start-up: the dialog and its calendar were a good part of the window's start,
    // which most runs never open (docs/performance.md, "only what it shows").
    if (!m_setUpDialog) {
        m_setUpDialog = new TSetUpFrm(m_document, this);
        connect(m_setUpDialog, &TSetUpFrm::listSaved, m_sync, &WindowSync::syncByItself);
    }
    return *m_setUpDialog;
}

int TReminderFrm::period() const
{
    return m_setUpDialog ? m_setUpDialog->period() : PeriodField(m_document);
}

const ReminderList &TReminderFrm::reminders() const
{
    return m_reminders->reminders();
}

void TReminderFrm::clearReminders()
{
    m_reminders->clear();
}

void TReminderFrm::rebuildReminders(int period)
{
    // Read before the scan reads it: should midnight fall between the two, the next tick scans
    // once more rather than not at all.
    m_scanDay = Today();
    // The start-up's scan is made ahead, while the windows are built, where it still holds.
    std::optional<ReminderList> scanned = reminders().Count() == 0
        ? m_document.takeScannedReminders(period, *m_scanDay)
        : std::nullopt;
    const QString caption = scanned ? m_reminders->show(std::move(*scanned), period)
                                    : m_reminders->rebuild(m_document.store(), period);
    // A click's days-to-event caption keeps its second; its timer puts the caption back.
    if (!m_timer1->isActive()) {
        setWindowTitle(caption);
    }
}

void TReminderFrm::refreshReminders(int period)
{
    clearReminders();
    rebuildReminders(period);
}

void TReminderFrm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        startUp();
    }
}

void TReminderFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Where the desktop activates a new window, it does so at once and the load runs then, as
    // it always has; where it does not (focus-stealing prevention, no window manager), the
    // window must not stay empty for want of it.
    if (!event->spontaneous() && !m_activated) {
        QTimer::singleShot(ActivationGrace, this, [this] { startUp(); });
    }
}

void TReminderFrm::startUp()
{
    // The start-up load runs once per run. The flag is set first so that a load that fails is
    // not retried.
    if (!m_activated) {
        m_activated = true;
        Guarded(this, [this] { FormActivate(); });
    }
}

void TReminderFrm::FormActivate()
{
    // From here on the reminders follow the document, whether or not its load succeeds: the
    // setup dialog shows what was read before a failure, and its next save rebuilds them.
    const auto follow = qScopeGuard([this] { m_followingDocument = true; });
    m_document.load();
    rebuildReminders(period());
    // After the first list is painted, never before it: a server's answer is no reason for
    // the window to wait.
    QTimer::singleShot(0, m_sync, &WindowSync::syncByItself);
}

void TReminderFrm::documentChanged(int period)
{
    if (m_followingDocument) {
        refreshReminders(period);
    }
}

void TReminderFrm::ReminderListClick()
{
    const QModelIndexList selected = m_reminderList->selectionModel()->selectedRows();
    const int row = selected.isEmpty() ? -1 : selected.front().row();
    const TavioItem &item = reminders().Item(row);
    setWindowTitle(DaysToEventText(DayDistance(Today(), item.GetDate())));
    // A click while the timer runs leaves it running: the caption comes back one second after
    // the click that started it.
    if (!m_timer1->isActive()) {
        m_timer1->start();
    }
}

void TReminderFrm::Timer1Timer()
{
    m_timer1->stop();
    setWindowTitle(ReminderCaption(period()));
}

void TReminderFrm::SetUpBtnClick()
{
    setUpDialog().exec();
}

void TReminderFrm::QuitBtnClick()
{
    close();
}

void TReminderFrm::ReminderListContextMenu(const QPoint &position)
{
    // Ticked only when login starts this window's data file: an entry for another one is not
    // what this window would set.
    m_startAtLoginAction->setChecked(IsAutostartEnabledFor(m_document.dataFilePath()));
    showSyncStatus();
    m_reminderMenu->popup(m_reminderList->viewport()->mapToGlobal(position));
}

void TReminderFrm::StartAtLoginClick(bool checked)
{
    if (checked) {
        const QString before = AutostartDataFile();
        EnableAutostart(m_document.dataFilePath());
        const QString now = QFileInfo(m_document.dataFilePath()).absoluteFilePath();
        if (!before.isEmpty() && before != now) {
            ShowInformation(this,
                tr("Anniversaries will now start at login with the events of %1, no longer with "
                   "those of %2.")
                    .arg(QDir::toNativeSeparators(now), QDir::toNativeSeparators(before)));
        }
    } else {
        DisableAutostart();
    }
}

void TReminderFrm::ExportCalendarClick()
{
    ExportToCalendar(this, m_document);
}

void TReminderFrm::ImportContactsClick()
{
    const QString fileName = AskForContactsFile(this);
    if (!fileName.isEmpty()) {
        importContactsFile(fileName);
    }
}

void TReminderFrm::SyncNowClick()
{
    m_sync->syncNow();
}

void TReminderFrm::SyncSetupClick()
{
    if (m_syncUi().editAccount(this, m_document.store().settingsFilePath())) {
        // The user acted: a sync the server refused before may run again, at once.
        m_sync->syncNow();
        showSyncStatus();
    }
}

void TReminderFrm::showSyncStatus()
{
    m_syncNowAction->setText(m_sync->statusText());
    m_syncNowAction->setToolTip(m_sync->statusToolTip());
    m_syncNowAction->setEnabled(!m_sync->isRunning() && m_sync->hasAccount());
}

void TReminderFrm::importContactsFile(const QString &fileName)
{
    // Imported birthdays with a warning period of 0, as it is until one is set, would never be
    // reminded of, which nobody would guess: said once, after the import.
    if (ImportContactsAtOnce(this, m_document, fileName) && period() == 0) {
        ShowInformation(this,
            tr("Nothing is reminded while the warning period is 0 days. Set it in the setup "
               "dialog (Setup...), under Warning Period."));
    }
}

void TReminderFrm::NotificationsClick()
{
    EditNotifications(this, m_document.store().settingsFilePath(), period());
}

void TReminderFrm::DayTimerTimer()
{
    // A dialog's owner expects the list as it left it; the first tick after it closes catches up.
    if (!m_scanDay || QApplication::activeModalWidget()) {
        return;
    }
    std::optional<DayNumber> today;
    try {
        today = Today();
    } catch (const Exception &) {
        // A clock outside the calendar: the scan would fail on it every second.
        return;
    }
    if (*today != *m_scanDay) {
        refreshReminders(period());
    }
}

} // namespace tavio::windows
