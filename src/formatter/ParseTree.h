#pragma once
// The values the scanner and parser pass around, which become the nodes of the parse tree.
//
// A value is a small plain record so that the parser can copy it freely and grow its stack with
// memcpy. Every list and every token text of one parse lives in one ParseArena, which frees them
// all together; a children list may be shared by several values (the parser's working value).

#include "formatter/NodeKinds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace calvenor::formatter {

class ParseArena;
class ParseList;

// One semantic value; as a child in a ParseList it is a tree node (the tree's YDataHolder).
struct ParseNode
{
    // Laid out in 32 bytes: the tree holds one value per word of the text.
    const char* textPtr;   // token text as written (owned by the arena), or null
    ParseList* children;   // child nodes, or null; owned by the arena
    int anchor;            // number of the latest anchor token; -1: no comments belong here
    std::uint16_t textLen; // a token is at most 255 characters
    Kind kind;             // Kind::PlainToken for a plain token
    int firstWidth;        // width of the leading name, or widest member of a list
    int secondWidth;       // width of the mode words after a declared name, or widest of a list

    std::string_view text() const
    {
        return {textPtr ? textPtr : "", static_cast<std::size_t>(textLen)};
    }
    int textLength() const { return textLen; }
    inline int childCount() const;
};

// A list of child nodes whose storage comes from its arena. Lists are built by appending one
// node at a time, a few nodes each; the arena takes back the storage a list outgrows and hands
// it to the next list that needs that much, so a parse costs no allocation per list.
class ParseList
{
public:
    ParseList() = default;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    ParseNode& operator[](std::size_t i) { return m_data[i]; }
    const ParseNode& operator[](std::size_t i) const { return m_data[i]; }
    ParseNode& back() { return m_data[m_size - 1]; }
    const ParseNode& back() const { return m_data[m_size - 1]; }
    ParseNode* begin() { return m_data; }
    ParseNode* end() { return m_data + m_size; }
    const ParseNode* begin() const { return m_data; }
    const ParseNode* end() const { return m_data + m_size; }
    // The arena is the one that made the list (not kept in it, to keep lists small).
    inline void push_back(const ParseNode& value, ParseArena& arena);

    // Bookkeeping of the parser, which learns the depth of the tree as it builds it: the most
    // levels below the list (saturating), and whether a node in another list refers to it.
    int height() const { return m_height; }
    void noteHeight(int levels)
    {
        if (levels > m_height)
            m_height = static_cast<std::uint16_t>(levels < 0xFFFF ? levels : 0xFFFF);
    }
    bool attached() const { return m_attached; }
    void markAttached() { m_attached = true; }

private:
    void grow(ParseArena& arena);

    ParseNode* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint8_t m_capacityClass = 0; // capacity is 1 << m_capacityClass nodes once m_data is set
    bool m_attached = false;
    std::uint16_t m_height = 0;
};

static_assert(sizeof(ParseNode) == 32);
static_assert(sizeof(ParseList) == 16);

inline int ParseNode::childCount() const
{
    return children ? static_cast<int>(children->size()) : 0;
}

// Comments captured by the scanner, filed under the anchor number current when they were read.
using CommentMap = std::unordered_map<int, std::vector<std::string>>;

struct CommentMaps
{
    CommentMap inlineComments;
    CommentMap lineEndComments;
    CommentMap ownLineComments;
};

// Owns every list and token text of one parse: all of it is carved out of large blocks that are
// freed together.
class ParseArena
{
public:
    ParseArena() = default;
    ~ParseArena();
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    ParseList* newList()
    {
        return new (allocate(sizeof(ParseList), alignof(ParseList))) ParseList();
    }
    // Copies the text into storage that lives as long as the arena.
    const char* keepText(std::string_view text);

    // Room for 1 << sizeClass nodes; reuses room given back with the same class.
    ParseNode* takeNodes(std::uint32_t sizeClass);
    void giveBackNodes(ParseNode* nodes, std::uint32_t sizeClass);

private:
    void* allocate(std::size_t bytes, std::size_t alignment); // alignment: a power of two up to 16
    struct FreeRoom
    {
        FreeRoom* next;
    };
    static constexpr std::uint32_t SizeClasses = 33;

    struct Block
    {
        std::byte* data;
        std::size_t size;
    };
    static Block newBlock(std::size_t size);

    std::vector<Block> m_blocks;
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_nextBlockSize = 64 * 1024; // blocks grow with the parse
    FreeRoom* m_free[SizeClasses] = {};
};

inline void ParseList::push_back(const ParseNode& value, ParseArena& arena)
{
    if (!m_data || m_size == (std::uint32_t{1} << m_capacityClass))
        grow(arena);
    m_data[m_size++] = value;
}

// A parsed text: the root node, its comment maps and the storage behind them.
struct ParsedText
{
    ParseArena arena;
    ParseNode root{};
    CommentMaps comments;
    std::vector<int> anchorLines; // line of each anchor token, by anchor number
    std::size_t sourceSize = 0;   // length of the parsed text
};

} // namespace calvenor::formatter
