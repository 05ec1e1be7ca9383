#pragma once

#include "core/eventdocument.h"
#include "core/eventstore.h"
#include "core/preloadedevents.h"
#include "windows/SyncUiModule.h"

#include <memory>
#include <optional>

namespace tavio::windows {

class TCalForm;
class TReminderFrm;
class TSetUpFrm;

// The user's document and the program's three windows over it, living until the program ends:
// the main window, made at start-up, and the dialogs, each made by the window that opens it the
// first time it is needed. The windows follow the document's signals themselves. The regional
// date settings are read and normalised before, once for the run (at start-up; tests set their
// own).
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
    // Made here if not yet opened.
    TSetUpFrm &setUpFrm() const;
    TCalForm &calForm() const;

    // Shows the main window; a data file nobody read ahead is read ahead meanwhile where that
    // pays (PreloadedEvents::WhenToReadAhead).
    void show();
    // Shows the main window and runs the event loop until it closes.
    int run();

private:
    // Outlives the document, which may point to it.
    std::optional<PreloadedEvents> m_readAhead;
    EventDocument m_document;
    std::unique_ptr<TReminderFrm> m_reminderFrm;
};

} // namespace tavio::windows
