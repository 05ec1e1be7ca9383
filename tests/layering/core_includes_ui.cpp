// Must not compile: core code cannot see the windows.
#include "windows/Main.h"
