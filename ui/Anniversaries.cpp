#include "core/version.h"
#include "ui/Application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TAVIO_VERSION));
    tavio::ui::Application anniversaries;
    return anniversaries.run();
}
