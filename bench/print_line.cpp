// The floor for a terminal mode: a Qt Core program that makes its application object and prints
// one line, as `anniversaries --list` does at the least.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::puts("01/03/1997, Dentist  today");
    return 0;
}
