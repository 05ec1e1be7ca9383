/*
 * Finds the sync module's file beside the code it runs from, loads it and returns its SyncUi
 * through the module's entry point.
 */
#include "windows/SyncUiModule.h"

#include "core/modules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace tavio::windows {

SyncUi &LoadSyncUiModule(const QString &directory)
{
    const ModuleEntry found = LoadModuleEntry(
        QDir::cleanPath(directory + u'/' + QString::fromLatin1(SyncUiModuleFile)), SyncUiEntryName);
    if (!found.entry) {
        throw ESyncUiMissing(
            QStringLiteral("Unable to load the calendar sync: %1").arg(found.error));
    }
    return *reinterpret_cast<SyncUiEntry>(found.entry)();
}

QString WindowsDirectory()
{
    Dl_info info {};
    // dladdr() names the file whose mapping holds this function's address, so a shared library
    // gets its own path, not the program's.
    if (::dladdr(reinterpret_cast<const void *>(&WindowsDirectory), &info) == 0
        || !info.dli_fname) {
        return {};
    }
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

SyncUi &SyncUiBesideWindows()
{
    return LoadSyncUiModule(WindowsDirectory());
}

} // namespace tavio::windows
