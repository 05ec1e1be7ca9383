#pragma once

#include "core/listing.h"

#include <QObject>
#include <QString>

#include <memory>

class NotificationsProxy;
class QTimer;

namespace tavio::windows {

class Application;

// The notification and what follows it. Its "default" action (a click) opens the main window
// on the same data file; the process's event loop ends when the notification is closed, when the
// window is quit, or, when nothing happens, after WaitLimit, closing the notification first so
// that no action is left that nothing answers. Without a display the notification offers no
// action and nothing follows it.
class ReminderNotification final : public QObject
{
    Q_OBJECT
public:
    static constexpr int ExpireTimeout = 2 * 60 * 1000; // ms, what the server is asked for
    static constexpr int WaitLimit = 5 * 60 * 1000; // ms

    // Sends nothing yet. `canOpenWindow`: whether a window could be shown, on a display.
    ReminderNotification(QString dataFilePath, const DueListing &listing, bool canOpenWindow,
        QObject *parent = nullptr);
    ~ReminderNotification() override;

    // Sends it to org.freedesktop.Notifications on the session bus. False when that fails: no
    // bus, no such service, or an error answer.
    bool send();
    // After a send(): whether anything can follow, the notification offering its action.
    bool waits() const { return m_offersWindow; }

private:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);
    void waitLimitReached();

    QString m_dataFilePath;
    QString m_summary;
    std::vector<ListingEntry> m_entries;
    bool m_canOpenWindow;
    bool m_offersWindow = false;
    uint m_id = 0;
    std::unique_ptr<NotificationsProxy> m_proxy;
    QTimer *m_waitLimit;
    std::unique_ptr<Application> m_windows;
};

} // namespace tavio::windows
