#include "formatter/parser/PlsqlParser.h"

#include "formatter/parser/ParseContext.h"

int plsql_parse(calvenor::formatter::ParseContext& ctx);

namespace calvenor::formatter {

namespace {

// A tree deeper than this is refused like a syntax error, at the line of its deepest word. The
// printer keeps the handlers of the levels above the one it prints on the heap, not the stack.
constexpr int MaxTreeDepth = 5000;

bool isFollowed(const ParseNode& node)
{
    // An absent part ("empty") keeps the children reference of the value before it, which may
    // even be its own parent's list; the printer never looks below it, nor below a word.
    return node.children && node.kind != Kind::Empty && node.kind != Kind::PlainToken;
}

// Whether any node lies deeper than the limit. Walks list by list, reading each list's nodes
// in a row, which is much kinder to the cache on a large tree than visiting node by node.
bool anyTooDeep(const ParsedText& tree)
{
    if (!isFollowed(tree.root))
        return false;
    std::vector<std::pair<const ParseList*, int>> pending{{tree.root.children, 2}};
    while (!pending.empty()) {
        const auto [list, depth] = pending.back();
        pending.pop_back();
        if (list->empty())
            continue;
        if (depth > MaxTreeDepth)
            return true;
        for (const ParseNode& child : *list)
            if (isFollowed(child))
                pending.push_back({child.children, depth + 1});
    }
    return false;
}

// The line of the first word found below the deepest node, or 0 when the tree is not too deep.
int tooDeepAt(const ParsedText& tree)
{
    if (!anyTooDeep(tree))
        return 0;
    std::vector<std::pair<const ParseNode*, int>> pending{{&tree.root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > MaxTreeDepth) {
            for (const ParseNode* n = node; n; n = n->childCount() ? &n->children->back() : nullptr)
                if (n->anchor > 0 && static_cast<std::size_t>(n->anchor) < tree.anchorLines.size())
                    return tree.anchorLines[static_cast<std::size_t>(n->anchor)];
            return tree.anchorLines.empty() ? 1 : tree.anchorLines.back();
        }
        if (isFollowed(*node))
            for (const ParseNode& child : *node->children)
                pending.push_back({&child, depth + 1});
    }
    return 0;
}

} // namespace

ParseResult PlsqlParser::parse(std::string_view source)
{
    ParseResult result;
    auto tree = std::make_unique<ParsedText>();
    tree->sourceSize = source.size();
    bool heightsExact = false;
    try {
        ParseContext ctx(source, *tree);
        const int rc = plsql_parse(ctx);
        if (rc != 0 || ctx.failed()) {
            result.errorLine = ctx.errorLine();
            return result;
        }
        heightsExact = ctx.heightsExact();
    } catch (const ScannerError& e) {
        result.errorLine = e.line();
        return result;
    } catch (const std::bad_alloc&) {
        result.errorLine = 1;
        return result;
    }
    // The parser kept the height of every list; the tree is walked only when that may not tell.
    const int depth = isFollowed(tree->root) ? 1 + tree->root.children->height() : 1;
    if (!heightsExact || depth > MaxTreeDepth)
        if (const int line = tooDeepAt(*tree)) {
            result.errorLine = line;
            return result;
        }
    result.tree = std::move(tree);
    return result;
}

} // namespace calvenor::formatter
