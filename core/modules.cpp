#include "core/modules.h"

#include <QFile>

#include <dlfcn.h>

namespace tavio {

ModuleEntry LoadModuleEntry(const QString &path, const char *entryName)
{
    ModuleEntry found;
    // Bound lazily, as the program itself is: resolving every symbol up front costs the
    // window's start-up most of a millisecond, for a module built with the program.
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
