/*
 * Describes --list with its modifiers and returns a run that writes the reminders to standard
 * output and failures and notes to standard error. Numbers are checked while the mode is prepared,
 * so a bad value is refused before the data file is read. The run finishes through endNow()
 * instead of returning a status.
 */
#include "app/Modes.h"

#include "core/listing.h"
#include "core/settings.h"

#include <QCommandLineParser>

#include <optional>

namespace tavio::cli {

Mode ListMode()
{
    const QCommandLineOption tsv(QStringLiteral("tsv"),
        QStringLiteral("With --list: machine-readable lines without a header, "
                       "YYYY-MM-DD<TAB>days<TAB>years<TAB>description."));
    const QCommandLineOption days(QStringLiteral("days"),
        QStringLiteral("With --list: lists the events fewer than N days away (0 to 365; 1 is "
                       "today only) instead of using the stored warning period, which stays as "
                       "it is."),
        QStringLiteral("N"));
    const QCommandLineOption past(QStringLiteral("past"),
        QStringLiteral("With --list: first lists the events of the last N days (1 to 31)."),
        QStringLiteral("N"));
    return Mode { QCommandLineOption(QStringLiteral("list"),
                      QStringLiteral("Prints the reminders due within the warning period, one a "
                                     "line, in the window's order, and exits.")),
        { tsv, days, past }, [tsv, days, past](const QCommandLineParser &parser) -> ModeRun {
            // Stays empty without --days, which keeps "not given" apart from a given 0.
            std::optional<int> period;
            if (parser.isSet(days)) {
                period = NumberOption(QStringLiteral("days"), parser.value(days), 0, 365);
            }
            // 0 can stand for "no --past" because the option itself accepts nothing below 1.
            const int missed = parser.isSet(past)
                ? NumberOption(QStringLiteral("past"), parser.value(past), 1, 31)
                : 0;
            const ListingFormat format
                = parser.isSet(tsv) ? ListingFormat::Tsv : ListingFormat::Human;
            // The return type is spelled out because the body has no return statement: it would
            // otherwise be deduced as void, which does not fit ModeRun.
            return [period, missed, format](Start &start) -> int {
                // No application object: nothing here needs one. The terminal installs no
                // translator, so the texts are the same without it; the date settings were read
                // before it would be made; and making it (the C library's locale, Qt's event
                // dispatcher) was a cost a short listing felt (docs/performance.md, "no
                // application object").
                const DueListing listing
                    = ListDue(start.dataFilePath(), period, missed, DataFileNaming::Named);
                // Written as it is made: a long listing is never held whole.
                const bool listed = WriteListing(listing.entries, format, &WriteOut);
                // FlushOut() stands first so that it runs even after a failed write; swapped, the
                // && would skip it. Buffered output may fail only at the flush, so both results
                // count.
                const bool written = FlushOut() && listed;
                for (const QString &failure : listing.failures) {
                    PrintError(failure + u'.');
                }
                // Tests whether --days was given, not its value: the hint is about the stored
                // period, which --days replaces, so "--days 0" brings no hint.
                if (!period) {
                    HintIfNothingReminded(listing.period, SettingsFilePath());
                }
                // The noun and the verb change together: 1 gives "1 event due after ... is not
                // listed", 3 gives "3 events due after ... are not listed".
                if (listing.beyondLastDay > 0) {
                    PrintError(QStringLiteral("note: %1 due after 31 December 9999, the last day "
                                              "there is, %2 not listed.")
                                   .arg(listing.beyondLastDay == 1
                                           ? QStringLiteral("1 event")
                                           : QStringLiteral("%1 events").arg(listing.beyondLastDay),
                                       listing.beyondLastDay == 1 ? QStringLiteral("is")
                                                                  : QStringLiteral("are")));
                }
                // endNow() does not return, so the order of these checks decides what is reported:
                // after a failure in the listing, a failed write gets no message of its own.
                if (!listing.failures.isEmpty()) {
                    start.endNow(ExitFailure);
                }
                if (!written) {
                    PrintError(QStringLiteral("Unable to write to standard output."));
                    start.endNow(ExitFailure);
                }
                // The process ends here without running destructors, so nothing may rely on
                // clean-up; the output was flushed above for that reason.
                start.endNow(ExitSuccess);
            };
        } };
}

} // namespace tavio::cli
