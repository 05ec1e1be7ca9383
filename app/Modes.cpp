#include "app/Modes.h"

#include "app/SyncModes.h"

#include "core/autostart.h"
#include "core/calendarexport.h"
#include "core/contactimport.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/eventdocument.h"
#include "core/eventstore.h"
#include "core/listing.h"
#include "core/settings.h"
#include "core/vcard.h"
#include "core/workflows.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace tavio::ui {

namespace {

// A mode's status once its report was printed or not.
int Printed(bool written)
{
    if (!written) {
        PrintError(QStringLiteral("Unable to write to standard output."));
        return ExitFailure;
    }
    return ExitSuccess;
}

Mode listMode()
{
    const QCommandLineOption tsv(QStringLiteral("tsv"),
        QStringLiteral("With --list: machine-readable lines without a header, "
                       "YYYY-MM-DD<TAB>days<TAB>years<TAB>description."));
    const QCommandLineOption days(QStringLiteral("days"),
        QStringLiteral("With --list: lists what is due within N days (0 to 365) instead of the "
                       "stored warning period, which stays as it is."),
        QStringLiteral("N"));
    const QCommandLineOption past(QStringLiteral("past"),
        QStringLiteral("With --list: first lists the events of the last N days (1 to 31)."),
        QStringLiteral("N"));
    return Mode { QCommandLineOption(QStringLiteral("list"),
                      QStringLiteral("Prints the reminders due within the warning period, one a "
                                     "line, in the window's order, and exits.")),
        { tsv, days, past }, [tsv, days, past](const QCommandLineParser &parser) -> ModeRun {
            std::optional<int> period;
            if (parser.isSet(days)) {
                period = NumberOption(QStringLiteral("days"), parser.value(days), 0, 365);
            }
            const int missed = parser.isSet(past)
                ? NumberOption(QStringLiteral("past"), parser.value(past), 1, 31)
                : 0;
            const ListingFormat format
                = parser.isSet(tsv) ? ListingFormat::Tsv : ListingFormat::Human;
            return [period, missed, format](Start &start) {
                start.useTerminal();
                const DueListing listing = ListDue(start.dataFilePath(), period, missed);
                const bool written = PrintOut(FormatListing(listing.entries, format));
                for (const QString &failure : listing.failures) {
                    PrintError(failure + u'.');
                }
                if (listing.beyondLastDay > 0) {
                    PrintError(QStringLiteral("note: %1 due after 31 December 9999, the last day "
                                              "there is, %2 not listed.")
                                   .arg(listing.beyondLastDay == 1
                                           ? QStringLiteral("1 event")
                                           : QStringLiteral("%1 events").arg(listing.beyondLastDay),
                                       listing.beyondLastDay == 1 ? QStringLiteral("is")
                                                                  : QStringLiteral("are")));
                }
                if (!listing.failures.isEmpty()) {
                    return ExitFailure;
                }
                if (!written) {
                    PrintError(QStringLiteral("Unable to write to standard output."));
                    return ExitFailure;
                }
                return ExitSuccess;
            };
        } };
}

Mode ifDueMode()
{
    return Mode { QCommandLineOption(QStringLiteral("if-due"),
                      QStringLiteral("Opens the window only when a reminder is due (or the data "
                                     "file cannot be read, to report it); otherwise exits.")),
        {}, [](const QCommandLineParser &) -> ModeRun {
            return [](Start &start) {
                // Decided before the windows are loaded: with nothing due, the program ends
                // without touching a window system.
                const DueListing listing = ListDue(start.dataFilePath());
                if (listing.entries.empty() && !listing.windowReports) {
                    return int(ExitSuccess);
                }
                return start.runWindows(WindowsMode::Window);
            };
        } };
}

Mode notifyMode()
{
    return Mode { QCommandLineOption(QStringLiteral("notify"),
                      QStringLiteral("Sends a desktop notification of the reminders due, which "
                                     "opens the window when clicked; sends nothing when none is "
                                     "due. What --autostart runs at login.")),
        {}, [](const QCommandLineParser &) -> ModeRun {
            return [](Start &start) {
                DueListing listing = ListDue(start.dataFilePath());
                if (listing.entries.empty() && listing.failures.isEmpty()) {
                    return int(ExitSuccess);
                }
                return start.runWindows(WindowsMode::Notification, std::move(listing));
            };
        } };
}

Mode backgroundMode()
{
    return Mode { QCommandLineOption(QStringLiteral("background"),
                      QStringLiteral("Stays running without a window and, once a day at the time "
                                     "[Notify] Time sets (09:00 unless set), sends a desktop "
                                     "notification of the events due; what --autostart runs at "
                                     "login.")),
        {}, [](const QCommandLineParser &) -> ModeRun {
            return [](Start &start) { return start.runBackground(); };
        } };
}

Mode autostartMode()
{
    const QCommandLineOption option(QStringLiteral("autostart"),
        QStringLiteral(
            "on: runs 'anniversaries --background' at every login, with the data file in "
            "use (an XDG autostart entry); off: no longer."),
        QStringLiteral("on|off"));
    return Mode { option, {},
        [option](const QCommandLineParser &parser) -> ModeRun {
            const QString value = parser.value(option);
            if (value != u"on" && value != u"off") {
                throw EUsageError(
                    QStringLiteral("--autostart takes 'on' or 'off', not '%1'.").arg(value));
            }
            const bool on = value == u"on";
            return [on](Start &start) {
                start.useTerminal();
                const QString entry = AutostartFilePath();
                bool written = true;
                if (on) {
                    EnableAutostart(start.dataFilePath());
                    written = PrintOut(
                        QStringLiteral("Anniversaries will start at login with the "
                                       "events of %1 (wrote %2).\n")
                            .arg(QFileInfo(start.dataFilePath()).absoluteFilePath(), entry)
                            .toUtf8());
                    if (QStandardPaths::findExecutable(ProgramName()).isEmpty()) {
                        PrintError(QStringLiteral("note: no program '%1' is on PATH, "
                                                  "so the login cannot start it until "
                                                  "it is installed.")
                                       .arg(ProgramName()));
                    }
                } else if (IsAutostartEnabled()) {
                    DisableAutostart();
                    written = PrintOut(QStringLiteral(
                        "Anniversaries will no longer start at login (removed %1).\n")
                                           .arg(entry)
                                           .toUtf8());
                } else {
                    DisableAutostart();
                    written = PrintOut(QStringLiteral("Anniversaries was not set to start at login "
                                                      "(there is no %1).\n")
                                           .arg(entry)
                                           .toUtf8());
                }
                return Printed(written);
            };
        } };
}

// Runs `work` on the file a mode was given, so that its failure names the file: the data file's
// messages do without, as there is only one of it.
template<typename Work>
auto WithFileName(const QString &fileName, Work work)
{
    try {
        return work();
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("%1: %2").arg(fileName, error.message()));
    }
}

