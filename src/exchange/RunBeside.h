// Work that runs on a thread of its own beside the caller's, for work that waits on the disk
// or on a core of its own (reading an archive through while it is synced), never on windows or
// tables: the caller takes its result with get().
#pragma once

#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

// Starts the work on a thread of its own; where no thread can be started, get() runs it in the
// caller's thread, so that the work is done either way.
template <class TWork>
std::future<std::invoke_result_t<TWork>> RunBeside(TWork work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}
