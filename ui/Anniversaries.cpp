#include "core/dates.h"
#include "ui/Application.h"
#include "ui/Translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tavio::ReadRegionalDateSettings();
    const tavio::ui::Translations translations;
    tavio::ui::Application anniversaries;
    return anniversaries.run();
}
