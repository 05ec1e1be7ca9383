#pragma once

// The calendar sync lives in a module of its own that the program loads only for --sync-setup
// and --sync, so that the other terminal modes load Qt Core alone: Qt Network, QtKeychain and
// the D-Bus it brings would cost every start of the program.

// The module's file, beside the windows module (windows/WindowsModule.h).
inline constexpr char SyncModuleFile[] = "anniversaries-sync.so";

// The module's one entry point, by the name below. Needs the process's QCoreApplication made.
// `arguments` (UTF-8) name what to run:
//   "setup" URL USER CALENDAR PASSWORD-COMMAND CERTIFICATE ADDRESS-BOOK  (the last four may be
//           empty)
//   "off"
//   "sync" DATA-FILE ["allow-mass-removal"]
// Prints its report and its one error line itself; returns the exit status (0, 1 for a failed
// sync, 2 for an account missing or unusable). Nothing is thrown across it.
using SyncEntry = int (*)(int count, const char *const *arguments);
inline constexpr char SyncEntryName[] = "anniversaries_run_sync";
