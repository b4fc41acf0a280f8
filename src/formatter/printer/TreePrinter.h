#pragma once
// The tree printer: lays a parsed text out again under the layout settings.
//
// Handlers write their words in order through a few primitives (line breaks, indentation,
// alignment entries, back-alignment into the padding, margin-tested words); comments come back
// at the anchor word they followed. Two rules hold whatever the tree: two words are never glued
// together, and every comment is written exactly once.

#include "formatter/ParseTree.h"

#include <string>
#include <string_view>
#include <vector>

namespace calvenor::formatter {

enum class CaseStyle : int { ycUpper = 0, ycLower = 1, ycInits = 2, ycFixed = 3 };

struct PrinterSettings {
    int RightMargin = 82;
    int IndentSize = 3;
    int TabSize = 3;
    int CommentsMargin = 82;
    bool UseTabs = false;
    bool SpaceBeforeParens = false;
    bool SpaceInsideParens = true;
    bool BoolWrapped = false;
    bool BoolAlignmentRight = false;
    bool CommaTrailing = false;
    bool CommaCDMLeading = true;
    bool NewLineForIsAs = true;
    bool NewLineForLoop = true;
    bool NewLineForThen = true;
    bool SelectStacked = true;
    bool InsertStacked = true;
    bool UpdateStacked = true;
    bool DeleteStacked = true;
    bool OrderStacked = true;
    bool IntoStacked = true;
    bool SelectAlignLeft = false;
    bool InsertAlignLeft = false;
    bool UpdateAlignLeft = false;
    bool DeleteAlignLeft = false;
    bool FunParamsStacked = true;
    bool ParamsStacked = true;
    bool ArgsStacked = true;
    bool ParamsFixed = false;
    bool ArgsFixed = true;
    bool VarsFixed = true;
    bool AssignmentsFixed = true;
    int CaseForKeywords = 0; // CaseStyle values; others act as ycFixed
    int CaseForBuiltins = 0;
    int CaseForPackages = 0;
    int CaseForExceptions = 0;
    int CaseForOthers = 0;
};

class TreePrinter {
public:
    explicit TreePrinter(const ParsedText &tree) : m_tree(tree) {}

    PrinterSettings settings;

    // Lays the whole tree out afresh with the current settings.
    void Run();
    // The result of the last run; line ends are CR LF.
    const std::string &GetText() const { return m_buf; }

    // Layout primitives, used by the handlers.
    void WriteText(std::string_view text);
    void WritePad(int n);
    void NewLine();
    void IncIndent();
    void DecIndent();
    void PushAlign(std::string_view text);
    void PopAlign();
    void BackAlign(std::string_view text, bool useTop);
    void PrintKeyword(std::string_view upperText, bool blankBefore, bool blankAfter);
    void PrintSymbol(std::string_view symbol, bool blankBefore, bool blankAfter);
    void PrintText(std::string_view text, bool blankBefore, bool blankAfter);
    void PrintCased(std::string_view text, int style);
    void DropTrailingBlank();
    void FlushComments(int anchor);
    void PrintNode(const ParseNode &node);

    int column() const { return m_column; }
    int indentation() const { return m_indentation; }
    void setIndentation(int value) { m_indentation = value; }
    int lineCount() const { return m_lineCount; }
    int lineLength() const { return static_cast<int>(m_pos - m_lineStart); }
    char lastChar() const { return m_pos > 0 ? m_buf[m_pos - 1] : '\0'; }

    std::vector<bool> stackedFlags;
    std::vector<bool> alignFlags;
    std::vector<int> widths;

private:
    void dispatch(const ParseNode &node);
    void pullBack(int oldIndentation);
    bool pastMargin() const { return lineLength() > settings.RightMargin; }
    void writeRaw(std::string_view text);
    void writeLeftoverComments();

    const ParsedText &m_tree;
    std::string m_buf;
    std::size_t m_pos = 0;
    std::size_t m_lineStart = 0;
    int m_column = 0;
    int m_indentation = 0;
    int m_lineCount = 0;
    std::vector<std::string_view> m_alignStack;
    std::vector<std::string_view> m_pendingLineEnd;
    std::vector<std::string_view> m_pendingOwnLine;
    std::vector<bool> m_flushed; // by anchor: its comments were written in this run
    int m_depth = 0;
};

} // namespace calvenor::formatter
