/*
 * Exports the module's C entry point, which hands out the address of its SyncUi.
 */
#include "windows/CalendarSyncUi.h"

#include <QtGlobal>

#include <type_traits>

extern "C" Q_DECL_EXPORT tavio::windows::SyncUi *anniversaries_sync_ui_2()
{
    static_assert(std::is_same_v<decltype(&anniversaries_sync_ui_2), tavio::windows::SyncUiEntry>);
    return &tavio::windows::CalendarSyncUi();
}
