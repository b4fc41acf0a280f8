#include "formatter/ParseTree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace calvenor::formatter {

namespace {

constexpr std::size_t LargestBlockSize = 4 * 1024 * 1024;
// Blocks of this size and more are mapped on their own, aligned to it, and offered huge pages:
// a large parse touches a great deal of fresh memory, and a fault per small page is a
// measurable part of its time.
constexpr std::size_t HugePage = 2 * 1024 * 1024;

} // namespace

ParseArena::Block ParseArena::newBlock(std::size_t size)
{
    if (size < HugePage)
        return {static_cast<std::byte*>(::operator new(size)), size};
    size = (size + HugePage - 1) & ~(HugePage - 1);
    const std::size_t span = size + HugePage;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~std::uintptr_t{HugePage - 1};
    const std::size_t head = aligned - start;
    if (head > 0)
        munmap(mapped, head);
    if (span - head - size > 0)
        munmap(reinterpret_cast<void*>(aligned + size), span - head - size);
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE); // only a hint
    return {reinterpret_cast<std::byte*>(aligned), size};
}

ParseArena::~ParseArena()
{
    for (const Block& block : m_blocks) {
        if (block.size < HugePage)
            ::operator delete(block.data);
        else
            munmap(block.data, block.size);
    }
}

void* ParseArena::allocate(std::size_t bytes, std::size_t alignment)
{
    if (bytes > m_nextBlockSize / 4) {
        // A large piece gets a block of its own, so the current block keeps its room.
        m_blocks.reserve(m_blocks.size() + 1);
        m_blocks.push_back(newBlock(bytes));
        return m_blocks.back().data;
    }
    std::size_t skip =
        static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(m_next)) & (alignment - 1);
    if (skip + bytes > m_left) {
        // New blocks are aligned for any field.
        m_blocks.reserve(m_blocks.size() + 1);
        m_blocks.push_back(newBlock(m_nextBlockSize));
        m_next = m_blocks.back().data;
        m_left = m_blocks.back().size;
        m_nextBlockSize = std::min(2 * m_nextBlockSize, LargestBlockSize);
        skip = 0;
    }
    m_next += skip;
    m_left -= skip;
    void* at = m_next;
    m_next += bytes;
    m_left -= bytes;
    return at;
}

const char* ParseArena::keepText(std::string_view text)
{
    if (text.empty())
        return "";
    char* at = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(at, text.data(), text.size());
    return at;
}

ParseNode* ParseArena::takeNodes(std::uint32_t sizeClass)
{
    if (FreeRoom* room = m_free[sizeClass]) {
        m_free[sizeClass] = room->next;
        return reinterpret_cast<ParseNode*>(room);
    }
    return static_cast<ParseNode*>(allocate(sizeof(ParseNode) << sizeClass, alignof(ParseNode)));
}

void ParseArena::giveBackNodes(ParseNode* nodes, std::uint32_t sizeClass)
{
    auto* room = reinterpret_cast<FreeRoom*>(nodes);
    room->next = m_free[sizeClass];
    m_free[sizeClass] = room;
}

void ParseList::grow(ParseArena& arena)
{
    // Two nodes first: most lists hold one to three.
    if (!m_data) {
        m_capacityClass = 0;
        m_data = arena.takeNodes(m_capacityClass);
        return;
    }
    ParseNode* bigger = arena.takeNodes(m_capacityClass + 1);
    std::memcpy(static_cast<void*>(bigger), m_data, sizeof(ParseNode) * m_size);
    arena.giveBackNodes(m_data, m_capacityClass);
    m_data = bigger;
    ++m_capacityClass;
}

} // namespace calvenor::formatter
