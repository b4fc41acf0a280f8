#include "formatter/ParseTree.h"

#include <cstdint>
#include <cstring>

namespace calvenor::formatter {

namespace {

constexpr std::size_t BlockSize = 256 * 1024;

} // namespace

void *ParseArena::allocate(std::size_t bytes, std::size_t alignment)
{
    if (bytes > BlockSize / 4) {
        // A large piece gets a block of its own, so the current block keeps its room.
        m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
        return m_blocks.back().get();
    }
    std::size_t skip = static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(m_next)) & (alignment - 1);
    if (skip + bytes > m_left) {
        // New blocks are aligned for any field.
        m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(BlockSize));
        m_next = m_blocks.back().get();
        m_left = BlockSize;
        skip = 0;
    }
    m_next += skip;
    m_left -= skip;
    void *at = m_next;
    m_next += bytes;
    m_left -= bytes;
    return at;
}

const char *ParseArena::keepText(std::string_view text)
{
    if (text.empty())
        return "";
    char *at = static_cast<char *>(allocate(text.size(), 1));
    std::memcpy(at, text.data(), text.size());
    return at;
}

YYSType *ParseArena::takeNodes(std::uint32_t sizeClass)
{
    if (FreeRoom *room = m_free[sizeClass]) {
        m_free[sizeClass] = room->next;
        return reinterpret_cast<YYSType *>(room);
    }
    return static_cast<YYSType *>(allocate(sizeof(YYSType) << sizeClass, alignof(YYSType)));
}

void ParseArena::giveBackNodes(YYSType *nodes, std::uint32_t sizeClass)
{
    auto *room = reinterpret_cast<FreeRoom *>(nodes);
    room->next = m_free[sizeClass];
    m_free[sizeClass] = room;
}

void YList::grow()
{
    // Two nodes first: most lists hold one to three.
    if (!m_data) {
        m_capacityClass = 1;
        m_data = m_arena->takeNodes(m_capacityClass);
        return;
    }
    YYSType *bigger = m_arena->takeNodes(m_capacityClass + 1);
    std::memcpy(static_cast<void *>(bigger), m_data, sizeof(YYSType) * m_size);
    m_arena->giveBackNodes(m_data, m_capacityClass);
    m_data = bigger;
    ++m_capacityClass;
}

} // namespace calvenor::formatter
