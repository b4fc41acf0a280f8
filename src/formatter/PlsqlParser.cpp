/*
 * Runs the grammar over a source and returns the tree on success or the failing line otherwise; a
 * partly built tree is freed on return.
 */
#include "formatter/PlsqlParser.h"

#include "formatter/ParseContext.h"

int plsql_parse(calvenor::formatter::ParseContext &ctx);

namespace calvenor::formatter {

ParseResult TPLSQLParser::Parse(std::string_view source)
{
    ParseResult result;
    auto tree = std::make_unique<ParsedText>();
    try {
        ParseContext ctx(source, *tree);
        const int rc = plsql_parse(ctx);
        if (rc != 0 || ctx.failed()) {
            result.errorLine = ctx.errorLine();
            return result;
        }
    } catch (const ScannerError &e) {
        result.errorLine = e.line();
        return result;
    } catch (const std::bad_alloc &) {
        result.errorLine = 1;
        return result;
    }
    result.tree = std::move(tree);
    return result;
}

} // namespace calvenor::formatter
