#include "platform/heap.h"
#include "testing/busyallocators.h"
#include "testing/sanitizer.h"
#include "testing/testsupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// About 18 MB in small blocks, as an import's rows or a loaded project's
// cells lie, then one larger block (their list).
class Structure {
public:
    Structure() { m_blocks.reserve(kSmall + 1); }
    ~Structure() { drop(); }
    void build()
    {
        for (int i = 0; i < kSmall; ++i)
            m_blocks.push_back(touched(100));
        m_blocks.push_back(touched(100000));
    }
    void drop()
    {
        for (void *b : m_blocks)
            std::free(b);
        m_blocks.clear();
    }

private:
    static constexpr int kSmall = 160000;
    static void *touched(std::size_t n)
    {
        void *b = std::malloc(n);
        std::memset(b, 1, n);
        return b;
    }
    std::vector<void *> m_blocks;
};

// The system's mode of giving large pages: "always" (to all memory),
// "madvise" (to memory that asks for them), "never", or empty where the
// system has none.
QByteArray largePageMode()
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray modes = f.readAll();
    const int open = modes.indexOf('[');
    const int close = modes.indexOf(']', open);
    return open >= 0 && close > open ? modes.mid(open + 1, close - open - 1) : QByteArray();
}

// The system's flags of the mapping that holds `at`, as the process's map
// lists them ("rd wr mr mw me ac hg", "hg" marking a request for large
// pages); empty where no mapping holds it.
QByteArrayList mappingFlags(const void *at)
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto where = reinterpret_cast<quintptr>(at);
    bool inside = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.left(space).contains(':')) {
            const quintptr start = line.left(dash).toULongLong(nullptr, 16);
            const quintptr end = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
            inside = where >= start && where < end;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).simplified().split(' ');
        }
    }
    return {};
}

constexpr qint64 kMiB = 1024;   // in KiB, as resident memory is read

} // namespace

class TstHeap : public QObject {
    Q_OBJECT
private slots:
    // What a piece of work freed goes back to the system when it is given
    // back; what it keeps stays in use.
    void freedMemoryGoesBackKeptStays()
    {
        MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
        platform::giveBackFreedMemory();
        const qint64 before = testing::residentKb();
        Structure kept;
        {
            Structure dropped;
            dropped.build();
            kept.build();
        }
        platform::giveBackFreedMemory();
        const qint64 held = testing::residentKb() - before;
        // The kept structure, about 18 MB, and not the dropped one beside it.
        QVERIFY2(held > 16 * kMiB && held < 24 * kMiB, qPrintable(QStringLiteral("%1 KiB held").arg(held)));
        kept.drop();
        platform::giveBackFreedMemory();
        const qint64 left = testing::residentKb() - before;
        QVERIFY2(left < 2 * kMiB, qPrintable(QStringLiteral("%1 KiB left").arg(left)));
    }