// A date as the report shows it: as the window would, and said so when the year is not known.
QString reportDate(DayNumber date)
{
    const QString text = DateToText(date);
    return IsYearUnknown(date) ? text + QStringLiteral(" (year unknown)") : text;
}

QString reportRow(const ImportRow &row)
{
    QString line = reportDate(row.date) + QStringLiteral("  ") + row.storedDescription;
    if (row.originalDescription != row.storedDescription) {
        line += QStringLiteral("  (on the card: %1)").arg(row.originalDescription);
    }
    return WithoutControls(line + QStringLiteral(", line %1").arg(row.line));
}

// "1 event", "2 events".
QString eventCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 event") : QStringLiteral("%1 events").arg(count);
}

// Why an import cannot add `added` events where `room` more fit.
QString listFull(qsizetype added, qsizetype room)
{
    return QStringLiteral("The list cannot take %1: a list holds at most 1,000,000 events, and "
                          "%2 more would fit")
        .arg(eventCount(added))
        .arg(room <= 0 ? QStringLiteral("no") : QLocale::c().toString(room));
}

Mode importMode()
{
    const QCommandLineOption option(QStringLiteral("import"),
        QStringLiteral("Adds the birthdays and anniversaries of the contacts in FILE.vcf (vCard "
                       "2.1, 3.0 or 4.0) that the list does not hold yet, saves, and prints one "
                       "line per event added."),
        QStringLiteral("FILE.vcf"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
        QStringLiteral("With --import: prints what would be added, and saves nothing."));
    return Mode { option, { dryRun },
        [option, dryRun](const QCommandLineParser &parser) -> ModeRun {
            const QString contacts = parser.value(option);
            const bool save = !parser.isSet(dryRun);
            return [contacts, save](Start &start) {
                start.useTerminal();
                EventDocument document { EventStore(start.dataFilePath()) };
                // Nothing is added to a list that could not be read whole. Named, as the
                // contacts file is a file too.
                WithFileName(start.dataFilePath(), [&] { document.load(); });
                const ContactsImport import = WithFileName(
                    contacts, [&] { return PlanContactsImport(contacts, document.events()); });

                QByteArray report;
                for (const ImportRow &row : import.rows) {
                    const QString verb = row.chosen
                        ? (save ? QStringLiteral("added") : QStringLiteral("would add"))
                        : QStringLiteral("already in the list");
                    report += (verb + QStringLiteral(": ") + reportRow(row) + u'\n').toUtf8();
                }
                for (const SkippedItem &item : import.read.skipped) {
                    report += WithoutControls(QStringLiteral("skipped: line %1: %2")
                                                  .arg(item.line)
                                                  .arg(item.reason))
                                  .toUtf8()
                        + '\n';
                }
                const qsizetype added = import.chosenCount();
                const qsizetype known = import.knownCount();
                const qsizetype room = EventList::Capacity - document.events().Count();
                if (save && added > room) {
                    throw Exception(listFull(added, room));
                }
                const SaveOutcome outcome
                    = save ? SaveContactsImport(document, import).outcome : SaveOutcome();
                const QString file = QFileInfo(start.dataFilePath()).absoluteFilePath();
                QString summary = save ? QStringLiteral("Added %1 from %2 to %3")
                                             .arg(eventCount(added), contacts, file)
                                       : QStringLiteral("Would add %1 from %2 to %3")
                                             .arg(eventCount(added), contacts, file);
                summary += QStringLiteral("; %1 already in the list, %2 skipped.")
                               .arg(known)
                               .arg(import.read.skippedCount);
                if (!save) {
                    summary += QStringLiteral(" Nothing was saved (--dry-run).");
                }
                report += WithoutControls(summary).toUtf8() + '\n';
                if (!outcome.backupPath.isEmpty()) {
                    report += QStringLiteral("The data file was not read completely before; it was "
                                             "kept as %1.\n")
                                  .arg(outcome.backupPath)
                                  .toUtf8();
                }
                if (outcome.mergedChangesFromElsewhere) {
                    report += QByteArrayLiteral("Another program had changed the data file; its "
                                                "changes were kept.\n");
                }
                const bool written = PrintOut(report);
                if (!save && added > room) {
                    PrintError(listFull(added, room) + u'.');
                    return int(ExitFailure);
                }
                if (!outcome.calendarError.isEmpty()) {
                    PrintError(QStringLiteral("The calendar file %1 could not be brought up to "
                                              "date: %2.")
                                   .arg(outcome.calendarFile, outcome.calendarError));
                    return int(ExitFailure);
                }
                return Printed(written);
            };
        } };
}

Mode exportMode()
{
    const QCommandLineOption option(QStringLiteral("export"),
        QStringLiteral("Writes every event to FILE.ics as a yearly all-day event (iCalendar), "
                       "for any calendar to read."),
        QStringLiteral("FILE.ics"));
    return Mode { option, {},
        [option](const QCommandLineParser &parser) -> ModeRun {
            const QString calendar = parser.value(option);
            return [calendar](Start &start) {
                start.useTerminal();
                EventStore store(start.dataFilePath());
                // A calendar of part of the list would take the rest out of the user's
                // calendar.
                WithFileName(start.dataFilePath(), [&] { store.loadEvents(); });
                // Refusals name the file themselves.
                store.checkCalendarFile(calendar);
                const ExportReport exported
                    = WithFileName(calendar, [&] { return ExportEvents(store, calendar); });
                QByteArray report
                    = WithoutControls(QStringLiteral("Wrote %1 to %2.")
                                          .arg(eventCount(exported.written), exported.calendarFile))
                          .toUtf8()
                    + '\n';
                for (const QString &description : exported.leftOut) {
                    report += WithoutControls(QStringLiteral("Left out, as its date is outside the "
                                                             "range this program can export: %1")
                                                  .arg(description))
                                  .toUtf8()
                        + '\n';
                }
                return Printed(PrintOut(report));
            };
        } };
}

} // namespace

std::vector<Mode> ProgramModes()
{
    return { listMode(), ifDueMode(), notifyMode(), backgroundMode(), autostartMode(), importMode(),
        exportMode(), SyncSetupMode(), SyncMode() };
}

} // namespace tavio::ui
