// Must not compile: core code cannot see the windows.
#include "ui/Main.h"
