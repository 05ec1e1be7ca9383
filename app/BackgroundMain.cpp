#include "app/Background.h"
#include "app/BackgroundModule.h"
#include "core/dates.h"
#include "core/terminal.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    using namespace tavio;
    using namespace tavio::cli;
    if (argc != BackgroundArgumentCount) {
        PrintError(QStringLiteral("This program is started by 'anniversaries --background'."));
        return ExitUsage;
    }
    const QString dataFilePath = QFile::decodeName(argv[1]);
    const QString program = QFile::decodeName(argv[2]);
    // The settings the program read, taken as they are rather than read a second time.
    SetShortDatePattern(QString::fromUtf8(argv[3]));
    const QString separator = QString::fromUtf8(argv[4]);
    SetDateSeparatorChar(separator.isEmpty() ? QChar(u'/') : separator.at(0));
    return RunReportingFailure([&] {
        // Qt is given the name alone: the arguments are this program's, none is Qt's own.
        int qtArgc = 1;
        QCoreApplication application(qtArgc, argv);
        // The notification in the user's language, as the windows' translations give it.
        QTranslator translator;
        if (translator.load(QLocale(), QStringLiteral("anniversaries"), QStringLiteral("_"),
                QStringLiteral(":/i18n"))) {
            QCoreApplication::installTranslator(&translator);
        }
        return RunBackground(dataFilePath, program);
    });
}
