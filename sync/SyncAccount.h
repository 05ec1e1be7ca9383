#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tavio::sync {

// The account as the settings file's [Sync] section holds it. The password never is there:
// either the command that prints it, or the Secret Service, holds it.
struct SyncAccount
{
    QUrl calendar; // Calendar=
    QString user; // User=
    QString passwordCommand; // PasswordCommand=; empty: the Secret Service
    QString trustedCertificate; // TrustedCertificate=, a SHA-256 fingerprint
    int timeoutSeconds = 30; // Timeout=, 1 to 600
    QUrl addressBook; // AddressBook=, read only; empty for none
};

// Nothing when no calendar or user is set up. A URL an older build stored with a user name or
// password in it is taken without them: User= names the user, and what the URL held is neither
// sent nor shown. Never throws.
std::optional<SyncAccount> LoadSyncAccount(const QString &iniPath);
// Writes Calendar=, User=, and PasswordCommand=, TrustedCertificate= and AddressBook= when set
// (removing them when not), changing no other line. Throws EIniFileException.
void SaveSyncAccount(const SyncAccount &account, const QString &iniPath);
// Removes every key SaveSyncAccount writes. Throws EIniFileException.
void ForgetSyncAccount(const QString &iniPath);

// How a text names a place: a server's address as typed, where text without a scheme counts as
// the web address it stands for (so that "anna:secret@host/" is no URL of the scheme "anna"
// keeping its password); or a calendar's or address book's name or URL, a URL only as written
// in full (so that a name such as "anna@work" is none).
enum class UrlText { Address, NameOrUrl };
// `text` shown without the user name and password it holds as a URL; nothing when it holds
// neither.
std::optional<QString> WithoutUserInfo(const QString &text, UrlText kind = UrlText::Address);

} // namespace tavio::sync
