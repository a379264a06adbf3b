/*
 * Runs a job on a pool thread while a local event loop polls every 5 ms for its end or a stop.
 */
#include "platform/offthread.h"

#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace platform {

bool RunOffThread(std::function<void()> job, const std::function<bool()> &stopped, QThreadPool *pool)
{
    // Shared, so the job can still set it after a stopped caller has returned.
    auto done = std::make_shared<std::atomic<bool>>(false);
    (pool ? pool : QThreadPool::globalInstance())->start([job = std::move(job), done] {
        job();
        done->store(true);
    });
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (done->load() || (stopped && stopped()))
            loop.quit();
    });
    watch.start();
    if (!done->load())
        loop.exec();
    return done->load();
}

} // namespace platform
