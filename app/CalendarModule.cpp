#include "app/CalendarModule.h"

#include "core/dates.h"
#include "core/terminal.h"

#include <QString>

extern "C" Q_DECL_EXPORT int anniversaries_run_calendar(int count, const char *const *arguments)
{
    using namespace tavio;
    using namespace tavio::cli;
    const auto argument
        = [&](int i) { return i < count ? QString::fromUtf8(arguments[i]) : QString(); };
    // The module has a core of its own: it takes the settings the program read.
    SetShortDatePattern(argument(0));
    SetDateSeparatorChar(argument(1).isEmpty() ? QChar(u'/') : argument(1).front());
    const QString dataFilePath = argument(2);
    const QString mode = argument(3);
    // As the program reports what ends a terminal mode.
    return RunReportingFailure([&]() -> int {
        if (mode == u"import" && count == 6) {
            return RunImport(dataFilePath, argument(4), argument(5) == u"save");
        }
        if (mode == u"export" && count == 5) {
            return RunExport(dataFilePath, argument(4));
        }
        PrintError(QStringLiteral("The calendar module cannot run '%1'.").arg(mode));
        return ExitFailure;
    });
}
