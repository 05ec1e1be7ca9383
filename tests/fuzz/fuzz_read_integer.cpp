// ReadInteger on any text, compared with the rules written out a second time.
#include "FuzzSupport.h"
#include "ReferenceInteger.h"

#include "core/settings.h"

using tavio::fuzz::check;
using tavio::fuzz::describe;
using tavio::fuzz::quoted;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The period field holds any text a user types, so beyond 8-bit text also any UTF-16:
    // digits of other scripts must not read as numbers.
    const QString text = tavio::fuzz::textFromBytes(data + 1, size - 1, data[0] & 0x80);
    const std::optional<qint32> value = tavio::ReadInteger(text);
    const std::optional<qint32> expected = tavio::fuzz::referenceInteger(text);
    check(value == expected, "reads what the integer rules read",
        quoted(text) + QStringLiteral(" read ") + describe(value) + QStringLiteral(", rules give ")
            + describe(expected));
    return 0;
}
