#pragma once

class QWidget;

namespace tavio::widgets {

// Adds to Qt's accessibility what the program's own classes need, so that a screen reader
// announces them sensibly. Safe to call more than once.
void InstallAccessibility();

// Qt calls a top-level QWidget a client area; `window` is a window to the user, and a screen
// reader is told so once InstallAccessibility ran.
void AnnounceAsWindow(QWidget &window);

} // namespace tavio::widgets
