#pragma once
#include <cstddef>
#include <vector>

namespace platform {

// Room at the heap's top for one piece of work that builds a large
// structure (an import's rows, a project's tasks), taken when it is made
// and given back to the system when it goes. Without it every 4 KiB of
// the work's fresh memory costs a fault and a cleared page, which on a
// virtual machine costs more than the work done in it; in the room the
// system backs it with large pages (2 MiB) where it offers them on
// request, a few faults in all. The room is made of ordinary heap blocks,
// so the allocator's settings stay as they were (its own adaptive limits
// included): what the work keeps when the room goes stays in use, what it
// freed and the room's unused rest go back. `bytes` is capped at 256 MiB;
// the room is only reserved, a page being taken when the work first writes
// into it.
class HeapRoom {
public:
    explicit HeapRoom(std::size_t bytes);
    ~HeapRoom() { release(); }
    HeapRoom(const HeapRoom &) = delete;
    HeapRoom &operator=(const HeapRoom &) = delete;
    // Gives the room back now (the destructor then does nothing more).
    void release();
    // Whether the room was given back (with the free memory beside it).
    bool released() const { return m_released; }
    // Whether the system took the request for large pages in the room.
    bool largePages() const { return m_largePages; }

private:
    void withdrawLargePageRequest();
    void *m_pin = nullptr;
    // Where the room asked the system for large pages.
    struct Range {
        void *start;
        std::size_t bytes;
    };
    std::vector<Range> m_ranges;
    bool m_largePages = false;
    bool m_released = false;
};

// Has every thread of the program take its memory from the one heap the
// program starts with. By itself each thread that allocates while another
// does gets a heap of its own, and the free memory at the end of such a
// heap stays with the program, whatever `giveBackFreedMemory` asks (up to
// the allocator's trim limit, which its large blocks raise to many MB): a
// reading thread's rows, freed once stored, kept 6 to 16 MB of one import
// in some imports and not in others. In the one heap what any thread
// frees goes back with the rest, and a thread's work is served from the
// room (`HeapRoom`) made for it. Call it first in main(), before any thread
// starts: a thread that has allocated keeps the heap it has.
void shareOneHeap();

// Hands the free memory the allocator holds (every thread's heap) back to
// the system: what a finished piece of work freed stops counting against
// the program.
void giveBackFreedMemory();

} // namespace platform
