/*
 * Keeps the sync account in the Sync section of an ini file and takes credentials out of URL text.
 * Loading gives an account only if the calendar URL and the user name are usable; the other
 * entries are optional and fall back to empty or default values. The password itself has no entry
 * here, only the command setting.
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

// An empty optional value removes its key, so a setting the user cleared does not linger from an
// earlier save.
void saveOrRemove(const QString &key, const QString &value, const QString &iniPath)
{
    if (value.isEmpty()) {
        RemoveSetting(Section, key, iniPath);
    } else {
        SaveSetting(Section, key, value, iniPath);
    }
}

QUrl storedUrl(const QString &key, const QString &iniPath)
{
    QUrl url(LoadSetting(Section, key, iniPath).trimmed());
    // A user name or password written into the URL in the file is dropped here and never reaches
    // the loaded account.
    url.setUserInfo(QString());
    return url;
}

} // namespace

std::optional<SyncAccount> LoadSyncAccount(const QString &iniPath)
{
    SyncAccount account;
    account.calendar = storedUrl(CalendarKey, iniPath);
    account.user = LoadSetting(Section, UserKey, iniPath);
    if (!account.calendar.isValid() || account.calendar.isEmpty() || account.user.isEmpty()) {
        return std::nullopt;
    }
    account.passwordCommand = LoadSetting(Section, CommandKey, iniPath);
    account.trustedCertificate = LoadSetting(Section, CertificateKey, iniPath).trimmed();
    const std::optional<qint32> timeout
        = ReadInteger(LoadSetting(Section, TimeoutKey, iniPath).trimmed());
    // Text that is no integer, or a value outside 1 to 600 such as 0 or 601, leaves the default of
    // SyncAccount in place.
    if (timeout && *timeout >= 1 && *timeout <= 600) {
        account.timeoutSeconds = *timeout;
    }
    // A missing or malformed address book leaves that field unset without refusing the account.
    if (const QUrl book = storedUrl(AddressBookKey, iniPath); book.isValid() && !book.isEmpty()) {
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

// Returns the text without its user info, or nullopt if none was found, in which case the caller's
// text can stand as it is.
std::optional<QString> WithoutUserInfo(const QString &text, UrlText kind)
{
    const QString given = text.trimmed();
    const QUrl url = kind == UrlText::Address ? QUrl::fromUserInput(given) : QUrl(given);
    if (!url.userInfo().isEmpty()) {
        return url.toString(QUrl::RemoveUserInfo);
    }
    if (kind == UrlText::Address && url.host().isEmpty()) {
        const QUrl web(QStringLiteral("https://") + given);
        if (!web.userInfo().isEmpty()) {
            // "//host/path": without the scheme it was given without.
            return web.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo).mid(2);
        }
    }
    return std::nullopt;
}

} // namespace tavio::sync
