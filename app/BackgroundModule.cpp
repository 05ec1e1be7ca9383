#include "app/BackgroundModule.h"
#include "app/Background.h"
#include "app/CommandLine.h"
#include "core/dates.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <new>

extern "C" Q_DECL_EXPORT int anniversaries_run_background(const tavio::ui::BackgroundRun *run)
{
    using namespace tavio;
    using namespace tavio::ui;
    // The module has a core of its own: it takes the settings the program read.
    SetShortDatePattern(run->dates.shortDatePattern);
    SetDateSeparatorChar(run->dates.dateSeparator);
    try {
        // Qt keeps a reference to the count.
        int argc = 1;
        char name[] = "anniversaries";
        char *argv[] = { name, nullptr };
        QCoreApplication application(argc, argv);
        // The notification in the user's language, as the windows' translations give it.
        QTranslator translator;
        if (translator.load(QLocale(), QStringLiteral("anniversaries"), QStringLiteral("_"),
                QStringLiteral(":/i18n"))) {
            QCoreApplication::installTranslator(&translator);
        }
        return RunBackground(run->dataFilePath);
    } catch (const Exception &error) {
        PrintError(error.message() + u'.');
    } catch (const std::bad_alloc &) {
        PrintError(EOutOfMemory().message() + u'.');
    } catch (...) {
        PrintError(QStringLiteral("Unknown error."));
    }
    return ExitFailure;
}
