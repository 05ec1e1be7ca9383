#pragma once

#include "core/dates.h"
#include "core/events.h"
#include "core/preloadedevents.h"
#include "core/settings.h"
#include "support/Days.h"
#include "support/MessageRecorder.h"
#include "support/TestEnvironment.h"
#include "widgets/MessageBoxes.h"
#include "windows/Application.h"
#include "windows/Main.h"
#include "windows/Settavio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace tavio::test {

// An event as a test writes it into the data file.
struct Event
{
    QString description;
    DayNumber date;
};

inline void WriteDataFile(const QList<Event> &events)
{
    EventList list;
    for (const Event &event : events) {
        list.Insert(event.description, TavioItem(event.date));
    }
    SaveList(list, QStringLiteral("tavio.dat"));
}

inline QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's three windows in a fresh workspace on 1 March 1997, pattern dd/mm/yyyy, with
// every message recorded. Files are written before start(), which shows and activates the
// main window as a desktop would, so that it loads them.
struct WindowsFixture
{
    // `preloaded`: the data file as read ahead, as the program hands it to the windows.
    void start(PreloadedEvents *preloaded = nullptr)
    {
        windows = std::make_unique<windows::Application>(EventStore(), syncUi, preloaded);
        windows::TReminderFrm &main = windows->reminderFrm();
        windows->show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
    }

    windows::TReminderFrm &main() const { return windows->reminderFrm(); }
    windows::TSetUpFrm &setUp() const { return windows->setUpFrm(); }

    template<typename Widget>
    Widget *child(QWidget &window, const char *name) const
    {
        return window.findChild<Widget *>(QLatin1String(name));
    }

    ScopedWorkspace workspace;
    ScopedDateSettings dates { QStringLiteral("dd/mm/yyyy"), u'/' };
    FixedToday today { day(1997, 3, 1) };
    MessageRecorder recorder;
    widgets::ScopedMessageSink sink { recorder };
    // As the program has it, the module beside the windows (here, beside the test: none).
    windows::SyncUiSource syncUi = windows::SyncUiBesideWindows;
    std::unique_ptr<windows::Application> windows;
};

// Runs `inside` on the modal window once one is showing and active, while the modal loop the
// test starts runs; polls instead of waiting a fixed time.
inline void WhenModal(std::function<void(QWidget *)> inside)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inside = std::move(inside)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && QApplication::activeWindow() == modal) {
            poll->stop();
            poll->deleteLater();
            inside(modal);
        }
    });
    poll->start();
}

} // namespace tavio::test
