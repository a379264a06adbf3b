#include "platform/heap.h"
#include "testing/testsupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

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
    // Every hundredth block.
    std::vector<const void *> sample() const
    {
        std::vector<const void *> some;
        for (std::size_t i = 0; i < m_blocks.size(); i += 100)
            some.push_back(m_blocks[i]);
        return some;
    }
    // Minor page faults of building it.
    long faultsOfBuilding()
    {
        const long before = minorFaults();
        build();
        return minorFaults() - before;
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

// Whether the system gives large pages to memory that asks for them.
bool largePagesOnRequest()
{
    const QByteArray mode = largePageMode();
    return mode == "always" || mode == "madvise";
}

// The process's mappings with the system's flags of each, as its map
// lists them ("rd wr mr mw me ac hg", "hg" marking a request for large
// pages).
struct Mapping {
    quintptr start = 0;
    quintptr end = 0;
    QByteArrayList flags;
};

std::vector<Mapping> mappings()
{
    std::vector<Mapping> all;
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return all;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.left(space).contains(':'))
            all.push_back({line.left(dash).toULongLong(nullptr, 16), line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16), {}});
        else if (!all.empty() && line.startsWith("VmFlags:"))
            all.back().flags = line.mid(8).simplified().split(' ');
    }
    return all;
}

// How many of `blocks` lie in memory that asks for large pages.
std::size_t askingLargePages(const std::vector<const void *> &blocks)
{
    const std::vector<Mapping> maps = mappings();
    std::size_t asking = 0;
    for (const void *b : blocks) {
        const auto at = reinterpret_cast<quintptr>(b);
        for (const Mapping &m : maps)
            if (at >= m.start && at < m.end && m.flags.contains("hg"))
                ++asking;
    }
    return asking;
}

constexpr qint64 kMiB = 1024;   // in KiB, as resident memory is read

} // namespace

class TstHeap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer brings its own allocator");
#endif
    }

    // A structure built in the room takes a few faults where 4 KiB pages
    // take one for each page; once it is dropped and the room goes, the
    // program holds what it held before.
    void roomTakesLargePagesAndGoesBack()
    {
        if (!largePagesOnRequest())
            QSKIP("this system gives no large pages on request");
        platform::giveBackFreedMemory();
        const qint64 before = testing::residentKb();
        long faults = 0;
        {
            platform::HeapRoom room(48 << 20);
            QVERIFY(room.largePages());
            Structure s;
            faults = s.faultsOfBuilding();
            QVERIFY2(testing::residentKb() - before > 16 * kMiB, qPrintable(QString::number(testing::residentKb() - before)));
        }
        // About 18 MB: some 4,400 pages of 4 KiB; in large pages 9, and
        // small ones up to the room's first 2 MiB boundary.
        QVERIFY2(faults < 1000, qPrintable(QString::number(faults)));
        const qint64 kept = testing::residentKb() - before;
        QVERIFY2(kept < 2 * kMiB, qPrintable(QStringLiteral("%1 KiB kept").arg(kept)));
    }

    // What the work keeps when the room goes stays in use; the rest goes.
    void whatTheWorkKeepsStays()
    {
        platform::giveBackFreedMemory();
        const qint64 before = testing::residentKb();
        Structure kept;
        {
            platform::HeapRoom room(64 << 20);
            Structure dropped;
            dropped.build();
            kept.build();
        }
        const qint64 held = testing::residentKb() - before;
        // The kept structure, about 18 MB, and not the dropped one beside it.
        QVERIFY2(held > 16 * kMiB && held < 24 * kMiB, qPrintable(QStringLiteral("%1 KiB held").arg(held)));
    }

    // Most of the work lies in memory that asks for large pages while the
    // room lasts, also where the heap already had free memory from earlier
    // work (a 2 MiB page is only asked for where the free memory spans it
    // whole); once the room goes, what the work kept there asks no more: the
    // system's background merging would otherwise fill a 2 MiB page around
    // each small block still in use (the program grew by 2 MiB a moment
    // after a room went, in some runs on a busy machine).
    void whatStaysOfTheRoomAsksNoLargePages()
    {
        if (largePageMode() != "madvise")
            QSKIP("the room asks for large pages only where the system gives them on request alone");
        for (int round = 1; round <= 3; ++round) {
            Structure kept;
            {
                platform::HeapRoom room(48 << 20);
                QVERIFY(room.largePages());
                kept.build();
                const std::vector<const void *> blocks = kept.sample();
                const std::size_t asking = askingLargePages(blocks);
                QVERIFY2(asking > blocks.size() / 2,
                         qPrintable(QStringLiteral("round %1: %2 of %3 blocks in the room").arg(round).arg(asking).arg(blocks.size())));
            }
            QCOMPARE(askingLargePages(kept.sample()), std::size_t(0));
        }
    }

    // The room leaves the allocator's settings as they were: after rooms
    // came and went (with a structure built in each), what a program keeps
    // of memory it freed is what it keeps when no room ever was. Each side
    // runs in a process of its own.
    void settingsOutliveNoRoom()
    {
        const auto probe = [](const QString &mode) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), mode});
            return p.waitForFinished(60000) && p.exitCode() == 0 ? p.readAllStandardOutput().trimmed().toLongLong() : -1;
        };
        const qint64 plain = probe(QStringLiteral("plain"));
        const qint64 afterRooms = probe(QStringLiteral("after-rooms"));
        QVERIFY(plain >= 0 && afterRooms >= 0);
        QVERIFY2(afterRooms <= plain + 4 * kMiB, qPrintable(QStringLiteral("%1 KiB kept after rooms, %2 KiB without").arg(afterRooms).arg(plain)));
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
        QFETCH(QString, freer);
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--thread"), freer});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        bool ok = false;
        const qint64 kept = p.readAllStandardOutput().trimmed().toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY2(kept < 2 * kMiB, qPrintable(QStringLiteral("%1 KiB kept of about 18 MB").arg(kept)));
    }
};

// The child of settingsOutliveNoRoom: prints what the probe kept, in KiB.
int probeChild(const QString &mode)
{
    if (mode == QLatin1String("after-rooms"))
        for (int i = 0; i < 3; ++i) {
            platform::HeapRoom room(96 << 20);
            Structure s;
            s.build();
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
