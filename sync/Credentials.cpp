/*
 * Gets the account password from a shell command or from the desktop's Secret Service through
 * QtKeychain. The command is run as a child process and its first output line taken. The blocking
 * keychain calls build a job on the stack and hand it to finish(), which spins a local event loop
 * until the job ends, after which the caller reads the job's error. RequestStoredPassword starts a
 * heap job instead and reports through a callback. Storing, reading and forgetting share one
 * service name and one key format, so they meet at the same entry.
 */
#include "sync/Credentials.h"

#include "sync/SyncErrors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QThread>

#include <qt6keychain/keychain.h>

namespace tavio::sync {

namespace {

// Part of what identifies each stored entry: with another value here, passwords already stored
// would no longer be found.
const QString Service = QStringLiteral("Anniversaries calendar sync");

// The key is the user, "@" and the URL without user information. The URL's text counts as it
// stands, so the same calendar with and without a closing "/" has two different entries.
QString keyOf(const QUrl &calendar, const QString &user)
{
    return user + u'@' + calendar.toString(QUrl::RemoveUserInfo);
}

// QtKeychain queues every job of the process in one object, made on the thread that starts the
// first job and told of each job's end there: a job of another thread leaves that queue waiting
// for a thread that may be gone, and every later job waits with it, for good.
void checkThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    // Without an application object there is no thread to compare with, so that case is refused
    // too.
    if (!application || QThread::currentThread() != application->thread()) {
        throw ESyncError(QStringLiteral("The password store is asked only from the "
                                        "application's own thread."));
    }
}

// Shared by the blocking and the callback reader, so that both report a failure in the same words.
ESyncError readFailure(const QKeychain::Job &job)
{
    return ESyncError(QCoreApplication::translate("tavio::Sync",
        "The password could not be read from the desktop's "
        "Secret Service (%1); set up the account again.")
                          .arg(job.errorString()));
}

// Runs a QtKeychain job to its end.
void finish(QKeychain::Job &job)
{
    // Checked before the job starts, since a job queued from the wrong thread could not be taken
    // back.
    checkThread();
    // The job lives on the caller's stack and its error and text are read after it finished, so it
    // must not delete itself.
    job.setAutoDelete(false);
    // Without a keyring the job then fails, where the fallback would keep the password in plain
    // settings.
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input is held back while waiting, so a click cannot start a second operation inside
    // this one; other events still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QString PasswordFromCommand(const QString &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The command shares our standard input, so it can ask the user for a passphrase on the
    // terminal.
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), command });
    if (!process.waitForStarted() || !process.waitForFinished(60'000)) {
        // The child is killed and then waited for, so that no running process is left when
        // `process` is destroyed by the throw.
        process.kill();
        process.waitForFinished();
        throw ESyncError(QCoreApplication::translate(
            "tavio::Sync", "The password command did not run to its end."));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw ESyncError(QCoreApplication::translate(
            "tavio::Sync", "The password command failed (exit status %1).")
                             .arg(process.exitCode()));
    }
    const QByteArray output = process.readAllStandardOutput();
    // Lines after the first are ignored. From "hunter2\r\nmore\n" the newline is found at 8, the
    // first 8 bytes are "hunter2\r", and dropping the carriage return leaves "hunter2".
    QByteArray line = output.left(output.indexOf('\n'));
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    // An empty first line fails even when later lines hold text.
    if (line.isEmpty()) {
        throw ESyncError(QCoreApplication::translate(
            "tavio::Sync", "The password command printed no password."));
    }
    return QString::fromUtf8(line);
}

std::optional<QString> SecretServiceMissing()
{
    // Reading a name never stored tells a missing keyring from a working one.
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(QStringLiteral("probe"));
    finish(job);
    // EntryNotFound is the expected answer of a working keyring and counts as success. Errors not
    // named here, such as a denied access, also return nothing and are left for the real read or
    // write to report.
    if (job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented
        || job.error() == QKeychain::OtherError) {
        return job.errorString();
    }
    return std::nullopt;
}

void CheckSecretService()
{
    if (const std::optional<QString> missing = SecretServiceMissing()) {
        throw ESyncSetupError(QCoreApplication::translate("tavio::Sync",
            "No desktop Secret Service answers to keep the "
            "password in (%1). Give --password-command "
            "instead: a command that prints the password.")
                                  .arg(*missing));
    }
}

void StorePassword(const QUrl &calendar, const QString &user, const QString &password)
{
    QKeychain::WritePasswordJob job(Service);
    job.setKey(keyOf(calendar, user));
    job.setTextData(password);
    finish(job);
    if (job.error() != QKeychain::NoError) {
        throw ESyncSetupError(QCoreApplication::translate("tavio::Sync",
            "The password could not be stored in the desktop's "
            "Secret Service (%1). Give --password-command "
            "instead: a command that prints the password.")
                                  .arg(job.errorString()));
    }
}

QString StoredPassword(const QUrl &calendar, const QString &user)
{
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(keyOf(calendar, user));
    finish(job);
    if (job.error() != QKeychain::NoError) {
        throw readFailure(job);
    }
    return job.textData();
}

void RequestStoredPassword(const QUrl &calendar, const QString &user, QObject *context,
    std::function<void(const QString &password, const std::exception_ptr &failure)> done)
{
    checkThread();
    // Deleted after it finished, or with `context`.
    auto *job = new QKeychain::ReadPasswordJob(Service, context);
    job->setInsecureFallback(false);
    job->setKey(keyOf(calendar, user));
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
        if (job->error() != QKeychain::NoError) {
            // Nobody could catch a throw out of a slot run by the event loop, so the failure
            // travels as an exception_ptr for the receiver to rethrow.
            done({}, std::make_exception_ptr(readFailure(*job)));
        } else {
            done(job->textData(), nullptr);
        }
    });
    job->start();
}

void ForgetPassword(const QUrl &calendar, const QString &user)
{
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(keyOf(calendar, user));
    finish(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        throw ESyncSetupError(QCoreApplication::translate("tavio::Sync",
            "The password could not be removed from the "
            "desktop's Secret Service (%1).")
                                  .arg(job.errorString()));
    }
}

} // namespace tavio::sync
