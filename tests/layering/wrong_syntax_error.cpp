// A probe that fails for the wrong reason: the check must not take it for a refused include.
#include "core/events.h"

int layeringProbe(
