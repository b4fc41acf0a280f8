/*
 * Parses a text once, keeps the tree, and prints it under the options in m_opt as often as asked.
 * setSource drops the tree and printer; formatted builds them on demand, then hands the printer
 * the current options and runs it. setAttributes fills the same options from an XML file through
 * XPath lookups, passing sizes, margins and comma choices through the setters so that their bounds
 * and grouping hold. Two of the comma flags live outside m_opt and so do not reach the printer.
 */
#include "formatter/PlsqlFormatter.h"

#include "formatter/ParseTree.h"
#include "formatter/parser/PlsqlParser.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <charconv>
#include <optional>

namespace calvenor::formatter {

namespace {

// A bare component starts with every option zero, false or upper case.
PrinterSettings zeroSettings()
{
    // The zero sizes and margins lie below the setters' lower bounds of 1 and 16; direct
    // assignment bypasses those bounds.
    PrinterSettings s;
    s.rightMargin = s.indentSize = s.tabSize = s.commentsMargin = 0;
    s.useTabs = s.spaceBeforeParens = s.spaceInsideParens = s.conditionsWrapped = false;
    s.conditionsAlignRight = s.commaTrailing = s.commaLeadingInPadding = false;
    s.newLineBeforeIsAs = s.newLineBeforeLoop = s.newLineBeforeThen = false;
    s.selectStacked = s.insertStacked = s.updateStacked = s.deleteStacked = false;
    s.orderStacked = s.intoStacked = false;
    s.selectAlignLeft = s.insertAlignLeft = s.updateAlignLeft = s.deleteAlignLeft = false;
    s.parenListsStacked = s.parametersStacked = s.argumentsStacked = false;
    s.parametersAligned = s.argumentsAligned = s.variablesAligned = s.assignmentsAligned = false;
    s.keywordCase = s.builtinCase = s.packageCase = s.exceptionCase = CaseStyle::Upper;
    s.otherCase = CaseStyle::Upper;
    return s;
}

bool isBlankText(const std::string& text)
{
    // Spaces and control characters count as blank. The cast keeps bytes from 0x80 up, as in UTF-8
    // letters, from comparing as negative where char is signed.
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

// Owns a parsed XML file and its XPath context. Both stay null when the file can't be read or is
// malformed, so callers check hasRoot before they evaluate an expression.
class SettingsDocument
{
public:
    explicit SettingsDocument(const std::string& path)
    {
        m_doc = xmlReadFile(path.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (m_doc)
            m_ctx = xmlXPathNewContext(m_doc);
    }
    ~SettingsDocument()
    {
        // The context refers to the document, so it is freed first.
        if (m_ctx)
            xmlXPathFreeContext(m_ctx);
        if (m_doc)
            xmlFreeDoc(m_doc);
    }
    bool hasRoot() const { return m_doc && m_ctx && xmlDocGetRootElement(m_doc); }

    // The string value of the expression, "" when nothing matches or it fails.
    std::string text(const char* expr) const
    {
        xmlXPathObjectPtr obj =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr), m_ctx);
        if (!obj)
            return {};
        std::string out;
        // The cast allocates a new string that must be released with xmlFree, apart from the XPath
        // object itself. For a node set it holds the first node's text.
        if (xmlChar* s = xmlXPathCastToString(obj)) {
            out = reinterpret_cast<const char*>(s);
            xmlFree(s);
        }
        xmlXPathFreeObject(obj);
        return out;
    }
    bool exists(const char* expr) const
    {
        xmlXPathObjectPtr obj =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr), m_ctx);
        if (!obj)
            return false;
        // An expression that matches nothing still yields an object, and its nodesetval may be
        // null, so both the pointer and the count are checked.
        const bool found =
            obj->type == XPATH_NODESET && obj->nodesetval && obj->nodesetval->nodeNr > 0;
        xmlXPathFreeObject(obj);
        return found;
    }

private:
    xmlDocPtr m_doc = nullptr;
    xmlXPathContextPtr m_ctx = nullptr;
};

