/*
 * Loads the event list, plans which contacts from a vCard file or standard input are to be added,
 * saves them unless it is a dry run, and prints a report. The list is loaded first because the
 * plan is made against it, and the free room is checked before anything is saved. Report lines are
 * gathered in one buffer and printed after the save, so a save that throws leaves no "added" line
 * on standard output.
 */
#include "app/CalendarModule.h"
#include "app/Mode.h"

#include "core/contactimport.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/eventdocument.h"
#include "core/eventstore.h"
#include "core/listing.h"
#include "core/settings.h"
#include "core/vcard.h"
#include "core/workflows.h"

#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <unistd.h>

namespace tavio::cli {

namespace {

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
    // Applied to the finished line, so that it covers the text taken from the card too; the caller
    // adds the line break afterwards.
    return WithoutControls(line + QStringLiteral(", line %1").arg(row.line));
}

// The contacts from standard input, read to its end.
VCardRead readVCardFromStandardInput()
{
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A signal that arrives before any data makes read() fail with EINTR; no input is lost, so
        // the read is simply repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw EInOutError::fromErrno(errno);
        }
        // Only zero means the end of input. A pipe may deliver fewer bytes than the buffer holds,
        // so a short read must not end the loop.
        if (got == 0) {
            break;
        }
        bytes.append(buffer, got);
    }
    return ReadVCard(bytes);
}

// The import of `contacts`, or of standard input for "-", into `list`.
ContactsImport planImport(const QString &contacts, const EventList &list)
{
    if (contacts != StandardStream) {
        return PlanContactsImport(contacts, list);
    }
    // The rows start empty because they are planned from the events just read, which have to be in
    // place first.
    ContactsImport import { QStringLiteral("standard input"), readVCardFromStandardInput(), {} };
    import.rows = PlanImport(list, import.read.events);
    return import;
}

// Why an import cannot add `added` events where `room` more fit.
QString listFull(qsizetype added, qsizetype room)
{
    // A list that is full or over its limit gives "no more would fit". Other counts use the C
    // locale, so the message does not vary with the user's.
    return QStringLiteral("The list cannot take %1: a list holds at most 1,000,000 events, and "
                          "%2 more would fit")
        .arg(EventCount(added))
        .arg(room <= 0 ? QStringLiteral("no") : QLocale::c().toString(room));
}

} // namespace

// Returns the exit status of the whole import. A data file or contacts file that cannot be read
// ends it with an exception, before any report is printed.
int RunImport(const QString &dataFilePath, const QString &contacts, bool save)
{
    EventDocument document { EventStore(dataFilePath) };
    // Nothing is added to a list that could not be read whole. Named, as the contacts file is
    // a file too.
    WithFileName(dataFilePath, [&] { document.load(); });
    const QString contactsName
        = contacts == StandardStream ? QStringLiteral("standard input") : contacts;
    const ContactsImport import
        = WithFileName(contactsName, [&] { return planImport(contacts, document.events()); });

    QByteArray report;
    for (const ImportRow &row : import.rows) {
        const QString verb = row.chosen
            ? (save ? QStringLiteral("added") : QStringLiteral("would add"))
            : QStringLiteral("already in the list");
        report += (verb + QStringLiteral(": ") + reportRow(row) + u'\n').toUtf8();
    }
    for (const SkippedItem &item : import.read.skipped) {
        report += WithoutControls(
                      QStringLiteral("skipped: line %1: %2").arg(item.line).arg(item.reason))
                      .toUtf8()
            + '\n';
    }
    const qsizetype added = import.chosenCount();
    const qsizetype known = import.knownCount();
    const qsizetype room = EventList::Capacity - document.events().Count();
    // With 999,998 events held, the room is 2: saving 5 more throws here, before the list is
    // changed. A dry run carries on, so the user still sees the rows, and fails after the report.
    if (save && added > room) {
        throw Exception(listFull(added, room));
    }
    const SaveOutcome outcome = save ? SaveContactsImport(document, import).outcome : SaveOutcome();
    const QString file = QFileInfo(dataFilePath).absoluteFilePath();
    QString summary = save
        ? QStringLiteral("Added %1 from %2 to %3").arg(EventCount(added), contactsName, file)
        : QStringLiteral("Would add %1 from %2 to %3").arg(EventCount(added), contactsName, file);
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
    HintIfNothingReminded(SettingsFilePath());
    // The dry run's counterpart of the check before saving: it exits with failure because the same
    // import with saving would be refused.
    if (!save && added > room) {
        PrintError(listFull(added, room) + u'.');
        return int(ExitFailure);
    }
    // The save has returned by now, so the report stands; the exit status still signals failure
    // because the calendar file is out of step.
    if (!outcome.calendarError.isEmpty()) {
        PrintError(QStringLiteral("The calendar file %1 could not be brought up to "
                                  "date: %2.")
                       .arg(outcome.calendarFile, outcome.calendarError));
        return int(ExitFailure);
    }
    return Printed(written);
}

} // namespace tavio::cli
