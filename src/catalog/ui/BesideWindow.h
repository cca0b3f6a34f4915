#pragma once
// Long reads of a disk (an update's scan, a check, recognising a disk) run on a thread of their
// own while the window goes on handling its messages, so that it repaints and its LED and percent
// bar move. The caller disables what must not start a second run meanwhile.

#include "catalog/CatalogAppend.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <utility>

namespace korvan::ui {

// Runs work(progress) on a thread of its own and returns its result. Until it ends, breathe runs
// every few tens of milliseconds on this thread with the latest position (CatalogAddProgress of
// what progress was last told; -1 before that). progress may be called from any thread.
template <typename Work> auto RunBesideWindow(Work&& work, const std::function<void(int position)>& breathe)
{
    std::atomic<int> position{-1};
    const std::function<void(std::size_t, std::size_t)> progress =
        [&position](std::size_t done, std::size_t total) { position.store(CatalogAddProgress(done, total)); };
    auto result = std::async(std::launch::async, [&work, &progress] { return work(progress); });
    while (result.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready)
        breathe(position.load());
    return result.get();
}

} // namespace korvan::ui
