// The print handler of every node kind: the words of the construct in order, its children by
// position, and the layout state it hands down (indentation, alignment entries, flag stacks).

#include "formatter/ReservedNames.h"
#include "formatter/printer/TreePrinter.h"

namespace calvenor::formatter {

namespace {

// Raised when a handler asks for a child its node does not have; the handler stops there.
struct ShortNode {};

// Handlers read their children through this check. A node without a child vector, a negative index
// and an index past the end are treated alike: with three children, index 2 is the last that
// returns and 3 throws. The reference points into the node's own vector, so it is good for as long
// as the tree is.
const ParseNode &child(const ParseNode &n, int i)
{
    if (!n.children || i < 0 || i >= static_cast<int>(n.children->size()))
        throw ShortNode{};
    return (*n.children)[static_cast<std::size_t>(i)];
}

// An absent optional part still holds its position as a k_empty node, so the indexes of the parts
// after it do not shift. That differs from a missing child, for which child() throws.
bool isEmptyNode(const ParseNode &n) { return n.kind == Kind::k_empty; }

// Puts a value on one of the printer's stacks for the length of a scope. The pop is in the
// destructor because handlers return early and ShortNode can unwind them; an entry left behind
// would change the layout of whatever is printed next. Scopes must nest, since the destructor
// removes the top entry without checking whose it is.
template <typename T>
struct Pushed {
    std::vector<T> &stack;
    Pushed(std::vector<T> &s, T value) : stack(s) { stack.push_back(value); }
    ~Pushed() { stack.pop_back(); }
};

// One more indentation level for a scope. It is relative to the current level, whereas
// KeepIndentation puts back an exact column.
struct Indented {
    TreePrinter &p;
    explicit Indented(TreePrinter &printer) : p(printer) { p.IncIndent(); }
    ~Indented() { p.DecIndent(); }
};

// Holds an alignment entry, given by the leading word with its blank, while the clauses of a
// statement are printed. Clauses such as FROM call BackAlign against the entries in force, so the
// scope must last until the final clause is out.
struct Aligned {
    TreePrinter &p;
    Aligned(TreePrinter &printer, std::string_view text) : p(printer) { p.PushAlign(text); }
    ~Aligned() { p.PopAlign(); }
};

// Restores the column that was current on entry. The paren block moves the indentation to
// arbitrary columns, which stepping levels up and down could not undo.
struct KeepIndentation {
    TreePrinter &p;
    int saved;
    explicit KeepIndentation(TreePrinter &printer) : p(printer), saved(printer.indentation()) {}
    ~KeepIndentation() { p.setIndentation(saved); }
};

} // namespace

// The way into each subtree. A handler that runs short of children is cut off here, at its own
// node: what it has written stays, its scopes are undone, and the parent goes on with its next
// child. The depth counter is lowered after the catch, so a short node leaves it balanced.
void TreePrinter::PrintNode(const ParseNode &node)
{
    // The parser refuses trees deeper than 5,000 levels; this only keeps a broken tree harmless.
    if (m_depth > 6000)
        return;
    ++m_depth;
    try {
        dispatch(node);
    } catch (const ShortNode &) {
    }
    --m_depth;
}

// One switch over the node kind, with small lambdas as its vocabulary. Handlers recurse through
// PrintNode and pass layout down on the printer's stacks rather than as arguments. Children have
// fixed positions, but comma, AND, OR and plain lists hold their items last first, so those loops
// run from the highest index down to 0.
void TreePrinter::dispatch(const ParseNode &n)
{
    TreePrinter &p = *this;
    const PrinterSettings &s = settings;
    // The index is checked before PrintNode is entered, so a missing child stops the handler that
    // asked for it and not some deeper one.
    auto c = [&](int i) { p.PrintNode(child(n, i)); };
    // The two flags here and in sym ask for a blank before and after the word.
    auto key = [&](std::string_view w, bool before, bool after) { p.PrintKeyword(w, before, after); };
    auto sym = [&](std::string_view w, bool before, bool after) { p.PrintSymbol(w, before, after); };
    auto sp = [&] { p.PrintText("", true, false); };
    auto nl = [&] { p.NewLine(); };
    auto count = [&] { return n.childCount(); };
    // The line break must come first, because BackAlign places the word on the new line. It gets
    // the text just to measure or align it; the caller still prints the keyword. For a clause of
    // two words, such as CONNECT BY, the first word alone decides the alignment.
    auto clause = [&](std::string_view text, bool useTop) {
        p.NewLine();
        p.BackAlign(text, useTop);
    };
    // Gives the alignment choice of the innermost statement, which lets one WHERE handler serve
    // SELECT, UPDATE and DELETE under their separate settings. The stack must not be empty here.
    auto topAlign = [&] { return p.alignFlags.back(); };
    // Prints a child's raw text without dispatching on its kind, so neither a case style nor the
    // child's own handler is applied. It suits lengths and other plain values.
    auto textOf = [&](int i) {
        const ParseNode &ch = child(n, i);
        p.PrintText(ch.text(), false, false);
        p.FlushComments(ch.anchor);
    };
    auto openParen = [&] { sym("(", s.SpaceBeforeParens, s.SpaceInsideParens); };
    auto closeParen = [&] { sym(")", s.SpaceInsideParens, false); };
    auto thenBreak = [&](bool newLine) {
        if (newLine)
            nl();
        else
            sp();
    };
    auto pad = [&](int k) { p.WritePad(k); };
    // Column widths come in pairs. The second width is pushed before the first, so w0 is the width
    // of the first column and w1 that of the second, or 0 if there is just one entry. w0 needs at
    // least one entry on the stack.
    auto w0 = [&] { return p.widths.back(); };
    auto w1 = [&] { return p.widths.size() > 1 ? p.widths[p.widths.size() - 2] : 0; };
    // The width of this row's own first column. The padding is the widest minus this one: with 12
    // for the block and 5 here, 7 blanks are added.
    auto w = [&] { return child(n, 0).firstWidth; };
    // Tells whether a keyword must bring its own leading blank. It looks at the last character
    // written, so it has to be called right before the word is printed.
    auto blankUnlessThere = [&] { return p.lastChar() != ' ' && p.lastChar() != '\t'; };

    // Step 4 of a comma list: what stands between two items.
    auto separate = [&](bool leadingBlank) {
        // There are three layouts: "a, b" on one line; "a," with b on the next line; and a line
        // break followed by ",b". The innermost stacking flag picks the first, and CommaTrailing
        // decides between the other two.
        if (!p.stackedFlags.back()) {
            sym(",", false, true);
        } else if (s.CommaTrailing) {
            sym(",", false, false);
            nl();
        } else {
            nl();
            // The comma is moved back before it is printed, so that the item behind it, rather
            // than the comma, can keep to the alignment.
            if (s.CommaCDMLeading)
                p.BackAlign(",", false);
            sym(",", leadingBlank, false);
        }
    };
    auto commaList = [&](const ParseNode &list) {
        const int k = list.childCount();
        // Decided once, before the first item, because later items change the last character. The
        // result applies to the first item and to the leading commas alike. A list of one item has
        // no comma and gets no extra blank.
        const bool leadingBlank = p.stackedFlags.back() && !s.CommaTrailing && k > 1 && blankUnlessThere();
        if (leadingBlank)
            sp();
        for (int i = k - 1; i >= 0; --i) {
            // Index k - 1 is the first item in reading order, so it has no separator in front.
            // With three items the order is 2, 1, 0, and separators come before 1 and 0.
            if (i != k - 1)
                separate(leadingBlank);
            p.PrintNode(child(list, i));
        }
    };
    // The paren block: "(" inside ")", continuation lines aligned behind the "(".
    auto parenBlock = [&](auto &&inside, bool call) {
        openParen();
        bool broke = false;
        {
            // Covers the line break before ")" as well, which needs the shifted indentation. The
            // old column is back once this block ends, before ")" is written.
            KeepIndentation keep(p);
            const int lines = p.lineCount();
            const int col = p.lineLength();
            p.setIndentation(col);
            // Calls bring their own stacking flag. Other users of the block push theirs beforehand
            // or keep the one in force, so pushing here for them would override their choice.
            if (call) {
                Pushed<bool> stacked(p.stackedFlags, s.FunParamsStacked);
                inside();
            } else {
                inside();
            }
            // A changed line count means the contents broke, and then ")" goes on a line of its
            // own below "(". Contents that stayed on one line keep ")" right behind them.
            if (p.lineCount() != lines) {
                // Steps back from the column after the parenthesis to the parenthesis itself. With
                // "(" at column 9, col is 10, or 11 when a blank follows it, and taking off 1 or 2
                // gives 9 in both cases. It must be set before the line break to affect the new
                // line.
                p.setIndentation(col - (s.SpaceInsideParens ? 2 : 1));
                nl();
                broke = true;
            }
        }
        // The inner blank is left out after a break, since ")" then starts its line and a blank
        // would push it out from under "(".
        sym(")", s.SpaceInsideParens && !broke, false);
    };
    auto allChildren = [&] {
        for (int i = 0; i < count(); ++i)
            c(i);
    };
    auto listAndOr = [&](std::string_view word, std::string_view back) {
        const int k = count();
        for (int i = k - 1; i >= 0; --i) {
            // The operator stands between conditions, so the first one printed, at the highest
            // index, has none. BoolWrapped keeps the chain on one line and takes precedence over
            // BoolAlignmentRight, which ends each line with the operator; otherwise the operator
            // opens the next line, moved back by its own width.
            if (i != k - 1) {
                if (s.BoolWrapped) {
                    key(word, true, true);
                } else if (s.BoolAlignmentRight) {
                    // No trailing blank is asked for, because the line ends here.
                    key(word, true, false);
                    nl();
                } else {
                    nl();
                    p.BackAlign(back, false);
                    key(word, false, true);
                }
            }
            c(i);
        }
    };
    auto routineTail = [&](int first, bool withStart) {
        // children from `first`: arguments, return, IS/AS, declarations, body, END name, ";", "/"
        for (int i = first; i < first + 5; ++i)
            c(i);
        // The end of a routine is counted from first. A plain body passes 1, so its children 1 to
        // 5 come before END and 6 to 8 after it; a body with a CREATE part passes 2, and the same
        // parts sit one index higher.
        key("END", false, true);
        c(first + 5);
        // END asks for a blank in case a name follows. Without a name that blank would stand
        // before the semicolon, so it is removed.
        p.DropTrailingBlank();
        c(first + 6);
        c(first + 7);
        (void)withStart;
    };
    auto argument = [&](std::string_view mode1, std::string_view mode2, std::string_view mode3, int modeWidth) {
        c(0);
        // Pads the name to the widest one, so that the modes start in one column.
        if (s.ArgsFixed)
            pad(w0() - w());
        key(mode1, true, true);
        if (!mode2.empty())
            key(mode2, false, true);
        if (!mode3.empty())
            key(mode3, false, true);
        // Pads the mode to the widest one, so that the types line up. If the widest mode is IN
        // OUT, 6 characters, then IN with 2 gets 4 more blanks. modeWidth must therefore equal the
        // printed length of the mode words with the blanks between them.
        if (s.ArgsFixed)
            pad(w1() - modeWidth);
        c(1);
        c(2);
    };
    auto datatypeWithLength = [&](std::string_view word) {
        key(word, false, false);
        // The length is optional, and its absence shows as a node without children: VARCHAR2 with
        // one child prints its length in parentheses, otherwise the bare word stands.
        if (count() > 0) {
            openParen();
            textOf(0);
            closeParen();
        }
    };
    auto loopLabel = [&] {
        c(0);
        // The blank belongs to the label, so a loop without a label starts directly with its
        // keyword.
        if (!isEmptyNode(child(n, 0)))
            p.WriteText(" ");
    };

    switch (n.kind) {
    case Kind::none:
    case Kind::k_empty:
        // Absent parts print nothing, so handlers can pass optional children on without a test. A
        // test is needed just where the handler would add a blank or a line break of its own
        // beside the part.
        return;

    // ---- queries
    case Kind::k_select_expression: {
        // The alignment entry lasts through the final clause, because FROM, WHERE and the others
        // are printed as children and align against it.
        Aligned select(p, "SELECT ");
        Pushed<bool> stacked(p.stackedFlags, s.SelectStacked);
        Pushed<bool> align(p.alignFlags, s.SelectAlignLeft);
        c(0);
        c(1);
        // Overwrites the entry that is already on the stack instead of pushing another, so the one
        // pop at the end still balances. Children 0 and 1 are laid out by SelectStacked, and the
        // clauses from child 2 on by OrderStacked.
        p.stackedFlags.back() = s.OrderStacked;
        for (int i = 2; i < count(); ++i)
            c(i);
        return;
    }
    case Kind::k_into: {
        clause("INTO ", topAlign());
        key("INTO", false, true);
        // The flag is pushed after the keyword and applies to the targets alone; FROM and later
        // clauses get the query's flag back.
        Pushed<bool> stacked(p.stackedFlags, s.IntoStacked);
        c(0);
        return;
    }
    case Kind::k_table_reference_list_from:
        clause("FROM ", topAlign());
        key("FROM", false, true);
        c(0);
        return;
    case Kind::k_where_condition_whole:
        clause("WHERE ", topAlign());
        key("WHERE", false, true);
        c(0);
        return;
    case Kind::k_connect_clause:
        clause("CONNECT ", topAlign());
        key("CONNECT", false, true);
        key("BY", false, true);
        c(0);
        return;
    case Kind::k_connect_clause_start_with:
        clause("START ", topAlign());
        key("START", false, true);
        key("WITH", false, true);
        c(0);
        key("CONNECT", true, true);
        key("BY", false, true);
        c(1);
        return;
    case Kind::k_group_clause: {
        clause("GROUP ", s.SelectAlignLeft);
        key("GROUP", false, true);
        {
            // A second entry is opened behind GROUP, so continued items line up after BY. It must
            // be closed before child 1 is printed, or a HAVING clause there would align against
            // "BY " instead of the query.
            Aligned by(p, "BY ");
            c(0);
        }
        c(1);
        return;
    }
    case Kind::k_opt_having_clause:
        clause("HAVING ", s.SelectAlignLeft);
        key("HAVING", false, true);
        c(0);
        return;
    case Kind::k_order_clause: {
        clause("ORDER ", s.SelectAlignLeft);
        key("ORDER", false, true);
        // Unlike in GROUP BY, nothing follows the list inside this node, so the entry can last to
        // the end of the case.
        Aligned by(p, "BY ");
        c(0);
        return;
    }
    case Kind::k_for_update:
        clause("FOR ", topAlign());
        key("FOR", false, false);
        key("UPDATE", true, false);
        return;
    case Kind::k_for_update_nowait:
        clause("FOR ", topAlign());
        key("FOR", false, false);
        key("UPDATE", true, true);
        key("NOWAIT", false, false);
        return;
    case Kind::k_for_update_of:
    case Kind::k_for_update_of_nowait:
        clause("FOR ", topAlign());
        key("FOR", false, false);
        key("UPDATE", true, true);
        key("OF", false, true);
        c(0);
        if (n.kind == Kind::k_for_update_of_nowait)
            key("NOWAIT", true, false);
        return;
    case Kind::k_opt_for_clause:
        clause("FOR ", topAlign());
        key("FOR", false, true);
        c(0);
        return;
    case Kind::k_opt_using_clause:
        clause("USING ", topAlign());
        key("USING", false, true);
        c(0);
        return;
    case Kind::k_returning: {
        clause("RETURN ", topAlign());
        key("RETURN", false, true);
        {
            // The returned expressions use the INTO stacking flag, which is dropped before child
            // 1.
            Pushed<bool> stacked(p.stackedFlags, s.IntoStacked);
            c(0);
        }
        c(1);
        return;
    }
    case Kind::k_opt_select_prefix:
        // The word comes from the node's own text, so one kind serves the different prefixes. The
        // blank after it belongs to this node, and a query without a prefix has none.
        p.PrintCased(n.text(), s.CaseForKeywords);
        p.WriteText(" ");
        return;
    case Kind::k_alias:
        key("AS", false, true);
        c(0);
        return;
    case Kind::k_asc: key("ASC", false, false); return;
    case Kind::k_desc: key("DESC", false, false); return;
    case Kind::k_set_clause_union:
    case Kind::k_set_clause_union_all:
    case Kind::k_set_clause_intersect:
    case Kind::k_set_clause_substract: {
        nl();
        const bool intersect = n.kind == Kind::k_set_clause_intersect;
        const bool minus = n.kind == Kind::k_set_clause_substract;
        // UNION ALL aligns by "UNION " alone, so UNION with and without ALL starts in the same
        // column.
        p.BackAlign(intersect ? "INTERSECT " : minus ? "MINUS " : "UNION ", s.SelectAlignLeft);
        if (intersect) {
            key("INTERSECT", false, false);
        } else if (minus) {
            key("MINUS", false, false);
        } else {
            key("UNION", false, false);
            if (n.kind == Kind::k_set_clause_union_all)
                key("ALL", true, true);
        }
        // This node is printed inside a query that still holds its "SELECT " entry. That entry is
        // removed so that the next query can open its own at the outer level.
        p.PopAlign();
        nl();
        c(0);
        // Puts an entry back for the enclosing query's Aligned scope to pop. Seven blanks are as
        // wide as "SELECT ", and without this push the scope would remove an entry belonging to an
        // outer construct.
        p.PushAlign("       ");
        return;
    }

    // ---- list layouts
    case Kind::k_list_comma:
        commaList(n);
        return;
    case Kind::k_list_columns:
    case Kind::k_list_set: {
        // Two children make one item: a column with its alias, or a target with its value. Pairs
        // run from last to first, but inside a pair the order is forward: six children print as 4
        // and 5, then 2 and 3, then 0 and 1.
        const int pairs = count() / 2;
        for (int i = pairs - 1; i >= 0; --i) {
            if (i != pairs - 1)
                separate(false);
            p.PrintNode(child(n, 2 * i));
            if (n.kind == Kind::k_list_set) {
                p.PrintText("=", true, true);
                p.PrintNode(child(n, 2 * i + 1));
            } else if (!isEmptyNode(child(n, 2 * i + 1))) {
                p.PrintText("", false, true);
                p.PrintNode(child(n, 2 * i + 1));
            }
        }
        return;
    }
    case Kind::k_list_and: listAndOr("AND", "AND "); return;
    case Kind::k_list_or: listAndOr("OR", "OR "); return;
    case Kind::k_sequence:
        c(0);
        // Unlike the comma and boolean lists, a sequence holds its parts in reading order. The
        // same is true of the dotted names below.
        for (int i = 1; i < count(); ++i) {
            // An absent part gets no blank, so nothing stands before a following ";" or ",".
            if (!isEmptyNode(child(n, i)))
                sp();
            c(i);
        }
        return;
    case Kind::k_list_dot:
        c(0);
        for (int i = 1; i < count(); ++i) {
            sym(".", false, false);
            c(i);
        }
        return;
    case Kind::k_list: {
        // The width measured for this list is pushed once and read by its items through w0, for
        // example to line up assignments.
        Pushed<int> width(p.widths, n.firstWidth);
        for (int i = count() - 1; i >= 0; --i)
            c(i);
        return;
    }

    // ---- the paren block
    case Kind::k_parens:
        // The flag in force applies inside plain parentheses, so whoever needs another layout
        // pushes it before printing this node.
        parenBlock([&] { allChildren(); }, false);
        return;
    case Kind::k_function_call:
        c(0);
        // The function name is printed outside the block, so continued parameters align behind the
        // parenthesis and not behind the name.
        parenBlock([&] { c(1); }, true);
        return;
    case Kind::k_function_call_all:
        c(0);
        parenBlock([&] { key("ALL", false, true); c(1); }, true);
        return;
    case Kind::k_function_call_distinct:
        c(0);
        parenBlock([&] { key("DISTINCT", false, true); c(1); }, true);
        return;
    case Kind::k_function_call_asterisk:
        c(0);
        parenBlock([&] { sym("*", false, false); }, true);
        return;
    case Kind::k_function_call_plus:
        c(0);
        // The plus sign cannot break over lines, so plain parentheses are enough and the column
        // handling of the block is not needed.
        openParen();
        sym("+", false, false);
        closeParen();
        return;

    // ---- statements that change data
    case Kind::k_insert_command_values:
    case Kind::k_insert_command_select: {
        Pushed<bool> stacked(p.stackedFlags, s.InsertStacked);
        Pushed<bool> align(p.alignFlags, s.InsertAlignLeft);
        {
            Aligned insert(p, "INSERT ");
            nl();
            {
                // The INTO flag ends with this inner scope, so the column list in child 1 is
                // stacked by the INSERT setting.
                Pushed<bool> into(p.stackedFlags, s.IntoStacked);
                p.BackAlign("INTO ", s.InsertAlignLeft);
                key("INTO", false, true);
                c(0);
            }
            c(1);
            if (n.kind == Kind::k_insert_command_values) {
                nl();
                p.BackAlign("VALUES ", s.InsertAlignLeft);
                key("VALUES", false, !s.SpaceBeforeParens);
                c(2);
                c(3);
                // Returning from inside the scope also removes the "INSERT " entry.
                return;
            }
        }
        // Just the SELECT form gets here. The "INSERT " entry has been popped by now, so the query
        // aligns on its own, while the two INSERT flags are still on their stacks.
        nl();
        c(2);
        return;
    }
    case Kind::k_update_command_set:
    case Kind::k_update_command_subquery: {
        Pushed<bool> stacked(p.stackedFlags, s.UpdateStacked);
        Pushed<bool> align(p.alignFlags, s.UpdateAlignLeft);
        Aligned update(p, "UPDATE ");
        c(0);
        nl();
        p.BackAlign("SET ", s.UpdateAlignLeft);
        key("SET", false, true);
        c(1);
        if (n.kind == Kind::k_update_command_subquery) {
            // Here the equals sign joins a column list to a query. In the other form the signs are
            // printed inside the list, between the members of each pair.
            p.PrintText("=", true, !s.SpaceBeforeParens);
            c(2);
            c(3);
        } else {
            c(2);
        }
        return;
    }
    case Kind::k_delete_command: {
        Pushed<bool> stacked(p.stackedFlags, s.DeleteStacked);
        Pushed<bool> align(p.alignFlags, s.DeleteAlignLeft);
        Aligned del(p, "DELETE ");
        allChildren();
        return;
    }

    // ---- cursor, dynamic SQL and transaction statements
    case Kind::k_open_statement: {
        Aligned open(p, "OPEN ");
        // The query and the USING clause are children, and their handlers read the alignment
        // through topAlign, so OPEN has to supply a value.
        Pushed<bool> align(p.alignFlags, s.SelectAlignLeft);
        allChildren();
        return;
    }
    case Kind::k_fetch_statement: {
        // FETCH has no alignment setting of its own; the INTO clause below it takes the one used
        // for queries.
        Pushed<bool> align(p.alignFlags, s.SelectAlignLeft);
        Aligned fetch(p, "FETCH ");
        c(0);
        c(1);
        return;
    }
    case Kind::k_close_statement:
        key("CLOSE", false, true);
        c(0);
        return;
    case Kind::k_execute_statement: {
        Aligned execute(p, "EXECUTE ");
        // INTO and USING under EXECUTE IMMEDIATE follow the query settings, as neither has a
        // statement of its own to take them from.
        Pushed<bool> stacked(p.stackedFlags, s.SelectStacked);
        Pushed<bool> align(p.alignFlags, s.SelectAlignLeft);
        key("IMMEDIATE", false, true);
        allChildren();
        return;
    }
    case Kind::k_bind_argument_in:
        key("IN", false, true);
        c(0);
        return;
    case Kind::k_bind_argument_out:
        key("OUT", false, true);
        c(0);
        return;
    case Kind::k_bind_argument_in_out:
        key("IN", false, true);
        key("OUT", false, true);
        c(0);
        return;
    case Kind::k_lock_table_statement:
    case Kind::k_lock_table_statement_nowait:
        key("LOCK", false, true);
        key("TABLE", false, true);
        c(0);
        key("IN", true, true);
        c(1);
        key("MODE", true, false);
        if (n.kind == Kind::k_lock_table_statement_nowait)
            key("NOWAIT", true, false);
        return;
    case Kind::k_lock_mode_row_share:
        key("ROW", false, true);
        key("SHARE", false, false);
        return;
    case Kind::k_lock_mode_row_exclusive:
        key("ROW", false, true);
        key("EXCLUSIVE", false, false);
        return;
    case Kind::k_lock_mode_share_update:
        key("SHARE", false, true);
        key("UPDATE", false, false);
        return;
    case Kind::k_lock_mode_share: key("SHARE", false, false); return;
    case Kind::k_lock_mode_share_row_exclusive:
        key("SHARE", false, false);
        key("ROW", true, true);
        key("EXCLUSIVE", false, false);
        return;
    case Kind::k_lock_mode_exclusive: key("EXCLUSIVE", false, false); return;
    case Kind::k_commit_statement: key("COMMIT", false, false); return;
    case Kind::k_rollback_statement:
        key("ROLLBACK", false, false);
        // WORK and TO bring their own leading blanks, so a bare ROLLBACK ends without one.
        c(0);
        c(1);
        return;
    case Kind::k_opt_work: key("WORK", true, false); return;
    case Kind::k_opt_to:
        key("TO", true, true);
        c(0);
        return;
    case Kind::k_opt_to_savepoint:
        key("TO", true, true);
        key("SAVEPOINT", false, true);
        c(0);
        return;
    case Kind::k_savepoint_statement:
        key("SAVEPOINT", false, true);
        c(0);
        return;
    case Kind::k_set_transaction_command:
        key("SET", false, false);
        key("TRANSACTION", true, true);
        key("READ", false, false);
        key("ONLY", true, false);
        return;
    case Kind::k_tablespec_at:
        c(0);
        sym("@", true, false);
        c(1);
        return;
    case Kind::k_tablespec_dot_at:
        c(0);
        sym(".", false, false);
        c(1);
        sym("@", true, false);
        c(2);
        return;

    // ---- names, literals and expressions
    case Kind::k_identifier: {
        const NameClass cls = classifyName(n.text());
        const int style = cls == NameClass::Package     ? s.CaseForPackages
                          : cls == NameClass::Exception ? s.CaseForExceptions
                                                        : s.CaseForOthers;
        p.PrintCased(n.text(), style);
        // Comments tied to this name are flushed after it, so they do not come between the name
        // and what precedes it.
        p.FlushComments(n.anchor);
        return;
    }
    case Kind::k_literal:
    case Kind::k_number:
        // The text goes out as it stands; a case style would alter the contents of a string.
        p.PrintText(n.text(), false, false);
        p.FlushComments(n.anchor);
        return;
    case Kind::k_number_function:
    case Kind::k_char_function:
    case Kind::k_conversion_function:
    case Kind::k_group_function:
    case Kind::k_other_function:
        p.PrintCased(n.text(), s.CaseForBuiltins);
        return;
    case Kind::k_relation_op: p.PrintText(n.text(), false, false); return;
    case Kind::k_null: key("NULL", false, false); return;
    case Kind::k_true: key("TRUE", false, false); return;
    case Kind::k_false: key("FALSE", false, false); return;
    case Kind::k_asterisk: sym("*", false, false); return;
    case Kind::k_any: key("ANY", false, false); return;
    case Kind::k_pseudo_column_user: key("USER", false, false); return;
    case Kind::k_pseudo_column_sysdate: key("SYSDATE", false, false); return;
    case Kind::k_not: key("NOT", true, false); return;
    case Kind::k_plsql_expression_barbar:
        c(0);
        sym("||", true, true);
        c(1);
        return;
    case Kind::k_num_expression_plus:
        c(0);
        sym("+", true, true);
        c(1);
        return;
    case Kind::k_num_expression_minus:
        c(0);
        sym("-", true, true);
        c(1);
        return;
    case Kind::k_num_expression_mul:
        c(0);
        sym("*", false, false);
        c(1);
        return;
    case Kind::k_num_expression_div:
        c(0);
        sym("/", false, false);
        c(1);
        return;
    case Kind::k_num_factor_power:
        c(0);
        sym("**", false, false);
        c(1);
        return;
    case Kind::k_numeric_expression_unary_minus:
        sym("-", false, false);
        c(0);
        return;
    case Kind::k_numeric_expression_unary_plus:
        sym("+", false, false);
        c(0);
        return;
    case Kind::k_object_colon:
        sym(":", false, false);
        c(0);
        return;
    case Kind::k_percentage_rowcount:
        c(0);
        sym("%", false, false);
        key("ROWCOUNT", false, false);
        return;
    case Kind::k_boolean_factor_found:
    case Kind::k_boolean_factor_isopen:
    case Kind::k_boolean_factor_notfound:
        c(0);
        sym("%", false, false);
        key(n.kind == Kind::k_boolean_factor_found    ? "FOUND"
            : n.kind == Kind::k_boolean_factor_isopen ? "ISOPEN"
                                                      : "NOTFOUND",
            false, false);
        return;
    case Kind::k_logical_factor_not:
        key("NOT", false, true);
        c(0);
        return;
    case Kind::k_logical_factor_exists:
        key("EXISTS", false, !s.SpaceBeforeParens);
        c(0);
        return;
    case Kind::k_logical_factor_in: {
        c(0);
        c(1);
        key("IN", true, !s.SpaceBeforeParens);
        // Pushed after the operand and the optional NOT, so a call or list on the left side is not
        // affected by it.
        Pushed<bool> stacked(p.stackedFlags, s.FunParamsStacked);
        c(2);
        return;
    }
    case Kind::k_logical_factor_like:
        c(0);
        c(1);
        key("LIKE", true, true);
        c(2);
        c(3);
        return;
    case Kind::k_opt_escape:
        key("ESCAPE", true, true);
        p.PrintText(n.text(), false, false);
        p.FlushComments(n.anchor);
        return;
    case Kind::k_logical_factor_between:
        c(0);
        c(1);
        key("BETWEEN", true, true);
        c(2);
        key("AND", true, true);
        c(3);
        return;
    case Kind::k_logical_factor_is_null:
        c(0);
        key("IS", true, false);
        c(1);
        key("NULL", true, false);
        return;
    case Kind::k_quantified_factor:
        c(0);
        sp();
        c(1);
        p.PrintText("", false, true);
        p.PrintCased(child(n, 2).text(), s.CaseForKeywords);
        // With SpaceBeforeParens on, the opening parenthesis supplies the blank after ANY or ALL;
        // with it off, the blank is added here.
        if (!s.SpaceBeforeParens)
            p.PrintText("", false, true);
        c(3);
        return;
    case Kind::k_boolean_factor_suffix_is_null:
        key("IS", false, false);
        if (!isEmptyNode(child(n, 0)))
            c(0);
        key("NULL", true, false);
        return;
    // The sequence around these suffixes already wrote the blank before them.
    case Kind::k_boolean_factor_suffix_like:
        c(0);
        // When NOT is present it ends without a blank, so LIKE must ask for one. When it is
        // absent, the last character is still the blank from the sequence.
        key("LIKE", blankUnlessThere(), true);
        textOf(1);
        return;
    case Kind::k_boolean_factor_suffix_between:
        c(0);
        key("BETWEEN", blankUnlessThere(), true);
        c(1);
        key("AND", true, true);
        c(2);
        return;
    case Kind::k_boolean_factor_suffix_in: {
        c(0);
        key("IN", blankUnlessThere(), !s.SpaceBeforeParens);
        // The list's parentheses are not in the tree; they are printed here.
        Pushed<bool> stacked(p.stackedFlags, s.FunParamsStacked);
        // Passing false keeps the flag pushed just above as the top entry instead of pushing it
        // again for a call.
        parenBlock([&] { c(1); }, false);
        return;
    }

    // ---- terminators and blocks
    case Kind::k_semicolon:
        sym(";", false, false);
        // Comments behind the semicolon are flushed before the line break, so that they stay with
        // the statement they follow.
        p.FlushComments(n.anchor);
        nl();
        return;
    case Kind::k_go:
        // If the column equals the indentation, the line is still empty and a further break would
        // leave a blank one. Otherwise the break makes sure the slash starts a line.
        if (p.column() != p.indentation())
            nl();
        sym("/", false, false);
        nl();
        return;
    case Kind::k_begin:
        key("BEGIN", false, false);
        p.FlushComments(n.anchor);
        return;
    case Kind::k_opt_body:
    case Kind::k_begin_block:
        nl();
        c(0);
        {
            // Statements go one level deeper than BEGIN. The scope closes before child 2, so the
            // exception part returns to the level of BEGIN.
            Indented in(p);
            c(1);
        }
        c(2);
        // The body of a routine or package leaves END to its parent, which adds the name behind
        // it. A nested block has no such parent and writes END itself.
        if (n.kind == Kind::k_begin_block)
            key("END", false, false);
        return;
    case Kind::k_opt_declarations:
        key("DECLARE", false, false);
        c(0);
        return;
    case Kind::k_list_declarations: {
        // An empty list returns before the indent scope opens and so does not touch the layout.
        if (count() == 0)
            return;
        // The second width goes on first so that the first ends up on top. Swapping the two lines
        // would exchange the name column with the CONSTANT column in the declarations below.
        Pushed<int> second(p.widths, n.secondWidth);
        Pushed<int> first(p.widths, n.firstWidth);
        Indented in(p);
        for (int i = count() - 1; i >= 0; --i)
            c(i);
        return;
    }
    case Kind::k_opt_exceptions: {
        key("EXCEPTION", false, false);
        Indented in(p);
        c(0);
        return;
    }
    case Kind::k_exception_handler: {
        key("WHEN", false, true);
        c(0);
        // The setting chooses between a line break and a single blank, so THEN is separated from
        // the condition in both cases. IF and ELSIF use the same setting.
        thenBreak(s.NewLineForThen);
        key("THEN", false, false);
        Indented in(p);
        c(1);
        return;
    }

    // ---- control statements
    case Kind::k_if_statement:
    case Kind::k_if_statement_with_else:
    case Kind::k_elsif_seq:
        // The three kinds share positions: condition, statements, then the chain of further
        // branches. ELSE statements exist in one kind alone, at child 3.
        key(n.kind == Kind::k_elsif_seq ? "ELSIF" : "IF", false, false);
        c(0);
        thenBreak(s.NewLineForThen);
        key("THEN", false, false);
        {
            Indented in(p);
            c(1);
        }
        c(2);
        // An ELSIF branch is nested in its IF and stops here, so END IF is printed once, by the IF
        // at the top of the chain.
        if (n.kind == Kind::k_elsif_seq)
            return;
        if (n.kind == Kind::k_if_statement_with_else) {
            key("ELSE", false, false);
            // This scope ends with the if block, so END IF is back at the level of IF.
            Indented in(p);
            c(3);
        }
        key("END", false, true);
        key("IF", false, false);
        return;
    case Kind::k_loop_statement:
        loopLabel();
        key("LOOP", false, false);
        {
            Indented in(p);
            c(1);
        }
        key("END", false, true);
        key("LOOP", false, true);
        c(2);
        // The blank asked for after LOOP is meant for a closing label. Without a label it is
        // removed, and the semicolon follows directly.
        p.DropTrailingBlank();
        return;
    case Kind::k_loop_statement_while:
    case Kind::k_loop_statement_for:
        loopLabel();
        if (n.kind == Kind::k_loop_statement_while) {
            key("WHILE", false, false);
        } else {
            key("FOR", false, true);
        }
        // The loop header takes position 1, which moves the body to 2 and the closing label to 3,
        // one higher than in the plain loop above.
        c(1);
        thenBreak(s.NewLineForLoop);
        key("LOOP", false, false);
        {
            Indented in(p);
            c(2);
        }
        key("END", false, true);
        key("LOOP", false, true);
        c(3);
        p.DropTrailingBlank();
        return;
    case Kind::k_numeric_loop_param:
    case Kind::k_numeric_loop_param_reverse:
        c(0);
        key("IN", true, true);
        if (n.kind == Kind::k_numeric_loop_param_reverse)
            key("REVERSE", false, true);
        // The bounds are printed in tree order for both kinds; REVERSE does not swap them.
        c(1);
        sym("..", true, true);
        c(2);
        return;
    case Kind::k_cursor_loop_param:
        c(0);
        key("IN", true, true);
        c(1);
        c(2);
        return;
    case Kind::k_exit_statement:
        key("EXIT", false, true);
        c(0);
        // Here an absent condition can show as a shorter child list rather than an empty node.
        // Asking for child 1 without this test would end the handler through ShortNode.
        if (count() > 1) {
            p.PrintText("", false, true);
            c(1);
        }
        return;
    case Kind::k_opt_when_clause:
        key("WHEN", false, false);
        c(0);
        return;
    case Kind::k_goto_statement:
        key("GOTO", false, true);
        c(0);
        return;
    case Kind::k_raise_statement:
        key("RAISE", false, true);
        c(0);
        return;
    case Kind::k_return_statement:
        key("RETURN", false, true);
        c(0);
        return;
    case Kind::k_null_statement: key("NULL", false, false); return;
    case Kind::k_assignment_statement:
        c(0);
        // Lines up the := signs of neighbouring statements. If the widest target in the list has 8
        // characters and this one 3, it gets 5 blanks, and the blank asked for by := follows.
        if (s.AssignmentsFixed)
            pad(w0() - w());
        sym(":=", true, false);
        c(1);
        return;

    // ---- declarations
    case Kind::k_variable_declaration:
    case Kind::k_table_var_dec:
        c(0);
        // Skips the name column and the CONSTANT column in one step. With w0 of 10, w1 of 9 and a
        // name of 4, the padding is 15 and the type starts at 20, the same place as in a constant
        // declaration.
        if (s.VarsFixed)
            pad(w0() + w1() - w());
        p.PrintText("", false, true);
        for (int i = 1; i < count(); ++i)
            c(i);
        return;
    case Kind::k_variable_declaration_constant:
        c(0);
        // Pads the name column alone, because the keyword fills the second one. In the same
        // example 4 + 6 characters and " CONSTANT " with its 10 again put the type at 20.
        if (s.VarsFixed)
            pad(w0() - w());
        key("CONSTANT", true, true);
        for (int i = 1; i < count(); ++i)
            c(i);
        return;
    case Kind::k_exception_declaration:
        c(0);
        // EXCEPTION stands where other declarations have their type, so the padding is that of a
        // plain variable.
        if (s.VarsFixed)
            pad(w0() + w1() - w());
        key("EXCEPTION", true, false);
        c(1);
        return;
    case Kind::k_opt_variable_declaration_assignment:
        sym(":=", true, false);
        c(0);
        return;
    case Kind::k_opt_variable_declaration_default:
        key("DEFAULT", true, false);
        c(0);
        return;
    case Kind::k_not_null:
        key("NOT", true, true);
        key("NULL", false, false);
        return;
    case Kind::k_subtype_declaration:
        key("SUBTYPE", false, true);
        c(0);
        key("IS", true, true);
        c(1);
        c(2);
        return;
    case Kind::k_table_type_dec:
        key("TYPE", false, true);
        c(0);
        key("IS", true, true);
        key("TABLE", false, true);
        key("OF", false, true);
        c(1);
        {
            Indented in(p);
            // These words are fixed here and are not read from a child.
            key("INDEX", false, true);
            key("BY", false, true);
            key("BINARY_INTEGER", false, false);
        }
        c(2);
        nl();
        return;
    case Kind::k_record_declaration:
        key("TYPE", false, true);
        c(0);
        key("IS", true, true);
        // The field list opens with a parenthesis, so the blank after RECORD depends on which side
        // supplies it.
        key("RECORD", false, !s.SpaceBeforeParens);
        c(1);
        c(2);
        return;
    case Kind::k_ref_cursor_declaration:
        key("TYPE", false, true);
        c(0);
        key("IS", true, true);
        key("REF", false, true);
        key("CURSOR", false, false);
        c(1);
        c(2);
        nl();
        return;
    case Kind::k_cursor_declaration:
        key("CURSOR", false, true);
        c(0);
        c(1);
        c(2);
        {
            Indented in(p);
            c(3);
        }
        c(4);
        nl();
        return;
    case Kind::k_exception_pragma: {
        key("PRAGMA", false, false);
        key("EXCEPTION_INIT", true, false);
        {
            Pushed<bool> stacked(p.stackedFlags, false);
            c(0);
        }
        c(1);
        return;
    }
    case Kind::k_type_spec_type:
    case Kind::k_type_spec_row:
    case Kind::k_type_spec_rowtype:
        c(0);
        sym("%", false, false);
        key(n.kind == Kind::k_type_spec_type ? "TYPE" : n.kind == Kind::k_type_spec_row ? "ROW" : "ROWTYPE",
            false, false);
        return;

    // ---- routines and packages
    case Kind::k_procedure_body:
    case Kind::k_function_body:
        nl();
        key(n.kind == Kind::k_procedure_body ? "PROCEDURE" : "FUNCTION", false, true);
        c(0);
        // Procedures and functions share one child layout, in which the return type of a procedure
        // is an empty node. This is what lets routineTail serve both.
        routineTail(1, false);
        return;
    case Kind::k_procedure_body_with_start:
    case Kind::k_function_body_with_start:
        nl();
        c(0);
        key(n.kind == Kind::k_procedure_body_with_start ? "PROCEDURE" : "FUNCTION", true, true);
        c(1);
        // The CREATE part takes position 0 and the name position 1, so the tail starts at 2.
        routineTail(2, true);
        return;
    case Kind::k_procedure_spec:
        nl();
        key("PROCEDURE", false, true);
        c(0);
        c(1);
        // Removes a blank left by the parts before, so that the terminator in the next child
        // stands directly behind the declaration.
        p.DropTrailingBlank();
        c(2);
        return;
    case Kind::k_function_spec:
        nl();
        key("FUNCTION", false, true);
        c(0);
        c(1);
        // A function specification has its return type here, which puts the terminator at 3
        // instead of 2.
        c(2);
        p.DropTrailingBlank();
        c(3);
        return;
    case Kind::k_package_body:
    case Kind::k_package_body_with_body:
        key("PACKAGE", false, true);
        if (n.kind == Kind::k_package_body_with_body)
            key("BODY", false, true);
        c(0);
        c(1);
        c(2);
        {
            Indented in(p);
            c(3);
        }
        key("END", false, true);
        c(4);
        // As with routines, END asks for a blank that must go again if no name was printed.
        p.DropTrailingBlank();
        return;
    case Kind::k_cursor_spec:
        key("CURSOR", false, true);
        c(0);
        c(1);
        c(2);
        c(3);
        return;
    case Kind::k_opt_return: {
        Indented in(p);
        key("RETURN", false, true);
        c(0);
        return;
    }
    case Kind::k_is:
    case Kind::k_as:
        // The break or blank comes from this node, so the parts before it need not end with one.
        thenBreak(s.NewLineForIsAs);
        key(n.kind == Kind::k_is ? "IS" : "AS", false, false);
        return;
    case Kind::k_in: key("IN", true, true); return;
    case Kind::k_create: key("CREATE", false, false); return;
    case Kind::k_create_or_replace:
        key("CREATE", false, false);
        key("OR", true, true);
        key("REPLACE", false, false);
        return;
    case Kind::k_argument_list: {
        // Arguments are laid out by level rather than by the column of the parenthesis: they are
        // indented one step and ")" gets its own line, even for a single argument. The paren block
        // is not used for that reason.
        Pushed<bool> stacked(p.stackedFlags, s.ArgsStacked);
        Pushed<bool> align(p.alignFlags, s.ArgsFixed);
        // The order matters here too: argument names must end up in w0 and modes in w1, as the
        // argument handlers expect.
        Pushed<int> second(p.widths, n.secondWidth);
        Pushed<int> first(p.widths, n.firstWidth);
        sym("(", s.SpaceBeforeParens, false);
        {
            Indented in(p);
            commaList(n);
        }
        // The break comes after the indent scope has closed, so ")" stands at the outer level.
        nl();
        sym(")", false, false);
        return;
    }
    // The last number is the length of the mode as printed. IN OUT is 2 + 1 + 3 = 6, and IN OUT
    // NOCOPY adds 1 + 6 to make 13. A mode added later needs its own count, or its types fall out
    // of line.
    case Kind::k_argument_in: argument("IN", "", "", 2); return;
    case Kind::k_argument_out: argument("OUT", "", "", 3); return;
    case Kind::k_argument_in_out: argument("IN", "OUT", "", 6); return;
    case Kind::k_argument_in_out_nocopy: argument("IN", "OUT", "NOCOPY", 13); return;
    case Kind::k_argument_out_nocopy: argument("OUT", "NOCOPY", "", 10); return;
    case Kind::k_argument:
        c(0);
        if (s.ArgsFixed)
            pad(w0() - w() + 1);
        sp();
        if (s.ArgsFixed)
            pad(w1());
        c(1);
        c(2);
        return;
    case Kind::k_argument_default:
        key("DEFAULT", true, true);
        c(0);
        return;
    case Kind::k_argument_default_with_assignment:
        sym(":=", true, true);
        key("DEFAULT", false, true);
        c(0);
        return;
    case Kind::k_opt_parameter_list: {
        Pushed<bool> stacked(p.stackedFlags, s.ParamsStacked);
        Pushed<bool> align(p.alignFlags, s.ParamsFixed);
        Pushed<int> width(p.widths, n.firstWidth);
        // The flag for parameters is already on the stack, so the block is told not to treat this
        // as a call and replace it.
        parenBlock([&] { allChildren(); }, false);
        return;
    }
    case Kind::k_parameter:
        c(0);
        if (s.ParamsFixed)
            pad(w0() - w());
        p.PrintText("", false, true);
        c(1);
        return;

    // ---- data types
    case Kind::k_datatype_char: datatypeWithLength("CHAR"); return;
    case Kind::k_datatype_character: datatypeWithLength("CHARACTER"); return;
    case Kind::k_datatype_varchar: datatypeWithLength("VARCHAR"); return;
    case Kind::k_datatype_varchar2: datatypeWithLength("VARCHAR2"); return;
    case Kind::k_datatype_nchar: datatypeWithLength("NCHAR"); return;
    case Kind::k_datatype_nvarchar2: datatypeWithLength("NVARCHAR2"); return;
    case Kind::k_datatype_timestamp: datatypeWithLength("TIMESTAMP"); return;
    case Kind::k_datatype_number:
        key("NUMBER", false, false);
        // The child count gives the form: none for plain NUMBER, one for a precision, two for a
        // precision and a scale.
        if (count() > 0) {
            openParen();
            textOf(0);
            if (count() > 1) {
                sym(",", s.SpaceBeforeParens, s.SpaceInsideParens);
                textOf(1);
            }
            closeParen();
        }
        return;
    case Kind::k_datatype_double_precision:
        key("DOUBLE", false, true);
        key("PRECISION", false, false);
        return;
    case Kind::k_datatype_long_raw:
        key("LONG", false, true);
        key("RAW", false, false);
        return;
    case Kind::k_datatype_binary_integer: key("BINARY_INTEGER", false, false); return;
    case Kind::k_datatype_blob: key("BLOB", false, false); return;
    case Kind::k_datatype_boolean: key("BOOLEAN", false, false); return;
    case Kind::k_datatype_date: key("DATE", false, false); return;
    case Kind::k_datatype_dec: key("DEC", false, false); return;
    case Kind::k_datatype_decimal: key("DECIMAL", false, false); return;
    case Kind::k_datatype_int: key("INT", false, false); return;
    case Kind::k_datatype_integer: key("INTEGER", false, false); return;
    case Kind::k_datatype_long: key("LONG", false, false); return;
    case Kind::k_datatype_mlslabel: key("MLSLABEL", false, false); return;
    case Kind::k_datatype_natural: key("NATURAL", false, false); return;
    case Kind::k_datatype_numeric: key("NUMERIC", false, false); return;
    case Kind::k_datatype_pls_integer: key("PLS_INTEGER", false, false); return;
    case Kind::k_datatype_positive: key("POSITIVE", false, false); return;
    case Kind::k_datatype_raw: key("RAW", false, false); return;
    case Kind::k_datatype_real: key("REAL", false, false); return;
    case Kind::k_datatype_smallint: key("SMALLINT", false, false); return;
    case Kind::k_datatype_xmltype: key("XMLTYPE", false, false); return;

    // ---- data definition
    case Kind::k_create_table: {
        c(0);
        key("TABLE", true, true);
        c(1);
        sym("(", true, false);
        {
            Indented in(p);
            // The width is taken from the column list in child 2, not from this node, and must be
            // on the stack before that list is printed so that its entries can pad to it.
            Pushed<int> width(p.widths, child(n, 2).firstWidth);
            c(2);
        }
        nl();
        sym(")", false, false);
        return;
    }
    case Kind::k_constraint_pk: {
        key("CONSTRAINT", false, true);
        c(0);
        // The scope stays open to the end of the case, so the key columns are printed inside it
        // too.
        Indented in(p);
        key("PRIMARY", false, false);
        key("KEY", true, false);
        c(1);
        return;
    }
    case Kind::k_constraint_fk: {
        key("CONSTRAINT", false, true);
        c(0);
        Indented in(p);
        key("FOREIGN", false, false);
        key("KEY", true, false);
        c(1);
        // A second scope inside the first puts REFERENCES one level deeper than FOREIGN KEY. Both
        // are undone in reverse order on return.
        Indented in2(p);
        key("REFERENCES", false, true);
        c(2);
        c(3);
        return;
    }
    case Kind::k_constraint_un:
    case Kind::k_constraint_ch: {
        key("CONSTRAINT", false, true);
        c(0);
        Indented in(p);
        key(n.kind == Kind::k_constraint_un ? "UNIQUE" : "CHECK", false, false);
        c(1);
        return;
    }
    case Kind::k_create_index: {
        // The kind of index is an optional child with its own leading blank, so CREATE INDEX and
        // CREATE UNIQUE INDEX both come out with single blanks.
        c(0);
        c(1);
        key("INDEX", true, true);
        c(2);
        Indented in(p);
        key("ON", false, true);
        c(3);
        return;
    }
    case Kind::k_unique: key("UNIQUE", true, false); return;
    case Kind::k_bitmap: key("BITMAP", true, false); return;
    case Kind::k_create_view: {
        c(0);
        key("VIEW", true, true);
        c(1);
        c(2);
        c(3);
        // Opened after the name and the parts behind it, so the query alone is indented.
        Indented in(p);
        c(4);
        return;
    }
    case Kind::k_alter_table:
        key("ALTER", false, true);
        key("TABLE", false, true);
        c(0);
        c(1);
        return;
    case Kind::k_alter_target_add:
        key("ADD", true, true);
        c(0);
        return;
    case Kind::k_comment_on_table:
    case Kind::k_comment_on_column:
        key("COMMENT", false, true);
        key("ON", false, true);
        key(n.kind == Kind::k_comment_on_table ? "TABLE" : "COLUMN", false, true);
        c(0);
        c(1);
        sp();
        c(2);
        return;
    case Kind::k_create_sequence: {
        c(0);
        key("SEQUENCE", true, true);
        c(1);
        Indented in(p);
        // The options print in this fixed order, one to a line, from children 2 to 6. A node that
        // runs out of children stops at the option that lacks its value, after its keyword. No
        // line break follows the last one, so a terminator can stand directly behind it.
        key("START", false, false);
        key("WITH", true, true);
        textOf(2);
        nl();
        key("MINVALUE", false, true);
        textOf(3);
        nl();
        key("MAXVALUE", false, true);
        textOf(4);
        nl();
        key("INCREMENT", false, false);
        key("BY", true, true);
        textOf(5);
        nl();
        key("CACHE", false, true);
        textOf(6);
        return;
    }

    // ---- triggers
    case Kind::k_create_trigger:
        c(0);
        key("TRIGGER", true, true);
        c(1);
        {
            Indented in(p);
            c(2);
            c(3);
            // The condition has a line break on both sides. Testing for it first avoids printing
            // those breaks when there is no condition.
            if (!isEmptyNode(child(n, 4))) {
                nl();
                c(4);
                nl();
            }
        }
        c(5);
        c(6);
        // The part itself would print nothing when absent, but the blank before it would remain at
        // the end of the trigger.
        if (!isEmptyNode(child(n, 7))) {
            sp();
            c(7);
        }
        return;
    case Kind::k_before: key("BEFORE", false, true); return;
    case Kind::k_after: key("AFTER", false, true); return;
    case Kind::k_instead:
        key("INSTEAD", false, false);
        key("OF", true, true);
        return;
    case Kind::k_for_each_row:
        key("FOR", false, false);
        key("EACH", true, true);
        key("ROW", false, true);
        return;
    case Kind::k_trigger_condition_on_name:
        c(0);
        // The events before ON are bare words, so this keyword supplies the blanks on both sides.
        key("ON", true, true);
        c(1);
        return;
    case Kind::k_trigger_condition_on_db:
        c(0);
        key("ON", true, true);
        key("DATABASE", false, false);
        return;
    case Kind::k_dml_delete: key("DELETE", false, false); return;
    case Kind::k_dml_insert: key("INSERT", false, false); return;
    case Kind::k_dml_update:
        key("UPDATE", false, false);
        key("OF", true, true);
        c(0);
        return;
    case Kind::k_associate:
        key("ASSOCIATE", false, false);
        key("STATISTICS", true, false);
        return;
    // This and the event words after it ask for no blanks; the construct around them does the
    // spacing.
    case Kind::k_alter: key("ALTER", false, false); return;
    case Kind::k_analyze: key("ANALYZE", false, false); return;
    case Kind::k_audit: key("AUDIT", false, false); return;
    case Kind::k_comment: key("COMMENT", false, false); return;
    case Kind::k_disassociate: key("DISASSOCIATE", false, false); return;
    case Kind::k_statistics: key("STATISTICS", false, false); return;
    case Kind::k_drop: key("DROP", false, false); return;
    case Kind::k_grant: key("GRANT", false, false); return;
    case Kind::k_noaudit: key("NOAUDIT", false, false); return;
    case Kind::k_rename: key("RENAME", false, false); return;
    case Kind::k_revoke: key("REVOKE", false, false); return;
    case Kind::k_truncate: key("TRUNCATE", false, false); return;
    case Kind::k_ddl: key("DDL", false, false); return;
    case Kind::k_servererror: key("SERVERERROR", false, false); return;
    case Kind::k_logon: key("LOGON", false, false); return;
    case Kind::k_logoff: key("LOGOFF", false, false); return;
    case Kind::k_startup: key("STARTUP", false, false); return;
    case Kind::k_shutdown: key("SHUTDOWN", false, false); return;

    // Not a real node kind but the end marker of the enumeration. It is named here because the
    // switch has no default, which lets a compiler warn when a new kind has no case.
    case Kind::count:
        return;
    }
}

} // namespace calvenor::formatter
