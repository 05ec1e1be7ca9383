// LoadPeriod on any settings file text. It must never throw; and a file whose ScanPeriod line
// carries the input as its value must read as the integer rules read that value.
#include "FuzzSupport.h"
#include "ReferenceInteger.h"

#include "core/errors.h"
#include "core/settings.h"

#include <QFile>

using tavio::fuzz::check;
using tavio::fuzz::describe;
using tavio::fuzz::fail;
using tavio::fuzz::quoted;

namespace {

QString writeIni(const QByteArray &content)
{
    const QString path = tavio::fuzz::workFile("Tavio.Ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size()) {
        fail("the fuzzer can write its input file", path);
    }
    return path;
}

int loadPeriod(const QByteArray &content)
{
    try {
        return tavio::LoadPeriod(writeIni(content));
    } catch (const tavio::Exception &error) {
        fail("LoadPeriod never throws", error.message());
    }
}

// The value as the rules see it: "0x" (either case) in front stands for "$".
int expectedPeriod(const QByteArray &value)
{
    QString text = QString::fromLatin1(value);
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        text.replace(0, 2, QStringLiteral("$"));
    }
    return tavio::fuzz::referenceInteger(text).value_or(-1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    loadPeriod(input);

    if (input.contains('\n') || input.contains('\r')) {
        return 0;
    }
    // The same value in the spellings a hand-edited or Windows-written file may use; the first
    // byte picks one, so each input still has one meaning.
    const std::uint8_t style = size > 0 ? data[0] : 0;
    const QByteArray newline = style & 0x01 ? "\r\n" : "\n";
    QByteArray file = style & 0x02 ? "[Other]" + newline + "ScanPeriod=7" + newline : QByteArray();
    file += (style & 0x04 ? " [ sEtTiNgS ] " : "[Settings]") + newline;
    file += style & 0x08 ? "  scanPERIOD  =" : "ScanPeriod=";
    file += input + newline;
    if (style & 0x10) {
        file += "ScanPeriod=8" + newline;
    }
    const int period = loadPeriod(file);
    const int expected = expectedPeriod(input);
    check(period == expected, "the value of ScanPeriod reads by the integer rules",
        quoted(QString::fromLatin1(input))
            + QStringLiteral(" read %1, rules give %2").arg(describe(period), describe(expected)));
    return 0;
}
