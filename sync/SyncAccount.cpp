/*
 * Loads, saves and forgets the sync account in the [Sync] section of the settings file whose path
 * each call is given. Loading yields an account once a valid calendar URL and a user are there,
 * and falls back to defaults for the rest. Saving and forgetting work on the same keys; Timeout is
 * just read here, so it survives both.
 */
#include "sync/SyncAccount.h"

#include "core/settings.h"

namespace tavio::sync {

namespace {

const QString Section = QStringLiteral("Sync");
const QString CalendarKey = QStringLiteral("Calendar");
const QString UserKey = QStringLiteral("User");
const QString CommandKey = QStringLiteral("PasswordCommand");
const QString CertificateKey = QStringLiteral("TrustedCertificate");
const QString TimeoutKey = QStringLiteral("Timeout");
const QString AddressBookKey = QStringLiteral("AddressBook");

void saveOrRemove(const QString &key, const QString &value, const QString &iniPath)
{
    // An emptied value takes its key away, so that an old command or certificate does not come
    // back at the next load.
    if (value.isEmpty()) {
        RemoveSetting(Section, key, iniPath);
    } else {
        SaveSetting(Section, key, value, iniPath);
    }
}

} // namespace

std::optional<SyncAccount> LoadSyncAccount(const QString &iniPath)
{
    SyncAccount account;
    account.calendar = QUrl(LoadSetting(Section, CalendarKey, iniPath).trimmed());
    account.user = LoadSetting(Section, UserKey, iniPath);
    if (!account.calendar.isValid() || account.calendar.isEmpty() || account.user.isEmpty()) {
        return std::nullopt;
    }
    account.passwordCommand = LoadSetting(Section, CommandKey, iniPath);
    account.trustedCertificate = LoadSetting(Section, CertificateKey, iniPath).trimmed();
    const std::optional<qint32> timeout
        = ReadInteger(LoadSetting(Section, TimeoutKey, iniPath).trimmed());
    // A value that does not read as an integer, or lies outside the range, such as 0 or 601,
    // leaves the default of 30 seconds in place.
    if (timeout && *timeout >= 1 && *timeout <= 600) {
        account.timeoutSeconds = *timeout;
    }
    // An unusable address book URL is dropped without giving up the account.
    if (const QUrl book(LoadSetting(Section, AddressBookKey, iniPath).trimmed());
        book.isValid() && !book.isEmpty()) {
        account.addressBook = book;
    }
    return account;
}

void SaveSyncAccount(const SyncAccount &account, const QString &iniPath)
{
    SaveSetting(Section, CalendarKey, account.calendar.toString(), iniPath);
    SaveSetting(Section, UserKey, account.user, iniPath);
    saveOrRemove(CommandKey, account.passwordCommand, iniPath);
    saveOrRemove(CertificateKey, account.trustedCertificate, iniPath);
    saveOrRemove(AddressBookKey, account.addressBook.toString(), iniPath);
}

void ForgetSyncAccount(const QString &iniPath)
{
    for (const QString &key :
        { CalendarKey, UserKey, CommandKey, CertificateKey, AddressBookKey }) {
        RemoveSetting(Section, key, iniPath);
    }
}

} // namespace tavio::sync
