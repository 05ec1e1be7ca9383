#include "core/modules.h"

#include <QFile>

#include <dlfcn.h>

namespace tavio {

ModuleEntry LoadModuleEntry(const QString &path, const char *entryName)
{
    ModuleEntry found;
    // Lazily where the module allows it; one linked with -z now, as ours are for hardening,
    // binds every call as it loads whatever is asked here.
    void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        found.error = QString::fromLocal8Bit(::dlerror());
        return found;
    }
    found.loaded = true;
    found.entry = ::dlsym(module, entryName);
    if (!found.entry) {
        found.error = QString::fromLocal8Bit(::dlerror());
    }
    return found;
}

} // namespace tavio
