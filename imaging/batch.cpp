#include "imaging/batch.h"

#include "imaging/batchreport.h"

#include "common/dib.h"
#include "platform/heap.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

namespace imaging {

namespace {

// Runs while the future is not ready, letting the window's events run.
template <typename T>
T waitLive(QFuture<T> future)
{
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    return future.result();
}

} // namespace

namespace {

// A picture made and encoded, its file not yet written.
struct Encoded {
    BatchOutcome outcome;
    QByteArray data;
    bool encoded = false;
};

Encoded makeEncoded(const QString &source, const PipelineSettings &settings, bool bmp, int quality)
{
    Encoded e;
    BatchOutcome &o = e.outcome;
    o.result = ProcessPicture(source, settings);
    if (!o.result.ok)
        return e;
    if (bmp) {
        DibSection section;
        section.CreateFromPicture(o.result.image);
        e.encoded = !section.isEmpty();
        if (e.encoded)
            e.data = EncodeBmp(section);
        else
            o.saveError = QStringLiteral("内存不足，无法处理这张图片");
    } else {
        e.encoded = EncodeJpeg(o.result.image, quality, &e.data, &o.saveError);
    }
    return e;
}

BatchOutcome writeEncoded(Encoded e, const QString &output)
{
    if (e.encoded) {
        e.outcome.file = std::make_shared<platform::StagedFile>(output);
        e.outcome.written = e.outcome.file->write(e.data, &e.outcome.saveError);
    }
    return std::move(e.outcome);
}

} // namespace

BatchOutcome MakeBatchOutput(const QString &source, const PipelineSettings &settings, bool bmp, int quality,
                             const QString &output)
{
    return writeEncoded(makeEncoded(source, settings, bmp, quality), output);
}

qint64 DefaultBatchMemoryBudget()
{
    const qint64 memory = platform::physicalMemoryBytes();
    const qint64 mb = qint64(1024) * 1024;
    const qint64 quarter = memory > 0 ? memory / 4 : 512 * mb;
    return qBound(512 * mb, quarter, 1536 * mb);
}

BatchQueue::BatchQueue(const QStringList &sources, const QString &folder, const PipelineSettings &settings, bool bmp,
                       int quality, qint64 budgetBytes, int threads)
    : m_sources(sources)
    , m_folder(folder)
    , m_settings(settings)
    , m_bmp(bmp)
    , m_quality(quality)
    , m_budget(budgetBytes)
    , m_threads(threads > 0 ? threads : 2 * qMax(1, QThreadPool::globalInstance()->maxThreadCount()))
    , m_receiver(std::make_unique<QObject>())
{
    m_pool.setMaxThreadCount(m_threads);
    m_writers.setMaxThreadCount(m_threads);
}

BatchQueue::~BatchQueue()
{
    for (QFuture<BatchOutcome> &f : m_jobs)
        if (f.isValid())
            f.waitForFinished();
    m_receiver.reset();
}

qint64 BatchQueue::held(int i) const
{
    if (!m_done.at(i))
        return m_estimates.at(i);
    // What a finished picture keeps until it is taken: its result (the
    // encoded file is already on disk).
    return qMax<qint64>(m_jobs.at(i).result().result.image.sizeInBytes(), 0);
}

void BatchQueue::made(int i)
{
    if (i < m_taken || m_made.at(i))
        return; // already taken, and counted out then
    m_made[i] = true;
    --m_running;
    startMore();
}

void BatchQueue::finished(int i)
{
    if (i < m_taken || m_done.at(i))
        return;
    m_inFlight -= m_estimates.at(i);
    m_done[i] = true;
    m_inFlight += held(i);
}

void BatchQueue::startMore()
{
    while (m_jobs.size() < m_sources.size() && m_running < m_threads && int(m_jobs.size()) - m_taken < kMostAhead) {
        const int i = int(m_jobs.size());
        if (m_estimates.size() <= i)
            m_estimates << EstimatePictureMemory(m_sources.at(i), m_settings);
        const qint64 need = m_estimates.at(i);
        // One picture always goes, however large; others wait for room.
        if (m_inFlight > 0 && m_inFlight + need > m_budget)
            break;
        m_inFlight += need;
        m_largest = qMax(m_largest, m_inFlight);
        ++m_running;
        m_made << false;
        m_done << false;
        const QString source = m_sources.at(i);
        const QString output = BatchOutputPath(m_folder, source, m_bmp);
        QObject *receiver = m_receiver.get();
        // The words go to the window thread queued (and are dropped with the
        // receiver): made frees a worker for the next picture, finished
        // counts the picture at what it holds.
        m_jobs << QtConcurrent::run(&m_pool, [this, i, source, receiver] {
                      Encoded e = makeEncoded(source, m_settings, m_bmp, m_quality);
                      QMetaObject::invokeMethod(receiver, [this, i] { made(i); }, Qt::QueuedConnection);
                      return e;
                  }).then(&m_writers, [this, i, output, receiver](Encoded e) {
                      BatchOutcome o = writeEncoded(std::move(e), output);
                      QMetaObject::invokeMethod(receiver, [this, i] { finished(i); }, Qt::QueuedConnection);
                      return o;
                  });
        m_furthest = qMax(m_furthest, int(m_jobs.size()) - m_taken);
    }
}

bool BatchQueue::caughtUp() const
{
    for (int i = m_taken; i < m_jobs.size(); ++i)
        if (!m_done.at(i))
            return false;
    return true;
}

BatchOutcome BatchQueue::takeNext()
{
    if (m_taken >= m_sources.size())
        return BatchOutcome();
    // The window has let the picture before go.
    m_inFlight -= m_withWindow;
    m_withWindow = 0;
    startMore();
    const int i = m_taken;
    BatchOutcome o = waitLive(m_jobs[i]);
    if (!m_made.at(i))
        --m_running; // its word is still on its way
    m_withWindow = held(i);
    m_taken = i + 1;
    m_jobs[i] = QFuture<BatchOutcome>(); // frees the picture
    startMore();
    return o;
}

} // namespace imaging
