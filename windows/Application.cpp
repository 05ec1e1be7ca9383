#include "windows/Application.h"

#include "core/version.h"
#include "windows/Translations.h"

#include "widgets/Accessibility.h"
#include "windows/Main.h"
#include "windows/ProgramIcon.h"
#include "windows/Settavio.h"
#include "windows/WindowsModule.h"

#include <QApplication>

#include <utility>

namespace tavio::windows {

using namespace tavio::widgets;

Application::Application(EventStore store, SyncUiSource syncUi, PreloadedEvents *preloaded)
    : m_document(std::move(store))
{
    m_document.setPreloaded(preloaded);
    // The title alone: a display name would be appended to every window caption on X11. In
    // English whatever the language: the desktop knows the program by this name.
    QApplication::setApplicationName(QStringLiteral("Anniversaries"));
    QGuiApplication::setDesktopFileName(QStringLiteral("anniversaries"));
    // Every window shows the program's icon (_NET_WM_ICON on X11), the one built in, which is
    // the one the package installs in the icon theme: looking it up in the theme first made Qt
    // read the theme's whole index at every start, a fifth of the start-up's instructions.
    QApplication::setWindowIcon(ProgramIcon());
    InstallAccessibility();

    m_reminderFrm = std::make_unique<TReminderFrm>(m_document, nullptr, std::move(syncUi));
}

Application::~Application() = default;

TSetUpFrm &Application::setUpFrm() const
{
    return m_reminderFrm->setUpDialog();
}

TCalForm &Application::calForm() const
{
    return setUpFrm().calendarForm();
}

void Application::show()
{
    // Read while the window is first laid out and painted, which keeps the main thread longer
    // than the read keeps another, for the first activation's load to take.
    if (!m_document.hasPreloaded() && !m_document.isLoaded()
        && PreloadedEvents::WhenToReadAhead(store().dataFilePath())
            == PreloadedEvents::Moment::BesideShow) {
        m_readAhead.emplace(store().dataFilePath(), store().settingsFilePath());
        m_document.setPreloaded(&*m_readAhead);
    }
    m_reminderFrm->show();
}

int Application::run()
{
    show();
    return QApplication::exec();
}

int RunMainWindow(const QString &dataFilePath, PreloadedEvents *preloaded)
{
    QApplication::setApplicationVersion(QStringLiteral(TAVIO_VERSION));
    const Translations translations;
    Application anniversaries { EventStore(dataFilePath), SyncUiBesideWindows, preloaded };
    return anniversaries.run();
}

} // namespace tavio::windows
