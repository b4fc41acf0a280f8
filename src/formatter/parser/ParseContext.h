#pragma once
// What the grammar's actions and the generated parser see of one parse.

#include "formatter/ParseTree.h"
#include "formatter/scanner/PlsqlScanner.h"

#include <memory>
#include <string_view>

namespace calvenor::formatter {

class ParseContext
{
public:
    ParseContext(std::string_view source, ParsedText& out)
        : m_out(out), m_scanner(source, out.arena, out.comments, &out.anchorLines)
    {
    }

    // A scan error becomes a token no rule accepts, so the parser stops through its own error path.
    int lex(ParseNode& value)
    {
        int token = 0;
        try {
            token = m_scanner.nextToken();
            if (token == 371 && ++m_parenDepth > MaxParenDepth)
                throw ScannerError("parentheses nested too deeply", m_scanner.tokenLine());
            if (token == 429 && m_parenDepth > 0)
                --m_parenDepth;
        } catch (const ScannerError& e) {
            m_scanError = e.line();
            token = UnusedToken;
        }
        value = m_scanner.value();
        value.kind = Kind::PlainToken;
        value.children = nullptr;
        value.firstWidth = 0;
        value.secondWidth = 0;
        return token;
    }
    void syntaxError(const char*) { m_failed = true; }
    bool failed() const { return m_failed; }
    int errorLine() const { return m_scanError > 0 ? m_scanError : m_scanner.tokenLine(); }
    int lastLine() const { return m_scanner.totalLines(); }

    ParseList* newList() { return m_out.arena.newList(); }
    void add(ParseList* list, const ParseNode& value)
    {
        if (!list)
            return;
        // The heights stay exact as long as no list grows after a node refers to it (nor refers
        // to itself); otherwise the tree's depth is measured by walking it.
        if (list->attached())
            m_heightsUnsure = true;
        int levels = 1;
        if (value.children && value.kind != Kind::Empty && value.kind != Kind::PlainToken) {
            if (value.children == list)
                m_heightsUnsure = true;
            value.children->markAttached();
            levels += value.children->height();
        }
        list->noteHeight(levels);
        list->push_back(value, m_out.arena);
    }
    // False when the lists' heights may understate the depth of the tree.
    bool heightsExact() const { return !m_heightsUnsure; }
    void setRoot(const ParseNode& value) { m_out.root = value; }

private:
    ParsedText& m_out;
    PlsqlScanner m_scanner;
    bool m_failed = false;
    int m_scanError = 0;
    int m_parenDepth = 0;
    bool m_heightsUnsure = false;
    // Parentheses nested deeper than this are refused as an error, at the one too many.
    static constexpr int MaxParenDepth = 1000;
    static constexpr int UnusedToken = 408;
};

} // namespace calvenor::formatter
