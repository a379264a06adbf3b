#pragma once
// Long text work (cutting a downloaded page) on a pool thread while the
// calling window thread keeps handling its events, so a window never stands
// still while a big page is taken apart.
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace platform {

// Runs job on a pool thread (of `pool`, by default the application's) and
// lets this thread's events run until it ends. Returns false as soon as
// stopped() (asked every few milliseconds) says so: the job then ends on its
// own and whatever it leaves is dropped. The job must own everything it
// touches.
bool RunOffThread(std::function<void()> job, const std::function<bool()> &stopped = {}, QThreadPool *pool = nullptr);

// The same for a job with a result: the result, or nothing when stopped.
template <class T>
std::optional<T> ComputeOffThread(std::function<T()> work, const std::function<bool()> &stopped = {})
{
    auto result = std::make_shared<std::optional<T>>();
    if (!RunOffThread([work = std::move(work), result] { *result = work(); }, stopped))
        return std::nullopt;
    return std::move(*result);
}

} // namespace platform
