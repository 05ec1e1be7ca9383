#pragma once

#include <memory>

namespace tavio::ui {

class TCalForm;
class TReminderFrm;
class TSetUpFrm;

// Where the system's regional date settings come from at start-up.
enum class DateSettings {
    FromSystem, // the program: read them from the locale
    AsSet, // tests: keep what the test has set
};

// The program's three windows, created once in the order the program starts them and wired to
// one another here, living until the program ends.
class Application
{
public:
    explicit Application(DateSettings dateSettings = DateSettings::FromSystem);
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    TReminderFrm &reminderFrm() const { return *m_reminderFrm; }
    TSetUpFrm &setUpFrm() const { return *m_setUpFrm; }
    TCalForm &calForm() const { return *m_calForm; }

    // Shows the main window and runs the event loop until it closes.
    int run();

private:
    std::unique_ptr<TReminderFrm> m_reminderFrm;
    // Children of the main window, which owns them.
    TSetUpFrm *m_setUpFrm = nullptr;
    TCalForm *m_calForm = nullptr;
};

} // namespace tavio::ui
