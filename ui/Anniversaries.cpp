/*
 * Starts the program: the date settings, version and translations are in place before the windows
 * are built, and the translations outlive those windows.
 */
#include "core/dates.h"
#include "core/safefile.h"
#include "core/version.h"
#include "ui/Application.h"
#include "ui/Translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tavio::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    tavio::ReadRegionalDateSettings();
    QApplication::setApplicationVersion(QStringLiteral(TAVIO_VERSION));
    const tavio::ui::Translations translations;
    tavio::ui::Application anniversaries;
    return anniversaries.run();
}
