#include "platform/heap.h"

#include <QFile>
#include <QTest>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// About 16 MB in small blocks, as a loaded project's cells lie, then one
// larger block (its row list), whose release makes the allocator gather the
// freed blocks at the heap's top.
class Structure {
public:
    Structure() { m_blocks.reserve(kSmall + 1); }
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
    // Minor page faults of building it the first time.
    long faultsOfBuilding()
    {
        const long before = minorFaults();
        build();
        const long faults = minorFaults() - before;
        drop();
        return faults;
    }
    // Minor page faults of building it again after dropping it.
    long faultsOfRebuilding()
    {
        build();
        drop();
        const long before = minorFaults();
        build();
        const long faults = minorFaults() - before;
        drop();
        return faults;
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

} // namespace

// Whether the system gives large pages to memory that asks for them.
bool largePagesOnRequest()
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray modes = f.readAll();
    return modes.contains("[always]") || modes.contains("[madvise]");
}

class TstHeap : public QObject {
    Q_OBJECT
private slots:
    // First, while the heap is still as the process started: a first
    // structure built in the large-page room takes a few faults where 4 KiB
    // pages take one for each page.
    void firstBuildInLargePages()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer brings its own allocator");
#endif
        if (!largePagesOnRequest())
            QSKIP("this system gives no large pages on request");
        QVERIFY(platform::keepFreedMemory(64 * 1024 * 1024));
        QVERIFY(platform::largePagesForHeap(30 * 1024 * 1024));
        Structure s;
        const long faults = s.faultsOfBuilding();
        // About 18 MB: some 4,400 pages of 4 KiB; in large pages 9, and up
        // to 512 small ones before the room's first 2 MiB boundary.
        QVERIFY2(faults < 1000, qPrintable(QString::number(faults)));
        // The next test starts from the allocator's own setting, where the
        // freed top goes back to the system.
        platform::keepFreedMemory(128 * 1024);
    }
    void rebuildReusesFreedPages()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer brings its own allocator");
#endif
        Structure s;
        // As a process starts: what it frees goes back to the system, and
        // building again costs a fault for each page.
        const long handedBack = s.faultsOfRebuilding();
        QVERIFY2(handedBack > 2000, qPrintable(QString::number(handedBack)));
        QVERIFY(platform::keepFreedMemory(64 * 1024 * 1024));
        const long kept = s.faultsOfRebuilding();
        QVERIFY2(kept < handedBack / 10, qPrintable(QStringLiteral("%1 against %2").arg(kept).arg(handedBack)));
    }
};

QTEST_GUILESS_MAIN(TstHeap)
#include "tst_heap.moc"
