// Must not compile: core code links Qt Core alone. Its twin, without the include, must.
#include <QString>
#ifdef LAYERING_PROBE_FORBIDDEN
#include <QWidget>
#endif

int layeringProbe()
{
    return static_cast<int>(QStringLiteral("core").size());
}
