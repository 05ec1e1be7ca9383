#include "windows/Application.h"

#include "core/version.h"
#include "windows/Translations.h"

#include "app/WindowsModule.h"
#include "widgets/Accessibility.h"
#include "widgets/MessageBoxes.h"
#include "windows/Calend1.h"
#include "windows/Main.h"
#include "windows/Settavio.h"

#include <QApplication>

#include <utility>

namespace tavio::ui {

Application::Application(EventStore store)
    : m_store(std::move(store))
{
    // The title alone: a display name would be appended to every window caption on X11. In
    // English whatever the language: the desktop knows the program by this name.
    QApplication::setApplicationName(QStringLiteral("Anniversaries"));
    QGuiApplication::setDesktopFileName(QStringLiteral("anniversaries"));
    InstallAccessibility();

    m_reminderFrm = std::make_unique<TReminderFrm>(m_store);
    // Creating the setup dialog normalises the date pattern, before any date text is made.
    m_setUpFrm = new TSetUpFrm(m_store, m_reminderFrm.get());
    m_calForm = new TCalForm(m_setUpFrm);

    TReminderFrm &main = *m_reminderFrm;
    TSetUpFrm &setUp = *m_setUpFrm;
    setUp.setCalendarForm(*m_calForm);
    main.setSetUpDialog(setUp);
    // While the program runs the period lives in the setup dialog's field.
    main.setPeriodSource([&setUp] { return setUp.period(); });
    QObject::connect(&main, &TReminderFrm::periodLoaded, &setUp, &TSetUpFrm::setPeriod);
    QObject::connect(&main, &TReminderFrm::eventsLoaded, &setUp,
        [this, &setUp] { setUp.setEvents(m_store.events()); });
    QObject::connect(&main, &TReminderFrm::importContactsRequested, &setUp, [&main, &setUp] {
        Guarded(&main,
            [&main, &setUp] { setUp.importFromContacts(&main, TSetUpFrm::ImportSave::AtOnce); });
    });
    QObject::connect(&setUp, &TSetUpFrm::remindersOutdated, &main, [&main](int period) {
        Guarded(&main, [&main, period] { main.refreshReminders(period); });
    });
}

Application::~Application() = default;

int Application::run()
{
    m_reminderFrm->show();
    return QApplication::exec();
}

int RunMainWindow(const QString &dataFilePath)
{
    QApplication::setApplicationVersion(QStringLiteral(TAVIO_VERSION));
    const Translations translations;
    Application anniversaries { EventStore(dataFilePath) };
    return anniversaries.run();
}

} // namespace tavio::ui
