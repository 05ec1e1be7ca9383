// A probe whose forbidden header has moved: the check must not take the missing file for a
// refused include.
#include "ui/Main.h"
