#pragma once

#include "core/eventdocument.h"
#include "core/eventstore.h"
#include "windows/SyncUiModule.h"

#include <memory>

namespace tavio::ui {

class TCalForm;
class TReminderFrm;
class TSetUpFrm;

// The user's document and the program's three windows over it, created once in the order the
// program starts them, living until the program ends. The windows follow the document's
// signals themselves; here each is only handed the dialog it opens. The regional date settings
// are read and normalised before, once for the run (at start-up; tests set their own).
class Application
{
public:
    // The calendar sync's window parts come from `syncUi` when first needed. `preloaded`: see
    // EventDocument::setPreloaded.
    explicit Application(EventStore store = EventStore(), SyncUiSource syncUi = SyncUiBesideWindows,
        PreloadedEvents *preloaded = nullptr);
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    EventDocument &document() { return m_document; }
    EventStore &store() { return m_document.store(); }
    TReminderFrm &reminderFrm() const { return *m_reminderFrm; }
    TSetUpFrm &setUpFrm() const { return *m_setUpFrm; }
    TCalForm &calForm() const { return *m_calForm; }

    // Shows the main window and runs the event loop until it closes.
    int run();

private:
    EventDocument m_document;
    std::unique_ptr<TReminderFrm> m_reminderFrm;
    // Children of the main window, which owns them.
    TSetUpFrm *m_setUpFrm = nullptr;
    TCalForm *m_calForm = nullptr;
};

} // namespace tavio::ui
