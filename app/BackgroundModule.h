#pragma once

namespace tavio::cli {

// --background runs as a program of its own, beside the windows' module, which the program
// replaces itself with: it needs Qt D-Bus, which the terminal modes would pay for at every
// start, and must hold neither the windows' Qt Gui and Widgets nor whatever else the program
// links, in a process that idles all day.
//
// Its arguments, none of them the user's: the data file, the program to start for a click on
// the notification, and the short date pattern and separator the program read and normalised.
inline constexpr char BackgroundProgramFile[] = "anniversaries-background";
inline constexpr int BackgroundArgumentCount = 5; // its own name first

} // namespace tavio::cli
