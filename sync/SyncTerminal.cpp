/*
 * The command-line side of syncing: it sets up an account, forgets it, or runs one sync and prints
 * the report. The exported C function turns its arguments into strings and hands them to run(),
 * which picks the task by the first one. Setting up saves the account in the settings file, from
 * where the other two tasks load it; the password is kept apart, stored under the calendar's URL
 * and the user, or comes from a command. Sync errors become a message and an exit status in
 * reporting(), and the program's other exceptions go on to the exported function.
 */
#include "sync/SyncModule.h"

#include "core/dates.h"
#include "core/errors.h"
#include "core/listing.h"
#include "core/settings.h"
#include "core/terminal.h"
#include "sync/AddressBookSync.h"
#include "sync/CalendarSync.h"
#include "sync/Credentials.h"
#include "sync/Discovery.h"
#include "sync/SyncAccount.h"
#include "sync/SyncErrors.h"
#include "sync/SyncState.h"

#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace tavio::sync {

namespace {

// The password from the terminal without echo, or the first line of standard input when that
// is no terminal.
QString readPassword(const QString &prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved {};
    if (terminal) {
        // The prompt goes to standard error, so standard output carries only results even when it
        // is redirected. It has no line end, hence the flush.
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Only the echo is switched off. The terminal still collects a whole line, so backspace
        // works while the password is typed.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    // Bytes are gathered first and decoded together at the end, since one character may take
    // several of them in UTF-8. End of input ends the line too, so empty input gives an empty
    // password.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        line += char(c);
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter that ended the password was not echoed, so the cursor still stands behind the
        // prompt.
        std::fputs("\n", stderr);
    }
    // Piped input may end its line with CR LF; the CR left over would otherwise become part of the
    // password.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return QString::fromUtf8(line);
}

DavAccount davAccount(const SyncAccount &account, const QString &password)
{
    return { account.user, password, account.trustedCertificate, account.timeoutSeconds };
}

// A sync's failures end the run with status 1, a missing or unusable account with 2; either
// way one message.
template<typename Work>
int reporting(Work work)
{
    // Only sync errors are dealt with here. Other exceptions pass through to
    // anniversaries_run_sync, which prints them and returns ExitFailure.
    try {
        return work();
    } catch (const ESyncSetupError &error) {
        PrintError(error.message());
        return ExitUsage;
    } catch (const ESyncError &error) {
        PrintError(error.message());
        return ExitFailure;
    }
}

QString skipText(const ContactSkip &skip)
{
    switch (skip.kind) {
    case ContactSkip::Unreadable:
        return QStringLiteral("%1: %2").arg(skip.href, skip.detail);
    case ContactSkip::Line:
        return QStringLiteral("%1: line %2: %3").arg(skip.href).arg(skip.line).arg(skip.detail);
    case ContactSkip::TooLarge:
        // Shifting by 20 bits divides by 1048576, so a limit of 10485760 bytes is shown as 10 MB;
        // a fraction is dropped.
        return QStringLiteral("%1: larger than %2 MB").arg(skip.href).arg(skip.limitBytes >> 20);
    case ContactSkip::Outside:
        return skip.href + QStringLiteral(": not in the address book");
    }
    return skip.href;
}

QString countLine(const QString &side, const SyncReport &r, bool here)
{
    return QStringLiteral("%1: %2 added, %3 changed, %4 removed.")
        .arg(side)
        .arg(here ? r.addedHere : r.addedThere)
        .arg(here ? r.changedHere : r.changedThere)
        .arg(here ? r.removedHere : r.removedThere);
}

// A URL is stored in the settings file and printed at every sync, so it must carry no password;
// nor a user name, which --user gives.
void refuseUserInfo(const std::optional<QString> &shown)
{
    // An empty optional lets the text pass. A set one holds the form to show in the message, so
    // the text as the user typed it, with its password, is not printed.
    if (shown) {
        throw ESyncSetupError(QStringLiteral("A URL with a user name or password in it is "
                                             "refused, as the URL is stored and printed: give "
                                             "%1 and the user name with --user NAME.")
                                  .arg(*shown));
    }
}

int setUp(const QString &url, const QString &user, const QString &calendar, const QString &command,
    const QString &certificate, const QString &addressBook)
{
    // These checks come before the password is asked for, the server is contacted or anything is
    // stored. The calendar and the address book may each be given as a name or a URL, hence the
    // other mode for them.
    refuseUserInfo(WithoutUserInfo(url));
    refuseUserInfo(WithoutUserInfo(calendar, UrlText::NameOrUrl));
    refuseUserInfo(WithoutUserInfo(addressBook, UrlText::NameOrUrl));
    if (url.trimmed().isEmpty()) {
        throw ESyncSetupError(QStringLiteral("--sync-setup needs the server's URL, or off."));
    }
    SyncAccount account;
    account.user = user;
    account.passwordCommand = command;
    account.trustedCertificate = certificate;
    const QUrl start = QUrl::fromUserInput(url);
    try {
        DavClient::checkUrl(start);
    } catch (const ESyncError &error) {
        // A URL of a scheme no sync speaks is a command line the program cannot take; plain
        // http:// to another computer stays the sync's refusal.
        if (start.scheme() == u"http" && !start.host().isEmpty()) {
            // Passed on as it was caught, so reporting() ends with status 1; the other refusals
            // become an ESyncSetupError below and end with status 2.
            throw;
        }
        throw ESyncSetupError(error.message());
    }
    // An empty command means the password is to live in the keyring. Checking that before the
    // prompt and before any request means that an error here ends the set-up with nothing typed or
    // changed.
    if (command.isEmpty()) {
        CheckSecretService();
    }
    const QString password = command.isEmpty()
        ? readPassword(QStringLiteral("Password for %1 at %2: ").arg(user, start.host()))
        : PasswordFromCommand(command);
    DavClient client(davAccount(account, password));
    // The password is stored under the URL found here, so this has to come before StorePassword.
    // An error up to that point leaves the settings and the keyring as they were, though a
    // calendar may already have been made on the server.
    const ChosenCalendar chosen = FindCalendar(client, start, calendar);
    account.calendar = chosen.url;
    std::optional<ChosenCalendar> book;
    if (!addressBook.isEmpty()) {
        book = FindAddressBook(client, start, addressBook);
        account.addressBook = book->url;
    }
    // Comes before SaveSyncAccount, so when the keyring refuses the password, the settings still
    // name the earlier account.
    if (command.isEmpty()) {
        StorePassword(account.calendar, user, password);
    }
    const QString ini = SettingsFilePath();
    // A new account starts its sync afresh.
    if (const auto old = LoadSyncAccount(ini); old && old->calendar != account.calendar) {
        // An account with a password command never had its password put in the keyring by the
        // set-up, so there is nothing to forget.
        if (old->passwordCommand.isEmpty()) {
            try {
                ForgetPassword(old->calendar, old->user);
            } catch (const ESyncSetupError &) {
                // The old password staying behind in the keyring is no reason to refuse.
            }
        }
    }
    SaveSyncAccount(account, ini);
    PrintOut(QStringLiteral("%1 the calendar \"%2\" at %3 for %4; run --sync to sync.\n")
                 .arg(chosen.created ? QStringLiteral("Made and chose") : QStringLiteral("Chose"),
                     chosen.displayName, chosen.url.toString(), user)
                 .toUtf8());
    if (book) {
        PrintOut(QStringLiteral("Its birthdays and anniversaries come from the address book "
                                "\"%1\" at %2, which is only read.\n")
                     .arg(book->displayName, book->url.toString())
                     .toUtf8());
    }
    return int(ExitSuccess);
}

int switchOff()
{
    const QString ini = SettingsFilePath();
    const std::optional<SyncAccount> account = LoadSyncAccount(ini);
    // Having nothing to switch off counts as success, so the task can be run repeatedly.
    if (!account) {
        PrintOut(QByteArrayLiteral("No calendar server account was set up.\n"));
        return int(ExitSuccess);
    }
    // The password goes first, as the account's record supplies the calendar and user it is found
    // by. If forgetting it throws, the account stays in the settings and the task can be run
    // again.
    if (account->passwordCommand.isEmpty()) {
        ForgetPassword(account->calendar, account->user);
    }
    ForgetSyncAccount(ini);
    PrintOut(QStringLiteral("Forgot the account %1 at %2; what the server holds stays there.\n")
                 .arg(account->user, account->calendar.toString())
                 .toUtf8());
    return int(ExitSuccess);
}

int syncOnce(const QString &dataFile, MassRemoval removal)
{
    const std::optional<SyncAccount> account = LoadSyncAccount(SettingsFilePath());
    if (!account) {
        throw ESyncSetupError(QStringLiteral("No calendar server account is set up; run "
                                             "--sync-setup URL --user NAME first."));
    }
    SyncJob job = AccountJob(*account, dataFile);
    job.massRemoval = removal;
    SyncReport report;
    try {
        report = RunSync(job);
    } catch (const EMassRemovalError &held) {
        // Turned into an ESyncError so that reporting() ends with status 1, with the two ways on
        // added in terms of the command line. The removal is held only when this run was not given
        // allow-mass-removal.
        throw ESyncError(held.message()
            + QStringLiteral(". Run --sync --allow-mass-removal to remove them here too, or "
                             "--sync again to send them back"));
    }
    QStringList lines;
    lines.append(QStringLiteral("Synced %1 with %2.")
                     .arg(QFileInfo(dataFile).absoluteFilePath(), account->calendar.toString()));
    lines.append(countLine(QStringLiteral("Here"), report, true));
    lines.append(countLine(QStringLiteral("There"), report, false));
    // The address book is optional, and an account set up without one has an empty URL here; its
    // counts are then left out instead of shown as zeros.
    if (account->addressBook.isValid() && !account->addressBook.isEmpty()) {
        lines.append(QStringLiteral("From the address book: %1 added, %2 changed, %3 removed.")
                         .arg(report.contactsAdded)
                         .arg(report.contactsChanged)
                         .arg(report.contactsRemoved));
        for (const ContactSkip &skip : report.contactsSkipped) {
            lines.append(QStringLiteral("Skipped in the address book: ") + skipText(skip) + u'.');
        }
    }
    for (const QString &conflict : report.conflicts) {
        lines.append(QStringLiteral("Conflict: ") + conflict + u'.');
    }
    for (const QString &item : report.leftAlone) {
        lines.append(QStringLiteral("Left alone on the server: ") + item + u'.');
    }
    for (const QString &event : report.notSent) {
        lines.append(
            QStringLiteral("Not sent, as its date is no day a calendar can hold: ") + event);
    }
    for (const QString &event : report.untitled) {
        lines.append(
            QStringLiteral("Not sent, as a calendar would show it without a title: ") + event);
    }
    if (report.mergedChangesFromElsewhere) {
        lines.append(
            QStringLiteral("Another program had changed the data file; its changes were kept."));
    }
    QByteArray out;
    for (const QString &line : std::as_const(lines)) {
        // Descriptions, hrefs and reasons can come from the server, so every line goes through
        // WithoutControls before it reaches the terminal. The line end is added afterwards,
        // outside the text that is filtered.
        out += WithoutControls(line).toUtf8() + '\n';
    }
    PrintOut(out);
    // Conflicts, skipped cards and events not sent are reported but do not change the status: a
    // sync that ran to its end counts as success.
    return int(ExitSuccess);
}

int run(const QStringList &arguments)
{
    const QString what = arguments.value(0);
    // The task's name and six values in the order of setUp()'s parameters. All must be there: an
    // option not given is passed as an empty string, which setUp() takes as no command or no
    // address book.
    if (what == u"setup" && arguments.size() == 7) {
        return reporting([&] {
            return setUp(
                arguments[1], arguments[2], arguments[3], arguments[4], arguments[5], arguments[6]);
        });
    }
    if (what == u"off") {
        return reporting([] { return switchOff(); });
    }
    // The third argument is accepted only in this exact wording. Anything else there, or a fourth
    // argument, leads to the usage error below, so a misspelt permission does not start a sync.
    const bool allowed = arguments.size() == 3 && arguments[2] == u"allow-mass-removal";
    if (what == u"sync" && (arguments.size() == 2 || allowed)) {
        NormaliseDatePattern();
        return reporting([&] {
            return syncOnce(arguments[1], allowed ? MassRemoval::Allow : MassRemoval::Hold);
        });
    }
    PrintError(QStringLiteral("The sync module was given no task it knows."));
    return ExitUsage;
}

} // namespace

} // namespace tavio::sync

// C linkage and default visibility keep the symbol findable under this plain name. The
// static_assert ties the signature to SyncEntry, so changing one without the other does not
// compile.
extern "C" __attribute__((visibility("default"))) int anniversaries_run_sync(
    int count, const char *const *arguments)
{
    static_assert(std::is_same_v<decltype(&anniversaries_run_sync), SyncEntry>);
    QStringList list;
    try {
        for (int i = 0; i < count; ++i) {
            list.append(QString::fromUtf8(arguments[i]));
        }
        return tavio::sync::run(list);
    } catch (const tavio::Exception &error) {
        // The sync's own files name themselves; what names no file is the data file's.
        tavio::PrintError(
            (list.value(0) == u"sync" ? tavio::NamingFile(list.value(1), error) : error.message())
            + u'.');
    } catch (const std::bad_alloc &) {
        tavio::PrintError(tavio::EOutOfMemory().message() + u'.');
    }
    // Reached only after one of the handlers above has printed its message; otherwise the status
    // comes from run().
    return tavio::ExitFailure;
}
