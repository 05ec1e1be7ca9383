#pragma once

#include "sync/SyncAccount.h"

#include <QDialog>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;

namespace tavio::windows {

// "Sync with a calendar server…": the account the window and --sync use, set up as
// --sync-setup does (the same discovery, the password in the Secret Service, a certificate that
// does not verify accepted only by its fingerprint), or forgotten with "Stop syncing". Every
// conversation with the server runs on a thread of its own; the dialog stays responsive and
// Cancel ends it. The password store is asked here, on the dialog's thread.
class SyncDialog final : public QDialog
{
    Q_OBJECT
public:
    // The account of `iniPath`, the settings file, is shown and changed.
    explicit SyncDialog(QString iniPath, QWidget *parent = nullptr);
    ~SyncDialog() override;

    // Handlers. They may throw; the connections run them through the error boundary.
    void FindBtnClick();
    void OKBtnClick();
    void StopBtnClick();
    void ServerUrlChange();

    // Whether the dialog ended with an account set up (OK) or forgotten (Stop syncing).
    bool accountChanged() const { return m_accountChanged; }
    bool isBusy() const { return m_thread != nullptr; }

private:
    // Set when the dialog closes, so that the server's answer is not waited for.
    using Cancel = std::shared_ptr<const std::atomic_bool>;
    // Runs `work` on a thread, then `done` here, or shows what it threw.
    void runInBackground(
        const QString &doing, std::function<void(const Cancel &)> work, std::function<void()> done);
    void finished();
    void showFailure(const std::exception_ptr &error);
    // Runs a step of the password store, showing its failure as the background's; false then.
    bool tryPasswordStore(const std::function<void()> &step);
    void setBusy(bool busy);
    // The account as the fields give it, without the calendar; throws ESyncSetupError.
    sync::SyncAccount accountFromFields() const;
    // Why a URL with a user name or password in it is refused; `shown` is the URL without them.
    QString userInfoRefusal(const QString &shown) const;
    // The password to use: typed, or the account's as stored.
    std::function<QString()> passwordSource(const sync::SyncAccount &account) const;

    QString m_iniPath;
    std::optional<sync::SyncAccount> m_stored;
    QLineEdit *m_serverUrl;
    QLabel *m_urlHint;
    QLineEdit *m_userName;
    QLineEdit *m_password;
    QComboBox *m_calendar;
    QLineEdit *m_addressBook;
    QPushButton *m_findBtn;
    QLabel *m_certificateLabel;
    QCheckBox *m_acceptCertificate;
    QLabel *m_status;
    QDialogButtonBox *m_buttons;
    QPushButton *m_stopBtn;

    QString m_offeredFingerprint;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    std::exception_ptr m_error;
    std::function<void()> m_done;
    bool m_accountChanged = false;
};

} // namespace tavio::windows
