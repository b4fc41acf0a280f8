#include "formatter/printer/TreePrinter.h"

#include <algorithm>
#include <cstring>

namespace calvenor::formatter {

namespace {

// Characters that continue a word for the scanner; two of them side by side make one word.
bool joinsWord(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || c == '"' || c == '\'')
        return false;
    return std::strchr("!%()*+,-./:;<=>\\|", c) == nullptr;
}

// True when writing b right after a would make the scanner read a different token.
bool wouldGlue(char a, char b)
{
    if (joinsWord(a) && joinsWord(b))
        return true;
    switch (a) {
    case '-':
        return b == '-';
    case '/':
        return b == '*' || b == '/';
    case '*':
        return b == '*' || b == '/';
    case ':':
        return b == '=';
    case '.':
        return b == '.';
    case '<':
        return b == '>' || b == '=';
    case '>':
        return b == '=';
    case '|':
        return b == '|';
    case '^':
        return b == '=';
    case '%':
        return b == '%';
    case '"':
        return b == '"';
    case '\'':
        return b == '\'';
    default:
        return false;
    }
}

// Changes the case of the characters in place.
void applyCase(char* out, std::size_t size, CaseStyle style)
{
    switch (style) {
    case CaseStyle::Upper:
        for (std::size_t i = 0; i < size; ++i)
            if (out[i] >= 'a' && out[i] <= 'z')
                out[i] = static_cast<char>(out[i] - 'a' + 'A');
        break;
    case CaseStyle::Lower:
        for (std::size_t i = 0; i < size; ++i)
            if (out[i] >= 'A' && out[i] <= 'Z')
                out[i] = static_cast<char>(out[i] - 'A' + 'a');
        break;
    case CaseStyle::Capitalized:
        for (std::size_t i = 0; i < size; ++i) {
            char& c = out[i];
            if (i == 0 && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (i > 0 && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        break;
    default: // AsWritten, and values outside the four styles
        break;
    }
}

} // namespace

void TreePrinter::writeRaw(std::string_view text)
{
    m_buf.resize(m_pos);
    m_buf.append(text);
    m_pos += text.size();
}

void TreePrinter::writeText(std::string_view text)
{
    if (text.empty())
        return;
    if (m_pos > 0 && wouldGlue(m_buf[m_pos - 1], text.front())) {
        writeRaw(" ");
        ++m_column;
    }
    writeRaw(text);
    m_column += static_cast<int>(text.size());
}

void TreePrinter::writePad(int n)
{
    if (n <= 0)
        return;
    if (!m_settings.useTabs) {
        m_buf.resize(m_pos);
        m_buf.append(static_cast<std::size_t>(n), ' ');
        m_pos += static_cast<std::size_t>(n);
    } else {
        const int tab = std::max(1, m_settings.tabSize);
        const int target = m_column + n;
        const int tabs = target / tab - m_column / tab;
        std::string pad(static_cast<std::size_t>(std::max(0, tabs)), '\t');
        pad.append(static_cast<std::size_t>(tabs > 0 ? target % tab : n), ' ');
        writeRaw(pad);
    }
    m_column += n;
}

void TreePrinter::newLine()
{
    if (!m_pendingLineEnd.empty()) {
        for (std::string_view comment : m_pendingLineEnd) {
            writePad(m_settings.commentsMargin - m_column);
            writeRaw(comment);
            m_column += static_cast<int>(comment.size());
            writeRaw("\r\n");
        }
    } else {
        writeRaw("\r\n");
    }
    for (std::string_view comment : m_pendingOwnLine) {
        writeRaw(comment);
        writeRaw("\r\n");
    }
    m_pendingLineEnd.clear();
    m_pendingOwnLine.clear();
    m_column = 0;
    m_lineStart = m_pos;
    writePad(m_indentation);
    ++m_lineCount;
}

void TreePrinter::pullBack(int oldIndentation)
{
    if (m_column != oldIndentation)
        return;
    // Only padding is redone: a line whose text happens to end at the old indentation keeps it.
    for (std::size_t i = m_lineStart; i < m_pos; ++i)
        if (m_buf[i] != ' ' && m_buf[i] != '\t')
            return;
    if (!m_settings.useTabs) {
        const int back =
            std::min<int>(oldIndentation - m_indentation, static_cast<int>(m_pos - m_lineStart));
        if (back > 0) {
            m_pos -= static_cast<std::size_t>(back);
            m_column -= back;
        }
    } else {
        m_pos = m_lineStart;
        m_column = 0;
        writePad(m_indentation);
    }
}

void TreePrinter::increaseIndent()
{
    m_indentation += m_settings.indentSize;
    newLine();
}

void TreePrinter::decreaseIndent()
{
    const int old = m_indentation;
    m_indentation -= m_settings.indentSize;
    pullBack(old);
}

void TreePrinter::pushAlign(std::string_view text)
{
    if (m_column != m_indentation)
        newLine();
    m_indentation += static_cast<int>(text.size());
    m_alignStack.push_back(text);
    printCased(text, m_settings.keywordCase);
}

void TreePrinter::popAlign()
{
    if (m_alignStack.empty())
        return;
    const int old = m_indentation;
    m_indentation -= static_cast<int>(m_alignStack.back().size());
    m_alignStack.pop_back();
    pullBack(old);
}

void TreePrinter::backAlign(std::string_view text, bool useTop)
{
    int n = useTop ? (m_alignStack.empty() ? 0 : static_cast<int>(m_alignStack.back().size()))
                   : static_cast<int>(text.size());
    const int tab = std::max(1, m_settings.tabSize);
    while (n > 0 && m_pos > 0) {
        const char c = m_buf[m_pos - 1];
        if (c == ' ') {
            --m_column;
            --n;
        } else if (c == '\t') {
            const int r = m_column % tab;
            const int step = r != 0 ? r : tab;
            m_column -= step;
            n -= step;
        } else {
            break;
        }
        --m_pos;
    }
    if (n < 0)
        writePad(-n);
}

void TreePrinter::printKeyword(std::string_view upperText, bool blankBefore, bool blankAfter)
{
    if (pastMargin())
        newLine();
    else if (blankBefore)
        writeText(" ");
    printCased(upperText, m_settings.keywordCase);
    if (blankAfter)
        writeText(" ");
}

void TreePrinter::printSymbol(std::string_view symbol, bool blankBefore, bool blankAfter)
{
    if (pastMargin()) {
        // These never start a line.
        if (symbol == ":" || symbol == "," || symbol == "." || symbol == ")" || symbol == ";") {
            if (blankBefore)
                writeText(" ");
        } else {
            newLine();
        }
    } else if (blankBefore) {
        writeText(" ");
    }
    writeText(symbol);
    if (blankAfter)
        writeText(" ");
}

void TreePrinter::printText(std::string_view text, bool blankBefore, bool blankAfter)
{
    if (pastMargin())
        newLine();
    else if (blankBefore)
        writeText(" ");
    writeText(text);
    if (blankAfter)
        writeText(" ");
}

void TreePrinter::printCased(std::string_view text, CaseStyle style)
{
    // Written as it stands, then recased where it lies: a change of case never changes whether
    // the first character glues to the one before it.
    const std::size_t start =
        m_pos + (m_pos > 0 && !text.empty() && wouldGlue(m_buf[m_pos - 1], text.front()) ? 1 : 0);
    writeText(text);
    applyCase(m_buf.data() + start, text.size(), style);
}

void TreePrinter::dropTrailingBlank()
{
    if (m_pos > m_lineStart && (m_buf[m_pos - 1] == ' ' || m_buf[m_pos - 1] == '\t')) {
        --m_pos;
        --m_column;
    }
}

void TreePrinter::flushComments(int anchor)
{
    if (anchor < 0)
        return;
    // Each anchor's comments are written once, however often a node with that anchor prints.
    if (static_cast<std::size_t>(anchor) >= m_flushed.size())
        m_flushed.resize(static_cast<std::size_t>(anchor) + 64, false);
    if (m_flushed[static_cast<std::size_t>(anchor)])
        return;
    m_flushed[static_cast<std::size_t>(anchor)] = true;
    const CommentMaps& maps = m_tree.comments;
    if (auto it = maps.inlineComments.find(anchor); it != maps.inlineComments.end()) {
        // An inline comment stays on the line of its word: after a line break it would be read
        // as a comment of its own line the next time, and move.
        writeText(" ");
        for (const std::string& c : it->second) {
            writeText(c);
            writeText(" ");
        }
    }
    if (auto it = maps.ownLineComments.find(anchor); it != maps.ownLineComments.end())
        for (const std::string& c : it->second)
            m_pendingOwnLine.push_back(c);
    if (auto it = maps.lineEndComments.find(anchor); it != maps.lineEndComments.end())
        for (const std::string& c : it->second)
            m_pendingLineEnd.push_back(c);
}

void TreePrinter::writeLeftoverComments()
{
    // Comments still queued, or filed under an anchor no handler printed, end the text.
    std::vector<int> anchors;
    const CommentMaps& maps = m_tree.comments;
    for (const CommentMap* map :
         {&maps.inlineComments, &maps.lineEndComments, &maps.ownLineComments})
        for (const auto& entry : *map)
            if (static_cast<std::size_t>(entry.first) >= m_flushed.size() ||
                !m_flushed[static_cast<std::size_t>(entry.first)])
                anchors.push_back(entry.first);
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
    for (int anchor : anchors) {
        m_flushed.resize(std::max(m_flushed.size(), static_cast<std::size_t>(anchor) + 1), false);
        m_flushed[static_cast<std::size_t>(anchor)] = true;
        for (const CommentMap* map :
             {&maps.inlineComments, &maps.lineEndComments, &maps.ownLineComments})
            if (auto it = map->find(anchor); it != map->end())
                for (const std::string& c : it->second)
                    m_pendingOwnLine.push_back(c);
    }
    if (!m_pendingLineEnd.empty() || !m_pendingOwnLine.empty()) {
        m_indentation = 0;
        newLine();
    }
}

void TreePrinter::writeCommentsOnly()
{
    // A text without a word is its comments: the inline ones on the first line, each after a
    // blank as they stand beside a word; the line-end ones continue that line, each ending a
    // line; then the own-line ones. So the result reads back into the same maps.
    const CommentMaps& maps = m_tree.comments;
    const auto at0 = [](const CommentMap& map) {
        const auto it = map.find(0);
        return it == map.end() ? std::vector<std::string>{} : it->second;
    };
    const std::vector<std::string> inlines = at0(maps.inlineComments);
    const std::vector<std::string> lineEnds = at0(maps.lineEndComments);
    if (!inlines.empty()) {
        writeText(" ");
        for (const std::string& c : inlines) {
            writeText(c);
            writeText(" ");
        }
        if (lineEnds.empty())
            writeRaw("\r\n");
    }
    for (const std::string& c : lineEnds) {
        writeRaw(c);
        writeRaw("\r\n");
    }
    for (const std::string& c : at0(maps.ownLineComments)) {
        writeRaw(c);
        writeRaw("\r\n");
    }
    m_column = 0;
    m_lineStart = m_pos;
}

void TreePrinter::run()
{
    m_buf.clear();
    // The laid-out text is about as long as the source; a little more room saves regrowing.
    m_buf.reserve(m_tree.sourceSize + m_tree.sourceSize / 2);
    m_pos = 0;
    m_lineStart = 0;
    m_column = 0;
    m_indentation = 0;
    m_lineCount = 0;
    m_alignStack.clear();
    m_pendingLineEnd.clear();
    m_pendingOwnLine.clear();
    m_flushed.assign(64, false);
    m_stacked.assign(1, true);
    m_alignLeft.assign(1, true);
    m_widths.assign(1, 0);
    m_running.clear();

    if (m_tree.anchorLines.size() <= 1) {
        writeCommentsOnly();
        return;
    }

    // Comments before the first anchor word open the text, each on a line of its own (an inline
    // one too: at the start of the text it would be read as a comment of its own line next time).
    m_flushed[0] = true;
    const CommentMaps& maps = m_tree.comments;
    for (const CommentMap* map :
         {&maps.inlineComments, &maps.lineEndComments, &maps.ownLineComments})
        if (auto it = map->find(0); it != map->end())
            for (const std::string& c : it->second) {
                writeRaw(c);
                writeRaw("\r\n");
            }
    m_lineStart = m_pos;

    printNode(m_tree.root).runToEnd(m_running);
    writeLeftoverComments();
}

} // namespace calvenor::formatter