// Accepts a whole decimal number only: "12" gives 12 and "+4" gives 4, while "", "4 " and a value
// too large for int give nullopt.
std::optional<int> decimal(const std::string& text)
{
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (first != last && *first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

} // namespace

PlsqlFormatter::PlsqlFormatter() : m_opt(zeroSettings()) {}

// Defined here because the header only forward-declares ParsedText, and unique_ptr needs the
// complete type to delete it.
PlsqlFormatter::~PlsqlFormatter() = default;

PrinterSettings PlsqlFormatter::mainWindowDefaults()
{
    // The sizes and margins set below are the smallest values the setters allow.
    PrinterSettings s = zeroSettings();
    s.tabSize = 1;
    s.rightMargin = 16;
    s.indentSize = 1;
    s.commentsMargin = 16;
    s.keywordCase = s.builtinCase = s.packageCase = s.exceptionCase = CaseStyle::Lower;
    s.otherCase = CaseStyle::Lower;
    return s;
}

void PlsqlFormatter::setSource(const std::string& text)
{
    // The printer was built on the tree, so it goes first. With m_tree null, the next formatted
    // call parses again.
    m_printer.reset();
    m_tree.reset();
    m_source = text;
}

void PlsqlFormatter::setComma(bool& member, bool value)
{
    // Turning a member on clears the whole group before setting it, since member refers to one of
    // those flags. Turning off the active one falls back to compact; turning off one that is
    // already off changes nothing.
    if (value) {
        m_commaLeading = m_opt.commaTrailing = m_opt.commaLeadingInPadding = m_commaCompact = false;
        member = true;
    } else if (member) {
        member = false;
        m_commaCompact = true;
    }
}

void PlsqlFormatter::setCommaCompact(bool v)
{
    if (v)
        m_commaCompact = true;
}

std::string PlsqlFormatter::formatted()
{
    if (isBlankText(m_source))
        return {};
    if (!m_tree) {
        ParseResult parsed = PlsqlParser::parse(m_source);
        m_errorLine = parsed.errorLine;
        // m_tree stays null after a failure, so another call parses the same source again.
        if (m_errorLine != -1)
            return m_source;
        m_tree = std::move(parsed.tree);
        m_printer = std::make_unique<TreePrinter>(*m_tree);
    }
    // options() hands out a mutable reference, so changes can arrive unnoticed; the settings are
    // therefore passed anew on each call.
    m_printer->setSettings(m_opt);
    m_printer->run();
    return m_printer->text();
}

void PlsqlFormatter::setAttributes(const std::string& path)
{
    SettingsDocument doc(path);
    if (!doc.hasRoot())
        return;
    // Integers first, through the setters; the first one that is not a number ends the loading.
    auto number = [&](const char* expr) { return decimal(doc.text(expr)); };
    const auto tab = number("/formatter/general/tabs/text()");
    if (!tab)
        return;
    // Each number is stored before the next is read. With tabs "4" and margin "x", the tab size
    // becomes 4, useTabs is updated, and everything after that keeps its old value.
    setTabSize(*tab);
    // Tabs are used unless the space attribute equals 1; a missing attribute therefore turns them
    // on.
    m_opt.useTabs = doc.text("/formatter/general/tabs/@space[.=1]").empty();
    const auto margin = number("/formatter/general/margin/text()");
    if (!margin)
        return;
    setRightMargin(*margin);
    const auto comment = number("/formatter/general/comment/text()");
    if (!comment)
        return;
    setCommentsMargin(*comment);
    const auto indent = number("/formatter/general/indenting/size/text()");
    if (!indent)
        return;
    setIndentSize(*indent);
    // The mere presence of one of these elements turns its option off, whatever it contains.
    m_opt.newLineBeforeThen = !doc.exists("/formatter/general/indenting/then");
    m_opt.newLineBeforeLoop = !doc.exists("/formatter/general/indenting/loop");
    m_opt.newLineBeforeIsAs = !doc.exists("/formatter/general/indenting/as  ");
    // Both arrays must keep the same order, as they are paired by index.
    CaseStyle* cases[] = {&m_opt.keywordCase, &m_opt.builtinCase, &m_opt.packageCase,
                          &m_opt.otherCase, &m_opt.exceptionCase};
    const char* caseKeys[] = {
        "/formatter/general/case/keyword/text()", "/formatter/general/case/builtin/text()",
        "/formatter/general/case/package/text()", "/formatter/general/case/another/text()",
        "/formatter/general/case/exception/text()"};
    for (int i = 0; i < 5; ++i) {
        const auto value = number(caseKeys[i]);
        if (!value)
            return;
        *cases[i] = static_cast<CaseStyle>(*value);
    }
    // Compares the exact text. A missing element reads as "", so its option becomes false and
    // loading goes on, unlike with the numbers above.
    auto is = [&](const char* expr, const char* value) { return doc.text(expr) == value; };
    m_opt.variablesAligned = is("/formatter/operators/decl-variable /place/text()", "1");
    m_opt.argumentsAligned = is("/formatter/operators/decl-parameter/place/text()", "1");
    m_opt.argumentsStacked = is("/formatter/operators/decl-parameter/style/text()", "1");
    m_opt.parametersAligned = is("/formatter/operators/comma-list/place/text()", "1");
    m_opt.parametersStacked = is("/formatter/operators/comma-list/style/text()", "1");
    m_opt.spaceInsideParens = doc.exists("/formatter/operators/parenthesis/inside");
    m_opt.spaceBeforeParens = doc.exists("/formatter/operators/parenthesis/before");
    m_opt.parenListsStacked = is("/formatter/operators/parenthesis/style/text()", "1");
    // At most one of the three calls passes true. With trailing active and "1" in the file, the
    // first call switches to compact, the second clears that and sets leading, and the third does
    // nothing.
    setCommaTrailing(is("/formatter/operators/comma-list/comma/text()", "0"));
    setCommaLeading(is("/formatter/operators/comma-list/comma/text()", "1"));
    setCommaLeadingInPadding(is("/formatter/operators/comma-list/comma/text()", "2"));
    m_opt.conditionsWrapped = is("/formatter/operators/where-list/style/text()", "0");
    m_opt.conditionsAlignRight = is("/formatter/operators/where-list/align/text()", "1");
    m_opt.assignmentsAligned = is("/formatter/statements/assignment/place/text()", "1");
    m_opt.selectStacked = is("/formatter/statements/select/style/text()", "1");
    m_opt.selectAlignLeft = is("/formatter/statements/select/align/text()", "0");
    m_opt.orderStacked = is("/formatter/statements/select/under/text()", "1");
    m_opt.insertStacked = is("/formatter/statements/insert/style/text()", "1");
    m_opt.insertAlignLeft = is("/formatter/statements/insert/align/text()", "0");
    m_opt.intoStacked = is("/formatter/statements/insert/under/text()", "1");
    m_opt.updateStacked = is("/formatter/statements/update/style/text()", "1");
    m_opt.updateAlignLeft = is("/formatter/statements/update/align/text()", "0");
    m_opt.deleteStacked = is("/formatter/statements/delete/style/text()", "1");
    m_opt.deleteAlignLeft = is("/formatter/statements/delete/align/text()", "0");
}

} // namespace calvenor::formatter
