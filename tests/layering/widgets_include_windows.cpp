// Must not compile: the widgets lie below the windows and know none of them. Its twin, without
// the include, must.
#include "widgets/Contrast.h"
#ifdef LAYERING_PROBE_FORBIDDEN
#include "windows/Main.h"
#endif

double layeringProbe()
{
    return tavio::widgets::ContrastRatio(QColor(Qt::black), QColor(Qt::white));
}
