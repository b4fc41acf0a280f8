#pragma once
// The SQL code formatter component: give it a text in Source, read Formatted.
//
// A text that does not parse comes back unchanged, with the failing line in ErrorLine. The
// parse is kept until Source changes, so changing an option and reading Formatted again only
// lays the same tree out anew.

#include "formatter/printer/TreePrinter.h"

#include <memory>
#include <string>

namespace calvenor::formatter {

struct ParsedText;

class PlsqlFormatter {
public:
    PlsqlFormatter();
    ~PlsqlFormatter();
    PlsqlFormatter(const PlsqlFormatter &) = delete;
    PlsqlFormatter &operator=(const PlsqlFormatter &) = delete;

    const std::string &Source() const { return m_source; }
    void setSource(const std::string &text);
    // The text laid out under the current options (CR LF line ends), or Source unchanged when it
    // does not parse; "" for a blank Source.
    std::string Formatted();
    int ErrorLine() const { return m_errorLine; }
    // Loads the settings file at the path; a missing or malformed file changes nothing, and the
    // first value that is not a number ends the loading (what was read before stays).
    void setAttributes(const std::string &path);

    // Options. Integers keep their lower bounds; the four comma options form one group.
    int TabSize() const { return m_opt.TabSize; }
    void setTabSize(int v) { m_opt.TabSize = v < 1 ? 1 : v; }
    int RightMargin() const { return m_opt.RightMargin; }
    void setRightMargin(int v) { m_opt.RightMargin = v < 16 ? 16 : v; }
    int IndentSize() const { return m_opt.IndentSize; }
    void setIndentSize(int v) { m_opt.IndentSize = v < 1 ? 1 : v; }
    int CommentsMargin() const { return m_opt.CommentsMargin; }
    void setCommentsMargin(int v) { m_opt.CommentsMargin = v < 16 ? 16 : v; }

    bool CommaLeading() const { return m_commaLeading; }
    bool CommaTrailing() const { return m_opt.CommaTrailing; }
    bool CommaCDMLeading() const { return m_opt.CommaCDMLeading; }
    bool CommaCompact() const { return m_commaCompact; }
    void setCommaLeading(bool v) { setComma(m_commaLeading, v); }
    void setCommaTrailing(bool v) { setComma(m_opt.CommaTrailing, v); }
    void setCommaCDMLeading(bool v) { setComma(m_opt.CommaCDMLeading, v); }
    void setCommaCompact(bool v);

    // Every other option, as the printer takes it (case styles as CaseStyle values).
    PrinterSettings &options() { return m_opt; }
    const PrinterSettings &options() const { return m_opt; }

    // The settings of the main window's formatter before any settings file is read.
    static PrinterSettings mainWindowDefaults();

private:
    void setComma(bool &member, bool value);

    std::string m_source;
    std::unique_ptr<ParsedText> m_tree;
    std::unique_ptr<TreePrinter> m_printer;
    int m_errorLine = -1;
    PrinterSettings m_opt;
    bool m_commaLeading = false;
    bool m_commaCompact = false;
};

} // namespace calvenor::formatter
