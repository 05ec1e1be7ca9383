// Must not compile: the command line and the terminal modes link Qt Core alone, so that they
// load nothing of a window system; the windows are reached through their module.
#include "windows/Main.h"
