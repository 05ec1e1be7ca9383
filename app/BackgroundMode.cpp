/*
 * Offers the background reminder as a mode without modifiers: nothing is taken from the parser,
 * and the run hands over to `Start`, whose result becomes the exit status.
 */
#include "app/Modes.h"

namespace tavio::cli {

Mode BackgroundMode()
{
    return Mode { QCommandLineOption(QStringLiteral("background"),
                      QStringLiteral("Stays running without a window and, once a day at the time "
                                     "[Notify] Time sets (09:00 unless set), sends a desktop "
                                     "notification of the events due; what --autostart runs at "
                                     "login.")),
        {}, [](const QCommandLineParser &) -> ModeRun {
            return [](Start &start) { return start.runBackground(); };
        } };
}

} // namespace tavio::cli
