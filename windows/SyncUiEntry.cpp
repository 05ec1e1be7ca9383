/*
 * Exports the calendar sync's entry point under an unmangled C name.
 */
#include "windows/CalendarSyncUi.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT tavio::ui::SyncUi *anniversaries_sync_ui()
{
    return &tavio::ui::CalendarSyncUi();
}
