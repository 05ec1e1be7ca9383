#include "ui/Application.h"

#include "core/dates.h"
#include "ui/Calend1.h"
#include "ui/Main.h"
#include "ui/MessageBoxes.h"
#include "ui/Settavio.h"

#include <QApplication>

namespace tavio::ui {

Application::Application(DateSettings dateSettings)
{
    // The title alone: a display name would be appended to every window caption on X11.
    QApplication::setApplicationName(ApplicationTitle());
    QGuiApplication::setDesktopFileName(QStringLiteral("anniversaries"));

    m_reminderFrm = std::make_unique<TReminderFrm>();
    if (dateSettings == DateSettings::FromSystem) {
        ReadRegionalDateSettings();
    }
    // Creating the setup dialog normalises the date pattern, before any date text is made.
    m_setUpFrm = new TSetUpFrm(m_reminderFrm.get());
    m_calForm = new TCalForm(m_setUpFrm);

    m_reminderFrm->setSetUpForm(m_setUpFrm);
    m_setUpFrm->setReminderForm(m_reminderFrm.get());
    m_setUpFrm->setCalendarForm(m_calForm);
    m_calForm->setDateDueEditBox(m_setUpFrm->dateDueEditBox());
}

Application::~Application() = default;

int Application::run()
{
    m_reminderFrm->show();
    return QApplication::exec();
}

} // namespace tavio::ui
