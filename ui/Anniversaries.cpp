#include "core/dates.h"
#include "ui/Application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tavio::ReadRegionalDateSettings();
    tavio::ui::Application anniversaries;
    return anniversaries.run();
}
