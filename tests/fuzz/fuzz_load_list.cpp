// LoadList on any file content. Beyond crashes it checks what the record format promises: every
// whole record loads with its length and date as stored, an incomplete last one fails with
// "Read beyond end of file", and a list that loaded saves and loads back unchanged.
#include "FuzzSupport.h"

#include "core/errors.h"
#include "core/events.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

using namespace tavio;
using tavio::fuzz::check;
using tavio::fuzz::fail;
using tavio::fuzz::workFile;

namespace {

constexpr std::size_t RecordSize = 264;
constexpr std::size_t DateOffset = 256;

void writeFile(const QString &path, const std::uint8_t *data, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size))
            != static_cast<qint64>(size)) {
        fail("the fuzzer can write its input file", path);
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail("the saved file can be read back", path);
    }
    return file.readAll();
}

// Windows-1252 where it differs from Latin-1; the five bytes the code page leaves undefined
// stand for the C1 controls of the same value, so that they too load and save unchanged.
constexpr std::array<char16_t, 32> Windows1252From80 { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E,
    0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090,
    0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153,
    0x009D, 0x017E, 0x0178 };

QString decodeText(const std::uint8_t *text, std::size_t length)
{
    QString out;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = text[i];
        out += QChar(byte >= 0x80 && byte < 0xA0 ? Windows1252From80[byte - 0x80] : byte);
    }
    return out;
}

// What the list must hold of one record: its text and the exact bits of its date (a NaN or an
// odd day number is taken as stored, too).
struct Loaded
{
    QString description;
    std::uint64_t dateBits;
    bool operator<(const Loaded &other) const
    {
        return description != other.description ? description < other.description
                                                : dateBits < other.dateBits;
    }
    bool operator==(const Loaded &) const = default;
};

std::vector<Loaded> recordsIn(const std::uint8_t *data, std::size_t size)
{
    std::vector<Loaded> records;
    for (std::size_t at = 0; at + RecordSize <= size; at += RecordSize) {
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) {
            bits = bits << 8 | data[at + DateOffset + static_cast<std::size_t>(i)];
        }
        records.push_back({ decodeText(data + at + 1, data[at]), bits });
    }
    std::sort(records.begin(), records.end());
    return records;
}

std::vector<Loaded> entriesOf(const EventList &list)
{
    std::vector<Loaded> entries;
    for (int i = 0; i < list.Count(); ++i) {
        entries.push_back(
            { list.Description(i), std::bit_cast<std::uint64_t>(list.Item(i).GetDate()) });
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The meaningful bytes of one record: length, the first L text bytes, the date.
QByteArray significant(const char *record)
{
    const auto length = static_cast<unsigned char>(record[0]);
    return QByteArray(record, 1 + length) + QByteArray(record + DateOffset, 8);
}

std::vector<QByteArray> significantRecords(const char *data, std::size_t size)
{
    std::vector<QByteArray> records;
    for (std::size_t at = 0; at + RecordSize <= size; at += RecordSize) {
        records.push_back(significant(data + at));
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = workFile("tavio.dat");
    writeFile(input, data, size);
    const QString detail = QStringLiteral("%1 bytes").arg(size);

    EventList list;
    std::optional<int> errorCode;
    try {
        LoadList(list, input);
    } catch (const EInOutError &error) {
        errorCode = error.errorCode();
    }
    const bool whole = size % RecordSize == 0;
    check(errorCode == (whole ? std::nullopt : std::optional(int(EInOutError::ReadBeyondEnd))),
        "only an incomplete last record fails, with Read beyond end of file",
        detail + QStringLiteral(", error code %1").arg(errorCode.value_or(0)));
    check(list.Count() == static_cast<int>(size / RecordSize), "every whole record loads", detail);
    check(entriesOf(list) == recordsIn(data, size), "texts and dates are taken as stored", detail);

    // What loaded from the data file must go back into it: the setup dialog saves the whole list
    // when one event is added.
    const QString saved = workFile("saved.dat");
    SaveList(list, saved);
    const QByteArray bytes = readFile(saved);
    check(static_cast<std::size_t>(bytes.size()) == list.Count() * RecordSize,
        "a saved list is one record per entry", detail);
    std::vector<QByteArray> before = significantRecords(reinterpret_cast<const char *>(data), size);
    std::vector<QByteArray> after = significantRecords(bytes.constData(), bytes.size());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    check(before == after, "saving writes back the bytes that were loaded", detail);

    EventList reloaded;
    LoadList(reloaded, saved);
    check(reloaded.Count() == list.Count(), "a saved list loads back whole", detail);
    for (int i = 0; i < list.Count(); ++i) {
        check(reloaded.Description(i) == list.Description(i)
                && std::bit_cast<std::uint64_t>(reloaded.Item(i).GetDate())
                    == std::bit_cast<std::uint64_t>(list.Item(i).GetDate()),
            "a saved list loads back in the same order",
            detail + QStringLiteral(", entry %1").arg(i));
    }
    return 0;
}
