#pragma once

#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace tavio {

// Runs `work(part)` for each part in [0, parts): part 0 on this thread, the others on threads of
// their own, and returns once every part is done. A thread that cannot be started leaves its
// part to this one. `work` must not throw: each part keeps its own failure for the caller.
template<typename Work>
void RunInParts(std::size_t parts, const Work &work)
{
    // Room made first: once a thread runs, nothing here may throw before it is joined.
    std::vector<std::thread> helpers;
    std::vector<std::size_t> leftOver;
    helpers.reserve(parts);
    leftOver.reserve(parts);
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back([&work, part] { work(part); });
        } catch (const std::system_error &) {
            leftOver.push_back(part);
        } catch (const std::bad_alloc &) {
            leftOver.push_back(part);
        }
    }
    if (parts > 0) {
        work(std::size_t { 0 });
    }
    for (const std::size_t part : leftOver) {
        work(part);
    }
    for (std::thread &helper : helpers) {
        helper.join();
    }
}

} // namespace tavio
