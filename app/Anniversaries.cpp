#include "app/CommandLine.h"

int main(int argc, char *argv[])
{
    return tavio::ui::RunProgram(argc, argv);
}
