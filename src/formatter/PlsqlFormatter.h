#pragma once
// The SQL code formatter component: give it a text with setSource, read formatted.
//
// A text that does not parse comes back unchanged, with the failing line in errorLine. The
// parse is kept until the source changes, so changing an option and reading formatted again only
// lays the same tree out anew.

#include "formatter/printer/TreePrinter.h"

#include <memory>
#include <string>

namespace calvenor::formatter {

struct ParsedText;

class PlsqlFormatter
{
public:
    PlsqlFormatter();
    ~PlsqlFormatter();
    PlsqlFormatter(const PlsqlFormatter&) = delete;
    PlsqlFormatter& operator=(const PlsqlFormatter&) = delete;

    const std::string& source() const { return m_source; }
    void setSource(const std::string& text);
    // The text laid out under the current options (CR LF line ends), or the source unchanged when
    // it does not parse; "" for a blank source.
    std::string formatted();
    int errorLine() const { return m_errorLine; }
    // Loads the settings file at the path; a missing or malformed file changes nothing, and the
    // first value that is not a number ends the loading (what was read before stays).
    void setAttributes(const std::string& path);

    // options. Integers keep their lower bounds; the four comma options form one group.
    int tabSize() const { return m_opt.tabSize; }
    void setTabSize(int v) { m_opt.tabSize = v < 1 ? 1 : v; }
    int rightMargin() const { return m_opt.rightMargin; }
    void setRightMargin(int v) { m_opt.rightMargin = v < 16 ? 16 : v; }
    int indentSize() const { return m_opt.indentSize; }
    void setIndentSize(int v) { m_opt.indentSize = v < 1 ? 1 : v; }
    int commentsMargin() const { return m_opt.commentsMargin; }
    void setCommentsMargin(int v) { m_opt.commentsMargin = v < 16 ? 16 : v; }

    bool commaLeading() const { return m_commaLeading; }
    bool commaTrailing() const { return m_opt.commaTrailing; }
    bool commaLeadingInPadding() const { return m_opt.commaLeadingInPadding; }
    bool commaCompact() const { return m_commaCompact; }
    void setCommaLeading(bool v) { setComma(m_commaLeading, v); }
    void setCommaTrailing(bool v) { setComma(m_opt.commaTrailing, v); }
    void setCommaLeadingInPadding(bool v) { setComma(m_opt.commaLeadingInPadding, v); }
    void setCommaCompact(bool v);

    // Every other option, as the printer takes it.
    PrinterSettings& options() { return m_opt; }
    const PrinterSettings& options() const { return m_opt; }

    // The settings of the main window's formatter before any settings file is read.
    static PrinterSettings mainWindowDefaults();

private:
    void setComma(bool& member, bool value);

    std::string m_source;
    std::unique_ptr<ParsedText> m_tree;
    std::unique_ptr<TreePrinter> m_printer;
    int m_errorLine = -1;
    PrinterSettings m_opt;
    bool m_commaLeading = false;
    bool m_commaCompact = false;
};

} // namespace calvenor::formatter
