#pragma once

namespace tavio::ui {

// Adds to Qt's accessibility what the program's own classes need, so that a screen reader
// announces them sensibly. Safe to call more than once.
void InstallAccessibility();

} // namespace tavio::ui
