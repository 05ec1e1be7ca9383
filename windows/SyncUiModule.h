#pragma once

#include "core/errors.h"
#include "sync/SyncAccount.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tavio::windows {

// The window's part of the calendar sync that talks to a server or the password store lives in
// a module of its own, loaded the first time an account is synced or the account dialog opens:
// Qt Network and QtKeychain, with the Kerberos, proxy and D-Bus libraries they bring, would
// otherwise be mapped and relocated at every start of the window, with or without an account.
// The module is built with the windows from the same sources; plain values and these abstract
// classes cross, and nothing is thrown across.

// The module's file, beside the windows module.
inline constexpr char SyncUiModuleFile[] = "anniversaries-sync-ui.so";

// Whether a sync takes events gone from the calendar all at once for the user's removals there
// (all of them, or more than half and more than 5), or holds their removal here back.
enum class MassRemoval { Hold, Allow };

// Told on the thread that made the runner how a sync ended.
class SyncRunListener
{
public:
    // `changedHere`: the sync saved the data file, or found another writer's changes in it.
    virtual void syncSucceeded(bool changedHere) = 0;
    // `refused`: the server refused the user name or password.
    virtual void syncFailed(const QString &message, bool refused) = 0;
    // Held back: `count` events here of the `seen` the last sync saw on `calendar` are gone
    // there at once; nothing changed here or there.
    virtual void syncHeldBack(const QString &calendar, int count, int seen) = 0;

protected:
    ~SyncRunListener() = default;
};

// One data file's syncs, one at a time, each on a thread of its own. Destroying it cancels a
// sync under way and waits for its thread.
class SyncRunner
{
public:
    virtual ~SyncRunner() = default;
    virtual bool isRunning() const = 0;
    // Ignored while a sync runs. The password is read on the sync's thread.
    virtual void start(
        const sync::SyncAccount &account, const QString &dataFilePath, MassRemoval removal)
        = 0;
};

class SyncUi
{
public:
    // The runner tells `listener`, which must outlive it.
    virtual std::unique_ptr<SyncRunner> makeRunner(SyncRunListener &listener) = 0;
    // "Sync with a calendar server…" for the settings file `iniPath`, modal over `parent`.
    // Whether it ended with the account set up (OK) or forgotten (Stop syncing). A failure is
    // reported in the standard error report and gives false.
    virtual bool editAccount(QWidget *parent, const QString &iniPath) = 0;

protected:
    ~SyncUi() = default;
};

// The module's one entry point, by the name below: the module's SyncUi, living as long as the
// process. Never returns null. The name carries the version of these classes, so that a module
// built with others is refused by name rather than called through the wrong ones.
using SyncUiEntry = SyncUi *(*)();
inline constexpr char SyncUiEntryName[] = "anniversaries_sync_ui_2";

// The module cannot be loaded; the message says which file and why.
class ESyncUiMissing : public Exception
{
public:
    using Exception::Exception;
};

// Where the windows get the SyncUi from, when they first need it. Throws Exception when it
// cannot be had (the module is missing or broken), with a message for the user.
using SyncUiSource = std::function<SyncUi &()>;

// The module in `directory`, loaded on the first call and kept loaded. Throws ESyncUiMissing.
SyncUi &LoadSyncUiModule(const QString &directory);
// The folder the windows' own code was loaded from: the windows module's, or a test program's.
QString WindowsDirectory();
// LoadSyncUiModule(WindowsDirectory()): the module beside the windows module.
SyncUi &SyncUiBesideWindows();

} // namespace tavio::windows
