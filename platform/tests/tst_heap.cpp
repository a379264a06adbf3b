#include "platform/heap.h"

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

class TstHeap : public QObject {
    Q_OBJECT
private slots:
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
