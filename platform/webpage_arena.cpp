/*
 * Gumbo's allocator and deallocator are routed here, so each block the parser takes carries a
 * header, sits on one circular list and counts against the limit. A request past the limit, or a
 * failed malloc, jumps back to the setjmp in parseWithin, which then returns null; the destructor
 * frees whatever is still listed.
 */
#include "platform/webpage_arena.h"

#include <cstdlib>

namespace platform {

ParseArena::ParseArena(size_t limit) : m_limit(limit), m_options(kGumboDefaultOptions)
{
    // An empty circular list points at its own head, so the destructor's loop stops at once.
    m_head.prev = m_head.next = &m_head;
    m_options.allocator = &ParseArena::allocate;
    m_options.deallocator = &ParseArena::release;
    m_options.userdata = this;
    // Its list of parse errors is never read, and each entry holds a copy of
    // the open elements: none is kept.
    m_options.max_errors = 0;
}

ParseArena::~ParseArena()
{
    while (m_head.next != &m_head) {
        Block *b = m_head.next;
        unlink(b);
        std::free(b);
    }
}

const GumboOutput *ParseArena::parse(const QByteArray &utf8)
{
    return parseWithin(this, utf8.constData(), size_t(utf8.size()));
}

GumboOutput *ParseArena::parseWithin(ParseArena *arena, const char *data, size_t size)
{
    // Nothing with a destructor lives in this frame.
    if (setjmp(arena->m_exit) != 0)
        return nullptr;
    return gumbo_parse_with_options(&arena->m_options, data, size);
}

void *ParseArena::allocate(void *user, size_t size)
{
    auto *arena = static_cast<ParseArena *>(user);
    // Testing size alone first keeps a huge request from wrapping the sum below the limit.
    if (size > arena->m_limit || arena->m_live + size > arena->m_limit)
        longjmp(arena->m_exit, 1);
    auto *b = static_cast<Block *>(std::malloc(sizeof(Block) + size));
    if (!b)
        longjmp(arena->m_exit, 1);
    b->size = size;
    b->next = arena->m_head.next;
    b->prev = &arena->m_head;
    b->next->prev = b;
    arena->m_head.next = b;
    arena->m_live += size;
    // The caller gets the bytes just past the max_align_t-aligned header; release steps back one
    // Block to reach it.
    return b + 1;
}

void ParseArena::release(void *user, void *pointer)
{
    if (!pointer)
        return;
    auto *arena = static_cast<ParseArena *>(user);
    Block *b = static_cast<Block *>(pointer) - 1;
    arena->m_live -= b->size;
    unlink(b);
    std::free(b);
}

void ParseArena::unlink(Block *b)
{
    b->prev->next = b->next;
    b->next->prev = b->prev;
}

} // namespace platform
