#include "windows/SyncUiModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace tavio::ui {

SyncUi &LoadSyncUiModule(const QString &directory)
{
    const QByteArray path = QFile::encodeName(
        QDir::cleanPath(directory + u'/' + QString::fromLatin1(SyncUiModuleFile)));
    // Never unloaded, as the windows module is not: Qt Network keeps state to the end of the
    // process. Loading it again finds it loaded.
    void *module = ::dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        throw ESyncUiMissing(QStringLiteral("Unable to load the calendar sync: %1")
                                 .arg(QString::fromLocal8Bit(::dlerror())));
    }
    void *entry = ::dlsym(module, SyncUiEntryName);
    if (!entry) {
        throw ESyncUiMissing(QStringLiteral("Unable to load the calendar sync: %1")
                                 .arg(QString::fromLocal8Bit(::dlerror())));
    }
    return *reinterpret_cast<SyncUiEntry>(entry)();
}

QString WindowsDirectory()
{
    Dl_info info {};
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

} // namespace tavio::ui
