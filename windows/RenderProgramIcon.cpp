// Draws the program's icon at the sizes ProgramIcon.h names and writes them as the source of
// ProgramIconPixels. Run when the program is built, so that no start-up draws the SVG.
// Usage: RenderProgramIcon ICON.svg OUTPUT.cpp
#include "windows/ProgramIcon.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>

namespace {

// Returns the exit code for main to pass on: 1 for a failed drawing or write, while wrong usage
// gives 2.
int Fail(const QString &message)
{
    std::fprintf(stderr, "RenderProgramIcon: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // For the plugin that reads SVG files.
    const QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: RenderProgramIcon ICON.svg OUTPUT.cpp\n");
        return 2;
    }
    const QString svgFile = QFile::decodeName(argv[1]);
    // Only the last part of the path goes into the generated text, so the output does not depend
    // on the directory the icon is read from.
    QByteArray source = "// Drawn from " + QFile::encodeName(svgFile).split('/').last()
        + " by RenderProgramIcon when the program was built.\n"
          "#include \"windows/ProgramIcon.h\"\n\nnamespace tavio::windows {\n\nnamespace {\n\n";
    for (const int size : tavio::windows::ProgramIconSizes) {
        // The size is set before reading, so the SVG is drawn at that size and not scaled from a
        // finished picture.
        QImageReader reader(svgFile);
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Converting a null image gives a null image, so this one check also catches a failed
        // read.
        if (image.isNull()) {
            return Fail(QStringLiteral("Unable to draw %1 at %2 pixels: %3 (Qt reads SVG files "
                                       "with the plugin of libqt6svg6)")
                            .arg(svgFile)
                            .arg(size)
                            .arg(reader.errorString()));
        }
        source += "const quint32 Pixels" + QByteArray::number(size) + "[] = {";
        for (int y = 0; y < size; ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                // Eight pixels to a line, each padded to eight digits: ff00 is written as
                // 0x0000ff00.
                source += (x % 8 == 0 ? "\n    0x" : " 0x")
                    + QByteArray::number(row[x], 16).rightJustified(8, '0') + ',';
            }
        }
        source += "\n};\n\n";
    }
    // The generated source needs its include of ProgramIcon.h: without the extern declaration
    // there, this const array would be local to that source and ProgramIcon() could not link to
    // it.
    source += "} // namespace\n\nconst quint32 *const ProgramIconPixels[] = {";
    // The same order as the sizes, because ProgramIcon() pairs both arrays by index.
    for (const int size : tavio::windows::ProgramIconSizes) {
        source += " Pixels" + QByteArray::number(size) + ',';
    }
    source += " };\n\n} // namespace tavio::windows\n";

    // QSaveFile replaces the target only at commit(), so a failed write leaves an earlier output
    // as it was.
    QSaveFile output(QFile::decodeName(argv[2]));
    if (!output.open(QIODevice::WriteOnly) || output.write(source) != source.size()
        || !output.commit()) {
        return Fail(QStringLiteral("Unable to write %1: %2")
                        .arg(output.fileName(), output.errorString()));
    }
    return 0;
}
