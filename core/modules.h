#pragma once

#include <QString>

namespace tavio {

// What loading a module's entry point gave.
struct ModuleEntry
{
    void *entry = nullptr;
    bool loaded = false; // the file loaded, whether or not it has the entry
    QString error; // the loader's message where there is no entry
};

// Loads the module at `path` and finds its entry point `entryName`. A module is never unloaded:
// the Qt libraries it brings keep state to the end of the process, and loading it again finds
// it loaded.
ModuleEntry LoadModuleEntry(const QString &path, const char *entryName);

} // namespace tavio
