#pragma once

#include "core/settings.h"
#include "support/DavServers.h"
#include "sync/SyncAccount.h"

#include <QUrl>

namespace tavio::test {

// Saves the account of the user "alice" on `calendar` to the settings file, her password given
// by PasswordCommand, as the sync's own setup would.
inline void setUpAccount(const QUrl &calendar)
{
    sync::SyncAccount account;
    account.calendar = calendar;
    account.user = QStringLiteral("alice");
    account.passwordCommand = PasswordCommand;
    sync::SaveSyncAccount(account, SettingsFilePath());
}

} // namespace tavio::test
