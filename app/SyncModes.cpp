/*
 * Turns the two sync switches into argument lists for a separately loaded module, which does the
 * actual syncing. Each mode works in two stages: the outer lambda checks the parsed options and
 * throws EUsageError on a bad combination, and the ModeRun it returns does the work later, when it
 * is given a Start. Both kinds of run end in runSync. The module gets its arguments by position,
 * the first word naming the action: off, setup or sync.
 */
#include "app/SyncModes.h"

#include "sync/SyncModule.h"

#include <QCommandLineParser>

#include <algorithm>

namespace tavio::cli {

namespace {

// A SHA-256 fingerprint: 32 bytes in hex, with or without colons.
bool isFingerprint(const QString &text)
{
    // Colons are dropped wherever they stand, so 32 pairs joined by 31 colons (95 characters)
    // shrink to the same 64 digits as the plain form. Only this copy is changed.
    QString hex = text;
    hex.remove(u':');
    if (hex.size() != 64) {
        return false;
    }
    return std::all_of(hex.cbegin(), hex.cend(), [](QChar c) { return isxdigit(c.toLatin1()); });
}

// The module's result becomes the result of the whole run.
int runSync(Start &start, const QStringList &arguments)
{
    start.useTerminal();
    return start.runModule(SyncModuleFile, SyncEntryName, arguments);
}

} // namespace

Mode SyncSetupMode()
{
    const QCommandLineOption option(QStringLiteral("sync-setup"),
        QStringLiteral("Sets up the calendar server account to sync the events with: URL is the "
                       "server's address (CalDAV); off forgets the account and its password."),
        QStringLiteral("URL|off"));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("With --sync-setup: the user name on the server."), QStringLiteral("NAME"));
    const QCommandLineOption calendar(QStringLiteral("calendar"),
        QStringLiteral("With --sync-setup: the calendar to sync, by its name or URL; without it, "
                       "the one named \"Anniversaries\", made when there is none."),
        QStringLiteral("NAME|URL"));
    const QCommandLineOption command(QStringLiteral("password-command"),
        QStringLiteral("With --sync-setup: a command that prints the password, run at each sync, "
                       "instead of the desktop's password store."),
        QStringLiteral("CMD"));
    const QCommandLineOption trust(QStringLiteral("trust-certificate"),
        QStringLiteral("With --sync-setup: accepts the server's certificate with this SHA-256 "
                       "fingerprint although it does not verify."),
        QStringLiteral("SHA256"));
    const QCommandLineOption addressBook(QStringLiteral("address-book"),
        QStringLiteral("With --sync-setup: an address book on the same account, by its name or "
                       "URL, whose birthdays and anniversaries each sync brings in (CardDAV; "
                       "only read)."),
        QStringLiteral("NAME|URL"));
    // The options are captured by copy because they are locals of this function, and the lambda
    // runs after it has returned.
    return Mode { option, { user, calendar, command, trust, addressBook },
        [=](const QCommandLineParser &parser) -> ModeRun {
            const QString url = parser.value(option);
            // The match is exact and case-sensitive: "OFF" would be taken as a URL.
            if (url == u"off") {
                if (parser.isSet(user) || parser.isSet(calendar) || parser.isSet(command)
                    || parser.isSet(trust) || parser.isSet(addressBook)) {
                    throw EUsageError(QStringLiteral("--sync-setup off takes no other option."));
                }
                return [](Start &start) { return runSync(start, { QStringLiteral("off") }); };
            }
            // Checked only after the off branch has returned, since off must not be asked for a
            // user.
            if (!parser.isSet(user) || parser.value(user).isEmpty()) {
                throw EUsageError(QStringLiteral("--sync-setup needs --user NAME."));
            }
            // A blank command is refused here because an empty string is what the module receives
            // when the option is left out; the two would look alike.
            if (parser.isSet(command) && parser.value(command).trimmed().isEmpty()) {
                throw EUsageError(QStringLiteral("--password-command needs a command."));
            }
            if (parser.isSet(trust) && !isFingerprint(parser.value(trust))) {
                throw EUsageError(QStringLiteral("--trust-certificate takes a SHA-256 "
                                                 "fingerprint (64 hexadecimal digits), not '%1'.")
                                      .arg(parser.value(trust)));
            }
            // The values are copied out now, so the run returned below holds plain strings and
            // doesn't depend on the parser still existing.
            const QString name = parser.value(user);
            const QString wanted = parser.value(calendar);
            const QString cmd = parser.value(command);
            // Passed on as typed, with any colons still in it.
            const QString print = parser.value(trust);
            if (parser.isSet(addressBook) && parser.value(addressBook).trimmed().isEmpty()) {
                throw EUsageError(QStringLiteral("--address-book needs a name or URL."));
            }
            // Trimmed before it is passed on, unlike the other values.
            const QString book = parser.value(addressBook).trimmed();
            return [=](Start &start) {
                // All seven places are always filled, since an option not given yields an empty
                // string. With only a URL and --user, the last four are empty; dropping one would
                // shift those after it.
                return runSync(
                    start, { QStringLiteral("setup"), url, name, wanted, cmd, print, book });
            };
        } };
}

Mode SyncMode()
{
    const QCommandLineOption allow(QStringLiteral("allow-mass-removal"),
        QStringLiteral("With --sync: removes here the events gone from the calendar all at once "
                       "(all of them, or more than half and more than 5), which a sync otherwise "
                       "holds back."));
    return Mode { QCommandLineOption(QStringLiteral("sync"),
                      QStringLiteral("Syncs the events with the calendar on the server set up "
                                     "with --sync-setup, both ways, once, and prints what it "
                                     "did.")),
        { allow }, [=](const QCommandLineParser &parser) -> ModeRun {
            // The path can't be added yet, because it comes from Start, which exists only when the
            // run begins.
            QStringList arguments { QStringLiteral("sync") };
            if (parser.isSet(allow)) {
                arguments.append(QStringLiteral("allow-mass-removal"));
            }
            return [arguments](Start &start) {
                // The captured list is const inside this lambda, so the path goes into a copy.
                QStringList run = arguments;
                // The path belongs straight after the action: { sync, allow-mass-removal } becomes
                // { sync, path, allow-mass-removal }, and without the option just { sync, path }.
                run.insert(1, start.dataFilePath());
                return runSync(start, run);
            };
        } };
}

} // namespace tavio::cli