    // Giving freed memory back leaves the allocator's settings as they
    // were: after work freed and given back three times, what a program
    // keeps of memory it frees later is what it keeps when it never gave
    // any back. Each side runs in a process of its own.
    void givingBackLeavesTheSettings()
    {
        MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
        const auto probe = [](const QString &mode) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), mode});
            return p.waitForFinished(60000) && p.exitCode() == 0 ? p.readAllStandardOutput().trimmed().toLongLong() : -1;
        };
        const qint64 plain = probe(QStringLiteral("plain"));
        const qint64 afterGivingBack = probe(QStringLiteral("after-giving-back"));
        QVERIFY(plain >= 0 && afterGivingBack >= 0);
        QVERIFY2(afterGivingBack <= plain + 4 * kMiB,
                 qPrintable(QStringLiteral("%1 KiB kept after giving back, %2 KiB without").arg(afterGivingBack).arg(plain)));
    }

    // A structure a thread built (an import's rows read off the window's
    // thread), dropped by that thread or by the main one, goes back to the
    // system once the freed memory is given back, also after a large block
    // came and went (which lets the allocator keep many MB at the end of a
    // heap). The program starts as every program of the suite does; each
    // row runs in a process of its own.
    void whatAThreadFreesGoesBack_data()
    {
        QTest::addColumn<QString>("freer");
        QTest::newRow("dropped by its thread") << QStringLiteral("thread");
        QTest::newRow("dropped by the main thread") << QStringLiteral("main");
    }
    void whatAThreadFreesGoesBack()
    {
        MOSVEL_SKIP_MEMORY_FIGURES_UNDER_SANITIZER();
        QFETCH(QString, freer);
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--thread"), freer});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        bool ok = false;
        const qint64 kept = p.readAllStandardOutput().trimmed().toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY2(kept < 2 * kMiB, qPrintable(QStringLiteral("%1 KiB kept of about 18 MB").arg(kept)));
    }

    // A large block is the program's own: it starts on a large page's
    // boundary, holds what is written into it, lies outside the allocator's
    // heap, asks for large pages where the system gives them on request,
    // and goes back to the system whole.
    void largeBlockIsItsOwnAndGoesBackWhole()
    {
        constexpr std::size_t kBytes = std::size_t(48) << 20;
        platform::giveBackFreedMemory();
        const qint64 before = testing::residentKb();
        auto *block = static_cast<unsigned char *>(platform::takeLargeBlock(kBytes));
        QVERIFY(block);
        QCOMPARE(reinterpret_cast<quintptr>(block) % (quintptr(2) << 20), quintptr(0));
        for (std::size_t i = 0; i < kBytes; ++i)
            block[i] = static_cast<unsigned char>(i * 7);
        bool same = true;
        for (std::size_t i = 0; i < kBytes && same; ++i)
            same = block[i] == static_cast<unsigned char>(i * 7);
        QVERIFY(same);
        void *neighbour = std::malloc(64);
        const bool apart = neighbour < static_cast<void *>(block) || neighbour >= static_cast<void *>(block + kBytes);
        std::free(neighbour);
        QVERIFY(apart);
        const QByteArrayList flags = mappingFlags(block);
        QVERIFY(!flags.isEmpty());
        if (largePageMode() == "madvise" || largePageMode() == "always")
            QVERIFY2(flags.contains("hg"), flags.join(' ').constData());
        if (!testing::underSanitizerAllocator) {
            const qint64 grown = testing::residentKb() - before;
            QVERIFY2(grown > 40 * kMiB, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
        }
        platform::giveBackLargeBlock(block);
        if (!testing::underSanitizerAllocator) {
            const qint64 left = testing::residentKb() - before;
            QVERIFY2(left < 2 * kMiB, qPrintable(QStringLiteral("%1 KiB left").arg(left)));
        }
        platform::giveBackLargeBlock(nullptr); // does nothing
        QVERIFY(!platform::takeLargeBlock(0));
    }

    // The memory work the suite does beside other threads (large blocks
    // taken and given back, freed memory given back) never touches a block
    // another thread holds: threads that allocate, fill and check their
    // blocks find every block as they left it.
    void memoryWorkLeavesOtherThreadsBlocksAlone()
    {
        testing::BusyAllocators threads(3);
        for (int round = 0; round < 200; ++round) {
            std::vector<void *> work;
            for (int i = 0; i < 2000; ++i)
                work.push_back(std::malloc(64 + i % 512));
            void *block = platform::takeLargeBlock(std::size_t(8) << 20);
            QVERIFY(block);
            std::memset(block, 0x5A, std::size_t(8) << 20);
            for (void *w : work)
                std::free(w);
            platform::giveBackFreedMemory();
            platform::giveBackLargeBlock(block);
        }
        threads.stop();
        QVERIFY(threads.checked() > 0);
        QCOMPARE(threads.changed(), qint64(0));
    }

    // The machine's memory is known, as the system counts it.
    void physicalMemoryAsTheSystemCountsIt()
    {
        QFile f(QStringLiteral("/proc/meminfo"));
        if (!f.open(QIODevice::ReadOnly))
            QSKIP("this system does not list its memory");
        qint64 totalKb = 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("MemTotal:"))
                totalKb = line.mid(9).trimmed().split(' ').value(0).toLongLong();
        QVERIFY(totalKb > 0);
        QCOMPARE(platform::physicalMemoryBytes() / 1024, totalKb);
    }
};

// The child of givingBackLeavesTheSettings: prints what the probe kept, in
// KiB.
int probeChild(const QString &mode)
{
    if (mode == QLatin1String("after-giving-back"))
        for (int i = 0; i < 3; ++i) {
            Structure s;
            s.build();
            s.drop();
            platform::giveBackFreedMemory();
        }
    std::printf("%lld\n", testing::heldAfterFreeProbeKb());
    return 0;
}

// The child of whatAThreadFreesGoesBack: prints what the program keeps,
// in KiB, of a structure a thread built and `freer` dropped.
int threadChild(const QString &freer)
{
    platform::shareOneHeap();
    {
        // A workbook's sheet or a file read whole: 24 MB in one block.
        constexpr std::size_t kLarge = std::size_t(24) << 20;
        QByteArray large(kLarge, '\1');
    }
    platform::giveBackFreedMemory();
    const qint64 before = testing::residentKb();
    Structure s;
    std::thread reader([&s, &freer] {
        s.build();
        if (freer == QLatin1String("thread"))
            s.drop();
    });
    reader.join();
    s.drop();
    platform::giveBackFreedMemory();
    std::printf("%lld\n", testing::residentKb() - before);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--thread") == 0)
        return threadChild(QString::fromLatin1(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--probe") == 0)
        return probeChild(QString::fromLatin1(argv[2]));
    QCoreApplication app(argc, argv);
    TstHeap test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_heap.moc"
