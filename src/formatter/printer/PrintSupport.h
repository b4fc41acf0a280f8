#pragma once
// What the print handlers share inside the printer: access to children by position, and scope
// guards for the layout state a construct hands down to its children.

#include "formatter/printer/TreePrinter.h"

#include <vector>

namespace calvenor::formatter {

inline const ParseNode& childOf(const ParseNode& n, int i)
{
    if (!n.children || i < 0 || i >= static_cast<int>(n.children->size()))
        throw ShortNode{};
    return (*n.children)[static_cast<std::size_t>(i)];
}

inline bool isEmptyNode(const ParseNode& n)
{
    return n.kind == Kind::Empty;
}

// The width of a node's leading name, as the parser measured it.
inline int leadingWidth(const ParseNode& n)
{
    return childOf(n, 0).firstWidth;
}

// A value on one of the printer's stacks for as long as the guard lives.
template <typename T> class Pushed
{
public:
    Pushed(std::vector<T>& stack, T value) : m_stack(stack) { m_stack.push_back(value); }
    ~Pushed() { m_stack.pop_back(); }
    Pushed(const Pushed&) = delete;
    Pushed& operator=(const Pushed&) = delete;

private:
    std::vector<T>& m_stack;
};

// One indentation step deeper (starting a new line) for as long as the guard lives.
class Indented
{
public:
    explicit Indented(TreePrinter& printer) : m_printer(printer) { m_printer.increaseIndent(); }
    ~Indented() { m_printer.decreaseIndent(); }
    Indented(const Indented&) = delete;
    Indented& operator=(const Indented&) = delete;

private:
    TreePrinter& m_printer;
};

// An alignment entry: the text is written and continuation lines indent past it.
class Aligned
{
public:
    Aligned(TreePrinter& printer, std::string_view text) : m_printer(printer)
    {
        m_printer.pushAlign(text);
    }
    ~Aligned() { m_printer.popAlign(); }
    Aligned(const Aligned&) = delete;
    Aligned& operator=(const Aligned&) = delete;

private:
    TreePrinter& m_printer;
};

// Restores the indentation when it ends, however it was changed meanwhile.
class KeepIndentation
{
public:
    explicit KeepIndentation(TreePrinter& printer)
        : m_printer(printer), m_saved(printer.indentation())
    {
    }
    ~KeepIndentation() { m_printer.setIndentation(m_saved); }
    KeepIndentation(const KeepIndentation&) = delete;
    KeepIndentation& operator=(const KeepIndentation&) = delete;

private:
    TreePrinter& m_printer;
    int m_saved;
};

// The paren block: "(" when it starts, continuation lines aligned behind the "(", and ")" at
// close. A call's block stacks its items as the settings say for call arguments. A block left
// without close (a handler stopped short) only gives back the layout state.
class ParenBlock
{
public:
    ParenBlock(TreePrinter& printer, bool call);
    ~ParenBlock();
    ParenBlock(const ParenBlock&) = delete;
    ParenBlock& operator=(const ParenBlock&) = delete;
    void close();

private:
    TreePrinter& m_printer;
    int m_savedIndentation = 0;
    int m_lines = 0;
    int m_column = 0;
    bool m_pushed;
    bool m_open = true;
};

} // namespace calvenor::formatter
