#pragma once
// The values the scanner and parser pass around, which become the nodes of the parse tree.
//
// A value is a small plain record so that the parser can copy it freely and grow its stack with
// memcpy. Every list and every token text of one parse lives in one ParseArena, which frees them
// all together; a children list may be shared by several values (the parser's working value).

#include "formatter/NodeKinds.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace calvenor::formatter {

struct YYSType;
using YList = std::vector<YYSType>;

// One semantic value; as a child in a YList it is a tree node (the tree's YDataHolder).
struct YYSType {
    int anchor;          // number of the latest anchor token; -1: no comments belong here
    Kind kind;           // Kind::none for a plain token
    const char *textPtr; // token text as written (owned by the arena), or null
    int textLen;
    YList *children;     // child nodes, or null; owned by the arena
    int firstWidth;      // width of the leading name, or widest member of a list
    int secondWidth;     // width of the mode words after a declared name, or widest of a list

    std::string_view text() const { return {textPtr ? textPtr : "", static_cast<std::size_t>(textLen)}; }
    int textLength() const { return textLen; }
    int childCount() const { return children ? static_cast<int>(children->size()) : 0; }
};

// Comments captured by the scanner, filed under the anchor number current when they were read.
using CommentMap = std::unordered_map<int, std::vector<std::string>>;

struct CommentMaps {
    CommentMap inlineComments;
    CommentMap lineEndComments;
    CommentMap ownLineComments;
};

// Owns every list and token text of one parse.
class ParseArena {
public:
    YList *newList()
    {
        m_lists.emplace_back();
        return &m_lists.back();
    }
    // Copies the text into storage that lives as long as the arena.
    const char *keepText(std::string_view text);

private:
    std::deque<YList> m_lists;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockUsed = 0;
    std::size_t m_blockSize = 0;
};

// A parsed text: the root node, its comment maps and the storage behind them.
struct ParsedText {
    ParseArena arena;
    YYSType root{};
    CommentMaps comments;
};

} // namespace calvenor::formatter
