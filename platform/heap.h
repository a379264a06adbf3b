#pragma once
#include <cstddef>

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
    // Whether the system took the request for large pages in the room.
    bool largePages() const { return m_largePages; }

private:
    void *m_pin = nullptr;
    bool m_largePages = false;
    bool m_released = false;
};

// Hands the free memory the allocator holds (every thread's heap) back to
// the system: what a finished piece of work freed stops counting against
// the program.
void giveBackFreedMemory();

} // namespace platform
