// ReadVCard and the import plan on any bytes. Beyond crashes it checks what the reader promises:
// every event has a name and a valid whole day and a description the data file's rules accept
// once imported; skipped items are listed in line order and within bounds; and neither bare LF
// line ends nor a byte order mark in front change anything that is read.
#include "FuzzSupport.h"

#include "core/contactimport.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/events.h"
#include "core/vcard.h"

#include <bit>
#include <cstdint>
#include <optional>

using namespace tavio;
using tavio::fuzz::check;
using tavio::fuzz::quoted;

namespace {

struct Outcome
{
    std::optional<VCardRead> read;
    QString error;
};

Outcome readOf(const QByteArray &bytes)
{
    try {
        return { ReadVCard(bytes), QString() };
    } catch (const EVCardError &error) {
        return { std::nullopt, error.message() };
    }
}

// Everything a read gives, as one text, so that two reads compare at once and a finding shows
// where they part.
QString summary(const Outcome &outcome)
{
    if (!outcome.read) {
        return QStringLiteral("error ") + outcome.error;
    }
    const VCardRead &read = *outcome.read;
    QString text
        = QStringLiteral("%1 cards, %2 skipped\n").arg(read.cardCount).arg(read.skippedCount);
    for (const ContactEvent &event : read.events) {
        text += QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(event.line)
                    .arg(int(event.kind))
                    .arg(std::bit_cast<std::uint64_t>(event.date), 0, 16)
                    .arg(quoted(event.name), quoted(event.description));
    }
    for (const SkippedItem &item : read.skipped) {
        text += QStringLiteral("skip %1 %2 %3\n")
                    .arg(item.line)
                    .arg(int(item.kind))
                    .arg(item.reason);
    }
    return text;
}

QByteArray withCrLf(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            out += '\r';
        }
        out += bytes[i];
    }
    return out;
}

// Lines as the reader counts them: CR, LF and CR LF each end one.
qint64 lineCount(const QByteArray &bytes)
{
    qint64 ends = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n'
            || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
            ++ends;
        }
    }
    return ends + 1;
}

void checkRead(const VCardRead &read, qint64 lines)
{
    qint64 previous = 0;
    for (const ContactEvent &event : read.events) {
        const QString detail
            = QStringLiteral("line %1: %2").arg(event.line).arg(quoted(event.description));
        check(event.line > previous && event.line <= lines,
            "events come in the order of their lines, within the file", detail);
        previous = event.line;
        check(!event.name.isEmpty() && !TrimDescription(event.name).isEmpty(),
            "every event has a name", detail);
        check(event.name.size() <= 255 && event.name == event.name.trimmed(),
            "names are trimmed and at most 255 characters", detail);
        check(event.description == ContactEventDescription(event.name, event.kind),
            "the description is made from the name", detail);
        check(event.description.size() <= 255
                && TrimDescription(event.description) == event.description,
            "descriptions are trimmed and at most 255 characters", detail);
        const DecodedDate day = DecodeDayNumber(event.date);
        check(day.year >= 1 && EncodeDayNumber(day.year, day.month, day.day) == event.date,
            "every date is a valid whole day", detail);
    }
    check(read.skipped.size() <= std::size_t(MaxListedSkips)
            && read.skippedCount >= qint64(read.skipped.size())
            && (read.skipped.size() == std::size_t(MaxListedSkips)
                || read.skippedCount == qint64(read.skipped.size())),
        "every skipped item is counted, and listed up to the limit",
        QStringLiteral("%1 listed of %2").arg(read.skipped.size()).arg(read.skippedCount));
    previous = 1;
    for (const SkippedItem &item : read.skipped) {
        check(item.line >= previous && item.line <= lines && !item.reason.isEmpty(),
            "skipped items are listed in line order, with a reason",
            QStringLiteral("line %1: %2").arg(item.line).arg(item.reason));
        previous = item.line;
    }
    check(read.cardCount > 0, "a read without an error found a card", QString());
}

void checkPlan(const VCardRead &read)
{
    EventList list;
    const std::vector<ImportRow> rows = PlanImport(list, read.events);
    check(rows.size() == read.events.size(), "one row per event", QString());
    int fresh = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ImportRow &row = rows[i];
        const QString detail = quoted(row.storedDescription);
        check(IsStorableDescription(row.storedDescription) && !row.storedDescription.isEmpty()
                && TrimDescription(row.storedDescription) == row.storedDescription,
            "every stored description can be saved", detail);
        check(row.originalDescription == read.events[i].description
                && row.date == read.events[i].date,
            "rows keep what was found", detail);
        check(row.chosen == !row.duplicate, "every new row is chosen, no duplicate", detail);
        fresh += row.duplicate ? 0 : 1;
    }
    check(ApplyImport(list, rows) == fresh && list.Count() == fresh,
        "applying adds the chosen rows", QString::number(fresh));
    // Planned again against the list that now holds them, every row is a duplicate.
    for (const ImportRow &row : PlanImport(list, read.events)) {
        check(row.duplicate, "what was imported is a duplicate the next time",
            quoted(row.storedDescription));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Outcome outcome = readOf(input);
    const qint64 lines = lineCount(input);
    if (outcome.read) {
        checkRead(*outcome.read, lines);
        checkPlan(*outcome.read);
    } else {
        // An indented second line would continue the first one.
        const bool beginsCard = input.startsWith("BEGIN:VCARD\n")
            && (input.size() == 12 || (input[12] != ' ' && input[12] != '\t'));
        check(!beginsCard && !outcome.error.isEmpty(), "only a file without a card is refused",
            outcome.error);
    }
    // Past the longest line kept, adding bytes to lines could change what is cut off; UTF-16
    // is no longer UTF-16 with bytes put in.
    if (input.size() * 2 < MaxPropertyBytes && !input.startsWith("\xFF\xFE")
        && !input.startsWith("\xFE\xFF")) {
        const QString read = summary(outcome);
        check(
            summary(readOf(withCrLf(input))) == read, "CR LF and LF line ends read the same", read);
        check(summary(readOf("\xEF\xBB\xBF" + input)) == read,
            "a byte order mark in front changes nothing", read);
        if (!input.contains('\r')) {
            check(summary(readOf(QByteArray(input).replace('\n', '\r'))) == read,
                "CR and LF line ends read the same", read);
        }
    }
    return 0;
}
