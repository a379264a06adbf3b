#pragma once
// The HTML parser's memory, kept apart and bounded.
//
// The count before parsing (pagedepth.h) follows the parser's tree building
// closely but not in every corner of tag soup, so the parser itself is held
// to a bound as well: past it, it is left where it stands and everything it
// took is freed at once. The parser (gumbo) is plain C and keeps its whole
// state in what it allocates here, so leaving it by a jump loses nothing.
#include <QByteArray>

#include <csetjmp>
#include <cstddef>

#include <gumbo.h>

namespace platform {

class ParseArena {
public:
    // Half again what the parser takes for kPageNodeCap nodes (at most some
    // 200 bytes each): the count and the parser part ways this far only on
    // tag soup made for it.
    static constexpr size_t kLimit = 96u << 20;

    explicit ParseArena(size_t limit);
    ~ParseArena();
    ParseArena(const ParseArena &) = delete;
    ParseArena &operator=(const ParseArena &) = delete;

    // The parsed page, or null when the parser passed the bound. The output
    // points into `utf8` and lives as long as the arena (it is never
    // destroyed on its own).
    const GumboOutput *parse(const QByteArray &utf8);
    // What the parser holds now (all it took, once a parse is over).
    size_t held() const { return m_live; }

private:
    struct alignas(std::max_align_t) Block {
        Block *prev;
        Block *next;
        size_t size;
    };
    static GumboOutput *parseWithin(ParseArena *arena, const char *data, size_t size);
    static void *allocate(void *user, size_t size);
    static void release(void *user, void *pointer);
    static void unlink(Block *b);

    size_t m_limit;
    GumboOptions m_options;
    Block m_head{};
    size_t m_live = 0;
    std::jmp_buf m_exit;
};

} // namespace platform
