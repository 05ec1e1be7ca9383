// print_line with the one piece of work every listing of two or more events needs before it
// prints: the locale's collation, opened for a comparison of two descriptions, which decides
// the list's order (bench/list.sh).
#include <QCollator>
#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCollator collator { QLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const int order = collator.compare(QStringLiteral("Dentist"), QStringLiteral("dentist's"));
    std::puts(order < 0 ? "01/03/1997, Dentist  today" : "01/03/1997, dentist's  today");
    return 0;
}
