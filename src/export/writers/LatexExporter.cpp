/*
 * Writes the exported rows as one LaTeX document with a single ruled table. startExport writes the
 * preamble, the header text and the opening of the tabular, exportCaptions and exportRow each add
 * one table row, and finishExport closes the tabular, adds the footer and ends the document. The
 * column specification written at the start fixes how many cells a later row may have.
 */
#include "export/writers/LatexExporter.h"

#include "export/ExportWriter.h"

namespace calvenor::exporter {

void LatexExporter::setOptions(const LatexOptions& options)
{
    m_options = options;
    // Zero or a negative number cannot name a code page; with 65001 startExport writes utf8
    // instead of something like cp0.
    if (m_options.codePage <= 0)
        m_options.codePage = 65001;
}

// Goes through the text once, so the backslashes it adds are not escaped again: 50%_a becomes
// 50\%\_a. A run of line breaks shrinks to one blank, so a CR LF pair does not give two.
QString LatexExporter::escapeText(const QString& text) const
{
    QString out;
    out.reserve(text.size() + 8);
    bool afterBreak = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\r' || u == '\n') {
            // A line break would end the cell's paragraph inside the table: one blank instead.
            if (!afterBreak)
                out += QLatin1Char(' ');
            afterBreak = true;
            continue;
        }
        afterBreak = false;
        switch (u) {
        case '\\':
            // A doubled backslash would end the table row, hence the named command. The empty
            // braces end the command's name and keep a following letter out of it.
            out += QStringLiteral("\\textbackslash{}");
            break;
        case '^':
            // \^ and \~ are accent commands that act on the next character, so these two signs
            // need named commands as well.
            out += QStringLiteral("\\textasciicircum{}");
            break;
        case '~':
            out += QStringLiteral("\\textasciitilde{}");
            break;
        case '#':
        case '$':
        case '%':
        case '&':
        case '_':
        case '{':
        case '}':
            out += QLatin1Char('\\');
            out += c;
            break;
        case '<':
            // Math mode gives the sign itself; in LaTeX's default text font encoding < and > print
            // as other glyphs.
            out += QStringLiteral("$<$");
            break;
        case '>':
            out += QStringLiteral("$>$");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Escapes only non-null Boolean and Unknown values; nulls and the other column types leave the
// text as it came in.
void LatexExporter::valueText(const ExportCell& entry, QString& text)
{
    const ColumnType t = m_columns[entry.columnIndex].colType;
    if (!entry.isNull && (t == ColumnType::Boolean || t == ColumnType::Unknown))
        text = escapeText(text);
}

void LatexExporter::startExport()
{
    FormattedExporter::startExport();
    ExportWriter& w = *writer();
    const QString style = m_options.documentStyle == LatexDocumentStyle::Book
                              ? QStringLiteral("book")
                              : QStringLiteral("article");
    const QString& params = m_options.documentParams;
    if (m_options.laTeXVersion == LatexVersion::LaTeX2e) {
        if (!params.isEmpty())
            w.writeLn(QStringLiteral("\\documentclass[%1]{%2}").arg(params, style));
        else
            w.writeLn(QStringLiteral("\\documentclass{%1}").arg(style));
        const QString encoding = m_options.codePage == 65001
                                     ? QStringLiteral("utf8")
                                     : QStringLiteral("cp%1").arg(m_options.codePage);
        w.writeLn(QStringLiteral("\\usepackage[%1]{inputenc}").arg(encoding));
        w.writeLn(QStringLiteral("\\usepackage[%1]{babel}").arg(m_options.languages));
        if (!m_preambula.isEmpty()) {
            for (const QString& line : m_preambula)
                w.writeLn(line);
            w.emptyLine();
        }
    } else if (!params.isEmpty()) {
        w.writeLn(QStringLiteral("\\documentstyle[%1]{%2}").arg(params, style));
    } else {
        w.writeLn(QStringLiteral("\\documentstyle{%1}").arg(style));
    }
    w.writeLn(u"\\begin{document}");
    if (m_options.languages.toUpper().contains(QLatin1String("RUSSIAN")))
        w.writeLn(u"\\Rus");
    w.emptyLine();
    for (const QString& line : header())
        w.writeLn(line);
    w.writeLn(u"\\par\\bigskip");
    // Adds one column letter per column, with a rule on either side: text, number, text becomes
    // |l|r|l|, numbers set flush right.
    QString spec = QStringLiteral("|");
    for (const ExportColumn& c : m_columns)
        spec += c.isNumeric() ? QStringLiteral("r|") : QStringLiteral("l|");
    w.writeLn(QStringLiteral("\\begin{tabular}{%1}").arg(spec));
    w.writeLn(u"\\hline");
}

void LatexExporter::exportCaptions()
{
    QStringList cells;
    for (int i = 0; i < m_columns.count(); ++i)
        cells.append(captionText(i));
    ExportWriter& w = *writer();
    w.writeLn(cells.join(QStringLiteral(" & ")));
    w.writeLn(u"\\\\");
    w.writeLn(u"\\hline");
}

void LatexExporter::exportRow()
{
    QStringList cells;
    for (int i = 0; i < m_row.count(); ++i)
        cells.append(colValueText(i, true));
    ExportWriter& w = *writer();
    w.writeLn(cells.join(QStringLiteral(" & ")));
    w.writeLn(u"\\\\");
    w.writeLn(u"\\hline");
}

void LatexExporter::finishExport()
{
    ExportWriter& w = *writer();
    // The tabular closes before the footer lines so that they are set as ordinary text. The base
    // call comes after the last use of the writer.
    w.writeLn(u"\\end{tabular}");
    w.emptyLine();
    for (const QString& line : footer())
        w.writeLn(line);
    w.writeLn(u"\\end{document}");
    FormattedExporter::finishExport();
}

} // namespace calvenor::exporter
