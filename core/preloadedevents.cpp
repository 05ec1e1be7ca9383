#include "core/preloadedevents.h"

#include <system_error>
#include <utility>

namespace tavio {

PreloadedEvents::PreloadedEvents(const QString &dataFilePath)
    : m_dataFilePath(dataFilePath)
{
    // Here, not on the thread: the list's collation is the system locale's, which is read on
    // the thread that will use the list.
    EventList events;
    try {
        m_thread = std::thread([this, path = m_dataFilePath, list = std::move(events)]() mutable {
            try {
                m_result = EventStore::preloadEvents(path, std::move(list));
            } catch (...) {
                // The load reads the file and reports; the thread must not end the process.
            }
        });
    } catch (const std::system_error &) {
        // Read by the load instead.
    }
}

PreloadedEvents::~PreloadedEvents()
{
    wait();
}

void PreloadedEvents::wait()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::optional<EventStore::Preloaded> PreloadedEvents::take()
{
    wait();
    return std::exchange(m_result, std::nullopt);
}

} // namespace tavio
