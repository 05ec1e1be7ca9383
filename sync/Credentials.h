#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>

namespace tavio::sync {

// Runs `command` with /bin/sh -c and returns the first line it prints, without the line end.
// Throws ESyncError when it fails, prints nothing, or runs longer than a minute; its own
// messages on stderr go to ours.
QString PasswordFromCommand(const QString &command);

// The password of `user` on the server of `calendar` in the desktop's Secret Service (through
// QtKeychain), blocking in a local event loop. Storing and forgetting throw ESyncSetupError,
// reading ESyncError, naming what failed: no Secret Service, a locked or refused keyring, no
// password stored. These and SecretServiceMissing must run on the application's own thread
// and throw ESyncError on any other: QtKeychain keeps one queue of jobs for the process, which
// a job on another thread leaves stuck, every later job waiting for good.
void StorePassword(const QUrl &calendar, const QString &user, const QString &password);
QString StoredPassword(const QUrl &calendar, const QString &user);
// StoredPassword without waiting, for a window: `done` gets the password, or the failure
// StoredPassword would throw, on this thread once the store answered; never once `context` is
// gone.
void RequestStoredPassword(const QUrl &calendar, const QString &user, QObject *context,
    std::function<void(const QString &password, const std::exception_ptr &failure)> done);
// Why no Secret Service answers to keep a password in (QtKeychain's error), or nothing when one
// does: asked before the user types a password that could not be kept, which takes a moment
// where storing it would wait long for a service that is not there.
std::optional<QString> SecretServiceMissing();
// Throws ESyncSetupError, naming --password-command, when SecretServiceMissing().
void CheckSecretService();
// A password that is not there is no failure.
void ForgetPassword(const QUrl &calendar, const QString &user);

} // namespace tavio::sync
