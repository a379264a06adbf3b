#pragma once
// Threads that allocate all the while beside the work under test, as a
// program's reading thread and its window system's reader do. Each takes
// blocks of a few bytes to 100 KB until it holds 32 MB, marks each with a
// byte of its own as it takes it (every 256th byte and the last, so that
// no page of a block goes unmarked), then checks every mark and frees the
// blocks, over and over: it keeps asking the allocator for fresh memory,
// and quickly, so what another piece of work hands back is soon handed out
// again. A block found changed is counted; the allocator's own words
// overwritten end the program.
#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace testing {

class BusyAllocators {
public:
    explicit BusyAllocators(int threads)
    {
        for (int t = 0; t < threads; ++t)
            m_threads.emplace_back([this, t] { run(t); });
    }
    ~BusyAllocators() { stop(); }
    BusyAllocators(const BusyAllocators &) = delete;
    BusyAllocators &operator=(const BusyAllocators &) = delete;
    void stop()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            if (t.joinable())
                t.join();
    }
    // Blocks checked, and of them the blocks whose bytes had changed.
    qint64 checked() const { return m_checked; }
    qint64 changed() const { return m_changed; }

private:
    struct Block {
        unsigned char *bytes;
        std::size_t size;
        unsigned char fill;
    };
    static constexpr std::size_t kHeld = std::size_t(32) << 20;
    static constexpr std::size_t kStride = 256;
    void run(int thread)
    {
        std::vector<Block> held;
        held.reserve(4096);
        unsigned seed = 2654435761u * unsigned(thread + 1);
        while (!m_stop) {
            for (std::size_t total = 0; total < kHeld && !m_stop;) {
                seed = seed * 1103515245u + 12345u;
                Block b{nullptr, 16 + (seed >> 8) % (100 << 10), static_cast<unsigned char>(0x80 | (seed & 0x7F))};
                b.bytes = static_cast<unsigned char *>(std::malloc(b.size));
                if (!b.bytes)
                    break;
                for (std::size_t k = 0; k < b.size; k += kStride)
                    b.bytes[k] = b.fill;
                b.bytes[b.size - 1] = b.fill;
                held.push_back(b);
                total += b.size;
            }
            for (const Block &b : held)
                check(b);
            held.clear();
        }
    }
    void check(const Block &b)
    {
        bool same = b.bytes[b.size - 1] == b.fill;
        for (std::size_t k = 0; k < b.size && same; k += kStride)
            same = b.bytes[k] == b.fill;
        if (!same)
            ++m_changed;
        ++m_checked;
        std::free(b.bytes);
    }
    std::atomic_bool m_stop{false};
    std::atomic<qint64> m_checked{0};
    std::atomic<qint64> m_changed{0};
    std::vector<std::thread> m_threads;
};

} // namespace testing
