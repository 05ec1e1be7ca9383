#pragma once

#include "core/eventstore.h"

#include <QString>

#include <optional>
#include <thread>

namespace tavio {

// The data file read on a thread of its own while the windows are made, for the window's first
// load to take instead of reading it (EventStore::adoptEvents). Made where the run starts,
// before the application object, on the thread that will take the result.
class PreloadedEvents
{
public:
    // Starts reading; where no thread can be started, nothing is read ahead.
    explicit PreloadedEvents(const QString &dataFilePath);
    // Waits for the read, which never waits for a writer.
    ~PreloadedEvents();
    PreloadedEvents(const PreloadedEvents &) = delete;
    PreloadedEvents &operator=(const PreloadedEvents &) = delete;

    const QString &dataFilePath() const { return m_dataFilePath; }

    // Waits for the read to end; take() then answers at once.
    void wait();

    // Waits for the read and hands its result over, once: nullopt where it failed (the load
    // then reads the file itself and reports what it finds, as ever) and at a second call.
    std::optional<EventStore::Preloaded> take();

private:
    QString m_dataFilePath;
    // Written by the thread alone until it is joined.
    std::optional<EventStore::Preloaded> m_result;
    std::thread m_thread;
};

} // namespace tavio
