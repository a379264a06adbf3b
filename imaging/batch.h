#pragma once
// The pictures of a batch run, made ahead on worker threads: as many at once
// as there are threads, and as far ahead of the picture taken next as the
// memory budget allows (a picture being made is counted at its estimated
// peak, a finished one and the one the window has taken at what they still
// hold) and at most kMostAhead pictures (each finished one holds its file
// open until it is put in place), handed out in list order so
// that the questions and the files' coming into place still go one picture
// after another. A worker that finishes takes the next picture at once,
// whether or not the ones before it are done. Each picture is encoded on the
// worker that made it; its file is written and synced to disk on a thread
// of its own, as that mostly waits for the disk.
#include "imaging/engine.h"
#include "platform/files.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>

namespace imaging {

// One picture of a batch, processed, encoded and written beside its place.
struct BatchOutcome {
    PipelineResult result;
    // The encoded file, written and synced to a temporary copy beside the
    // output path when written is true: commit() puts it in place, dropping
    // it leaves whatever stands there as it was.
    std::shared_ptr<platform::StagedFile> file;
    bool written = false;
    QString saveError; // why the file could not be encoded or written
};

// Processes the source, encodes it as BMP or JPEG (quality 0..100; the
// batch's bar goes to 120 and is clamped) and stages it for `output`.
BatchOutcome MakeBatchOutput(const QString &source, const PipelineSettings &settings, bool bmp, int quality,
                             const QString &output);

// The memory the pictures in flight may take: a quarter of the machine's
// memory, at least 512 MB and at most 1.5 GB.
qint64 DefaultBatchMemoryBudget();

class BatchQueue {
public:
    // Each source's output is BatchOutputPath(folder, source, bmp).
    BatchQueue(const QStringList &sources, const QString &folder, const PipelineSettings &settings, bool bmp,
               int quality, qint64 budgetBytes = DefaultBatchMemoryBudget(), int threads = 0);
    ~BatchQueue(); // waits for the pictures still being made
    BatchQueue(const BatchQueue &) = delete;
    BatchQueue &operator=(const BatchQueue &) = delete;

    // The most pictures started and not yet taken: far below the usual
    // limit of 1,024 open files, whatever the memory allows.
    static constexpr int kMostAhead = 128;

    int size() const { return int(m_sources.size()); }
    // The next picture in list order; the window's events run while it
    // waits. It stays counted in the budget until the next call: the
    // window holds it meanwhile, and drops it before it asks again.
    BatchOutcome takeNext();
    // The largest sum of estimates that was in flight at one time.
    qint64 largestInFlight() const { return m_largest; }
    // The most pictures started and not yet taken at one time.
    int furthestAhead() const { return m_furthest; }
    // Whether the batch has gone as far ahead as it goes until the next
    // picture is taken: every picture started and not taken is made and
    // its file written.
    bool caughtUp() const;

private:
    void startMore();
    // On the window thread, once picture i is made and encoded, and once
    // its file is written.
    void made(int i);
    void finished(int i);
    qint64 held(int i) const;

    QStringList m_sources;
    QString m_folder;
    PipelineSettings m_settings;
    bool m_bmp;
    int m_quality;
    qint64 m_budget;
    int m_threads;
    // The pictures are made on a pool of their own: Qt's smooth scaling and
    // format conversions split a large picture over the shared pool's
    // threads only when called from outside it, so when the memory budget
    // lets fewer pictures run than there are cores, the idle cores still
    // help with each picture.
    QThreadPool m_pool;
    // Writing and syncing a file mostly waits for the disk: it is done on
    // threads of its own, so that the workers go on to the next picture
    // (and a crowded disk does not idle the processors).
    QThreadPool m_writers;
    QList<QFuture<BatchOutcome>> m_jobs;
    QList<qint64> m_estimates;
    QList<bool> m_made; // made and encoded: its worker is free
    QList<bool> m_done; // written and counted at what it holds
    int m_taken = 0;
    int m_running = 0;  // started, not yet made
    qint64 m_inFlight = 0;
    qint64 m_withWindow = 0; // what the picture taken last holds
    qint64 m_largest = 0;
    int m_furthest = 0;
    // Receives the workers' word that a picture is made, on the window
    // thread; gone (with any word still queued) before the rest.
    std::unique_ptr<QObject> m_receiver;
};

} // namespace imaging
