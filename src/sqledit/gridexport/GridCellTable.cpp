/*
 * Keeps a table of cells in memory and writes it out as HTML, as XML with an XSL stylesheet, or as
 * plain text. setTableSize() comes first, since it creates the cells that values, styles, merges
 * and nested providers are then put into. A cell stores its value as raw bytes plus a kind, and
 * its style as an index into the style manager, with negative indexes meaning the table's base
 * style. Each writer's writeOutput() opens a QSaveFile, has writeBody() walk the cells row by row,
 * and commits at the end, so an exception on the way leaves an existing file as it was. In HTML
 * and XML a cell with a nested cell table has that table's writeBody() write into the same output.
 */
#include "sqledit/gridexport/GridCellTable.h"

#include "sqledit/gridexport/GridExportError.h"
#include "sqledit/gridexport/GridStyleManager.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cstring>

namespace calvenor::sqledit {

namespace {

// Opens the output for writing; the file appears under its name only at commit().
void openOutput(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw GridExportViewError(QStringLiteral("Can't create the export output file"));
}

void commitOutput(QSaveFile& file)
{
    // commit() also fails when an earlier write failed, which is why the writers do not check each
    // write() themselves.
    if (!file.commit())
        throw GridExportDataError(
            QStringLiteral("Can't write the export output file: %1").arg(file.errorString()));
}

QByteArray alignName(CellAlign a, bool upper)
{
    // A value above 2 falls back to Left instead of reading past the array.
    const char* names[] = {"Left", "Center", "Right"};
    QByteArray n = names[int(a) > 2 ? 0 : int(a)];
    return upper ? n.toUpper() : n.toLower();
}

} // namespace

// The base style is a copy taken now, so later calls of setExportSystemColors() do not reach this
// table.
GridCellTable::GridCellTable(QString fileName)
    : GridExportProvider(std::move(fileName)), m_base(defaultCellStyle())
{
}

GridCellTable::~GridCellTable()
{
    // Cells go first, so none of them still refers to a nested provider when the list of providers
    // is emptied.
    m_cells.clear();
    m_caches.clear();
}

// Gives the cell after checking both indexes, and throws GridExportDataError otherwise. The
// reference holds only until setTableSize() replaces the cells.
GridCellTable::Cell& GridCellTable::checkedCell(int col, int row)
{
    if (col < 0 || col >= m_cols)
        throw GridExportDataError(QStringLiteral("The column index %1 out of bounds").arg(col));
    if (row < 0 || row >= m_rows)
        throw GridExportDataError(QStringLiteral("The row index %1 out of bounds").arg(row));
    return m_cells[index(col, row)];
}

void GridCellTable::checkStyleIndex(int index) const
{
    // Only the upper end is checked: a negative index is legal and stands for the base style, as
    // styleAt() reads it.
    if (index >= styles().styleCount())
        throw GridExportDataError(QStringLiteral("Invalid style index %1").arg(index));
}

// The pointer refers to the stored style, not to a copy. For a cell on the base style it points to
// m_base, so it shows later changes made by setBaseStyle() or setTableSize().
const GridCellStyle* GridCellTable::cellStyleAt(int col, int row)
{
    return &styleAt(checkedCell(col, row).style);
}

const GridCellStyle& GridCellTable::styleAt(int index)
{
    if (index < 0)
        return m_base;
    checkStyleIndex(index);
    return styles().style(index);
}

void GridCellTable::putDouble(int col, int row, double value)
{
    Cell& c = checkedCell(col, row);
    // The bytes are the value's memory image in host order. valueText() copies them back into the
    // same type, so kind and stored type must change together.
    c.data = QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
    c.hasData = true;
    c.kind = Kind::Double;
}

void GridCellTable::putInteger(int col, int row, qint32 value)
{
    Cell& c = checkedCell(col, row);
    c.data = QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
    c.hasData = true;
    c.kind = Kind::Integer;
}

void GridCellTable::putText(int col, int row, const QByteArray& text)
{
    Cell& c = checkedCell(col, row);
    c.kind = Kind::Text8;
    c.data = text;
    // An empty text counts as no data, so HTML shows a blank for it and valueText() returns an
    // empty string.
    c.hasData = !text.isEmpty();
}

void GridCellTable::putWideText(int col, int row, const QString& text)
{
    Cell& c = checkedCell(col, row);
    c.kind = Kind::Text16;
    // Two bytes per UTF-16 unit without a terminator: "Ab" takes 4 bytes, and valueText() divides
    // by 2 to get the length back.
    c.data = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    c.hasData = !text.isEmpty();
}

void GridCellTable::putValue(int col, int row, const QVariant& value)
{
    // Values go in as text; a text keeps its characters.
    QString text;
    // A null value becomes an empty text, and so a cell without data.
    if (value.isNull())
        text.clear();
    else if (value.metaType().id() == QMetaType::QDateTime)
        text = value.toDateTime().toString(Qt::ISODate).replace(QLatin1Char('T'), QLatin1Char(' '));
    else
        text = value.toString();
    // Numbers arrive here as text too, so the Double and Integer kinds come only from putDouble()
    // and putInteger().
    putWideText(col, row, text);
}

void GridCellTable::applyStyleIndex(int col, int row, int index)
{
    Cell& c = checkedCell(col, row);
    // Checked before the assignment, so a bad index throws and the cell keeps its style.
    checkStyleIndex(index);
    c.style = index;
}

void GridCellTable::copyCellStyle(int col, int row, int srcCol, int srcRow)
{
    // Copying the index is enough, because both cells look it up in the same style list.
    const int style = checkedCell(srcCol, srcRow).style;
    checkedCell(col, row).style = style;
}

// Styles only the top left cell, which is the one the writers put out for a merged area. Height
// comes before width in the arguments. The style is set before the area is checked, so it stays
// set when mergeArea() throws.
void GridCellTable::styleArea(int col, int row, int height, int width, int index)
{
    applyStyleIndex(col, row, index);
    mergeArea(col, row, height, width);
}

void GridCellTable::mergeArea(int col, int row, int height, int width)
{
    // The whole area is checked before any cell changes. In a table of 5 columns, column 3 takes a
    // width of 2 (3 + 2 = 5) but a width of 3 throws.
    if (width < 1 || height < 1 || col < 0 || row < 0 || col + width > m_cols ||
        row + height > m_rows)
        throw GridExportDataError(QStringLiteral("Incorrect union of cells"));
    Cell& top = m_cells[index(col, row)];
    top.merged = true;
    top.colSpan = width;
    top.rowSpan = height;
    for (int c = col; c < col + width; ++c) {
        for (int r = row; r < row + height; ++r) {
            // Covered cells keep their data and are only marked hidden, which the writers use to
            // leave them out or blank.
            if (c != col || r != row)
                m_cells[index(c, r)].hidden = true;
        }
    }
}

void GridCellTable::setColSize(int col, int width)
{
    // Called for its bounds check alone; row 0 serves because setTableSize() demands at least one
    // row.
    checkedCell(col, 0);
    if (width < 0)
        throw GridExportDataError(QStringLiteral("Illegal width of the column"));
    m_widths[size_t(col)] = width;
}

void GridCellTable::setRowSize(int row, int height)
{
    // As for columns, this only checks the row; column 0 exists in any sized table.
    checkedCell(0, row);
    if (height < 0)
        throw GridExportDataError(QStringLiteral("Illegal height of the row"));
    m_heights[size_t(row)] = height;
}

void GridCellTable::setBaseStyle(const GridCellStyle& style)
{
    // Cells with a negative style index show the new style at once. It also replaces the border
    // widths that setTableSize() chose, so the order of the two calls matters.
    m_base = style;
}

// Starts the table afresh: values, styles, merges and hidden marks are dropped and all widths and
// heights return to 0. Line display is set through the border widths of the base style, so cells
// with a style index of their own are not affected by showLines.
void GridCellTable::setTableSize(int cols, int rows, bool showLines)
{
    if (cols < 1 || rows < 1)
        throw GridExportDataError(QStringLiteral("Invalid column or row count"));
    m_cols = cols;
    m_rows = rows;
    m_cells.assign(size_t(cols) * size_t(rows), Cell{});
    m_widths.assign(size_t(cols), 0);
    m_heights.assign(size_t(rows), 0);
    for (CellBorder& b : m_base.borders)
        b.width = showLines ? 1 : 0;
}

void GridCellTable::clearCellCache(int col, int row)
{
    Cell& c = checkedCell(col, row);
    // removeOne() takes out a single entry, so a provider that was set in two cells stays listed
    // for the other one.
    if (c.cache)
        m_caches.removeOne(c.cache);
    c.cache.reset();
}

void GridCellTable::setCellCache(int col, int row, std::shared_ptr<GridExportProvider> cache)
{
    // Drops the previous provider of the cell first, so that it does not linger in the list. This
    // call also checks the indexes before anything changes.
    clearCellCache(col, row);
    Cell& c = checkedCell(col, row);
    c.cache = cache;
    m_caches.append(std::move(cache));
}

// Turns the stored bytes back into text according to the kind; a cell without data gives an empty
// string. All three writers get their values here, so a change of number format shows in each of
// them.
QString GridCellTable::valueText(const Cell& cell) const
{
    if (!cell.hasData)
        return QString();
    switch (cell.kind) {
    case Kind::Text8:
        // Charset 0 selects code page 1252, whatever charset the cell's style has.
        return ansiToWide(cell.data, 0);
    case Kind::Text16:
        return QString(reinterpret_cast<const QChar*>(cell.data.constData()), cell.data.size() / 2);
    case Kind::Double: {
        double v = 0;
        // Copied rather than cast, since the byte buffer is not a double object and need not be
        // aligned like one.
        std::memcpy(&v, cell.data.constData(), sizeof v);
        // The shortest form that reads back to the same value: 0.1 stays 0.1 and does not grow to
        // 17 digits. The decimal separator is that of the default locale.
        return QLocale().toString(v, 'g', QLocale::FloatingPointShortest);
    }
    case Kind::Integer: {
        qint32 v = 0;
        std::memcpy(&v, cell.data.constData(), sizeof v);
        // Unlike the double above, an integer is written without regard to the locale, so it has
        // no group separators.
        return QString::number(v);
    }
    case Kind::None:
        break;
    }
    return QString();
}

// --- HTML -----------------------------------------------------------------------------------

QByteArray GridHtmlWriter::styleCss(const GridCellStyle& s)
{
    QByteArray css = " border-style: solid; padding: 3;";
    // The order must match GridCellStyle::Side, because i indexes the borders as well.
    const char* sides[] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) {
        const CellBorder& b = s.borders[size_t(i)];
        // A default border is written with width 0 here and with black as its colour below,
        // whatever its own fields hold.
        css += " border-" + QByteArray(sides[i]) +
               "-width: " + QByteArray::number(b.isDefault ? 0 : b.width) + ";";
    }
    for (int i = 0; i < 4; ++i) {
        const CellBorder& b = s.borders[size_t(i)];
        css += " border-" + QByteArray(sides[i]) +
               "-color: " + cssColor(b.isDefault ? 0 : b.color) + ";";
    }
    css += " font-family: '" + s.faceName().toHtmlEscaped().toUtf8() + "';";
    css += " mso-font-charset: " + QByteArray::number(s.fontCharset) + ";";
    // Underline and strike-out share one CSS property, so a style with both bits set gets the
    // underline.
    if (s.fontStyle & fontstyle::Bold)
        css += " font-weight: bold;";
    if (s.fontStyle & fontstyle::Italic)
        css += " font-style: italic;";
    if (s.fontStyle & fontstyle::Underline)
        css += " text-decoration: underline;";
    else if (s.fontStyle & fontstyle::StrikeOut)
        css += " text-decoration: line-through;";
    css += " font-size: " + QByteArray::number(s.fontSize) + "pt;";
    css += " color: " + cssColor(s.fontColor) + ";";
    css += " background-color: " + cssColor(s.brushBkColor);
    return css;
}

QByteArray GridHtmlWriter::cellText(const GridCellTable& table, const Cell& cell)
{
    // The blank gives the TD some content, so it is not an empty element.
    if (!cell.hasData || cell.kind == Kind::None)
        return "&nbsp";
    QString text = table.valueText(cell);
    if (cell.kind == Kind::Text8 || cell.kind == Kind::Text16) {
        QString escaped;
        escaped.reserve(text.size());
        // One pass over the characters keeps the inserted entities from being escaped again: "a<b"
        // becomes "a&lt;b" and not "a&amp;lt;b".
        for (QChar c : text) {
            if (c == QLatin1Char('<'))
                escaped += QLatin1String("&lt;");
            else if (c == QLatin1Char('>'))
                escaped += QLatin1String("&gt;");
            else if (c == QLatin1Char('&'))
                escaped += QLatin1String("&amp;");
            else if (c == QLatin1Char('"'))
                escaped += QLatin1String("&quot;");
            else
                escaped += c;
        }
        // Done after the escaping, or the tag's own brackets would be escaped. The pair goes
        // before the single line feed, which would otherwise match first and leave the carriage
        // return behind.
        escaped.replace(QLatin1String("\r\n"), QLatin1String("<BR>"));
        escaped.replace(QLatin1Char('\n'), QLatin1String("<BR>"));
        text = escaped;
    }
    return text.toUtf8();
}

void GridHtmlWriter::writeStyles(QIODevice& out)
{
    // The class number is the style's index, the same number that writeBody() puts in the CLASS
    // attribute.
    for (int n = 0; n < styles().styleCount(); ++n)
        out.write(".Style" + QByteArray::number(n) + " {" + styleCss(styles().style(n)) +
                  "}\r\n\r\n");
}

// Writes one TABLE element without any page around it, so the same method serves the whole page
// and a table nested in a cell. A nested table's class numbers refer to the page's single style
// block, so they must index the same style list.
void GridHtmlWriter::writeBody(QIODevice& out)
{
    out.write("<TABLE BORDER=0 CELLSPACING=0>\r\n<TR>\r\n");
    // A row of height 0 carries the column widths, as the cells of the data rows have no WIDTH of
    // their own.
    for (int c = 0; c < columnCount(); ++c)
        out.write("<TD  WIDTH=" + QByteArray::number(columnWidth(c)) + " HEIGHT=0></TD>\r\n");
    out.write("</TR>\r\n");
    for (int r = 0; r < rowCount(); ++r) {
        out.write("<TR>\r\n");
        for (int c = 0; c < columnCount(); ++c) {
            const Cell& cell = this->cell(c, r);
            // The span of the top left cell already fills this place; a TD here would push the
            // rest of the row to the right.
            if (cell.hidden)
                continue;
            QByteArray td = "<TD";
            if (cell.merged && cell.colSpan > 1)
                td += " COLSPAN=" + QByteArray::number(cell.colSpan);
            if (cell.merged && cell.rowSpan > 1)
                td += " ROWSPAN=" + QByteArray::number(cell.rowSpan);
            td += " NOWRAP ALIGN=" + alignName(styleAt(cell.style).align, true) + " CLASS=Style" +
                  QByteArray::number(cell.style) + ">";
            out.write(td);
            // A provider whose cellCache() returns null is passed over and the cell's own value is
            // written.
            GridCellCache* nested = cell.cache ? cell.cache->cellCache() : nullptr;
            if (nested)
                nested->writeBody(out);
            else
                out.write(cellText(*this, cell));
            out.write("</TD>\r\n");
        }
        out.write("</TR>\r\n");
    }
    out.write("</TABLE>\r\n");
}

void GridHtmlWriter::writeOutput()
{
    QSaveFile file(fileName());
    openOutput(file);
    file.write("<HTML>\r\n<HEAD>\r\n");
    // The page is UTF-8: say so, so that every value shows as it is in the grid.
    file.write("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n");
    file.write("<TITLE>" + fileName().toHtmlEscaped().toUtf8() + "</TITLE>\r\n");
    file.write("<STYLE TYPE=\"text/css\"><!--\r\n");
    // Only the styles known at this point get a rule, so they must all be registered before the
    // output starts.
    writeStyles(file);
    file.write("--></STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    writeBody(file);
    file.write("</BODY>\r\n</HTML>");
    commitOutput(file);
}

// --- XML ------------------------------------------------------------------------------------

QString GridXmlWriter::stylesheetPath(const QString& fileName)
{
    const QFileInfo info(fileName);
    QString name = info.fileName();
    // Every other character becomes an underscore, dots included: "out/my.report.xml" gives
    // "out/my_report_xml.xsl".
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool keep = u == ' ' || u == '-' || (u >= '0' && u <= '9') ||
                          (u >= 'A' && u <= 'Z') || u == '_' || (u >= 'a' && u <= 'z');
        if (!keep)
            c = QLatin1Char('_');
    }
    const int slash = int(fileName.lastIndexOf(QLatin1Char('/')));
    // The directory part is kept unchanged; a name without a slash gives a path relative to the
    // current directory.
    const QString dir = slash >= 0 ? fileName.left(slash + 1) : QString();
    return dir + name + QStringLiteral(".xsl");
}

// Gives empty cells, and those holding just ".", a font in their background colour. writeBody()
// writes "." for an empty cell, and this keeps that dot from showing. It can add styles, so it has
// to run before writeStyles().
void GridXmlWriter::prepass()
{
    if (!m_prepass)
        return;
    // Cleared before the walk, so the later call from writeBody() returns at once. Cells changed
    // after the first run are not looked at again.
    m_prepass = false;
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            const Cell& cell = this->cell(c, r);
            if (cell.cache) {
                // Nested XML writers restyle their own cells now, while the outer style list is
                // still unwritten. The cell that holds the provider keeps its style.
                if (auto* nested = dynamic_cast<GridXmlWriter*>(cell.cache.get()))
                    nested->prepass();
                continue;
            }
            QString text = valueText(cell);
            if (text.isEmpty() || text == QLatin1String(".")) {
                // A copy, because other cells may share the style at this index.
                GridCellStyle s = styleAt(cell.style);
                s.fontColor = s.brushBkColor;
                applyStyle(c, r, s);
            }
        }
    }
}

// Writes each style with its index as Id, which the StyleClass attribute of the cells refers to.
// The attribute and element names are also the ones stylesheet() selects by, so both must be
// changed together.
void GridXmlWriter::writeStyles(QIODevice& out)
{
    auto attr = [](const char* name, const QByteArray& value) {
        return QByteArray(" ") + name + "=\"" + value + "\"";
    };
    auto flag = [](bool on) { return on ? QByteArray("True") : QByteArray("False"); };
    out.write("<STYLES>\r\n");
    for (int n = 0; n < styles().styleCount(); ++n) {
        const GridCellStyle& s = styles().style(n);
        QByteArray line = "<STYLE" + attr("Id", QByteArray::number(n));
        // Only the first letter is raised, giving "Left", "Center" or "Right".
        line += attr("AlignText", alignName(s.align, false).left(1).toUpper() +
                                      alignName(s.align, false).mid(1));
        line += attr("FontName", s.faceName().toHtmlEscaped().toUtf8());
        line += attr("FontCharset", QByteArray::number(s.fontCharset));
        line += attr("Bold", flag(s.fontStyle & fontstyle::Bold));
        line += attr("Italic", flag(s.fontStyle & fontstyle::Italic));
        line += attr("Underline", flag(s.fontStyle & fontstyle::Underline));
        line += attr("StrikeOut", flag(s.fontStyle & fontstyle::StrikeOut));
        line += attr("FontColor", cssColor(s.fontColor));
        line += attr("FontSize", QByteArray::number(s.fontSize));
        line += attr("BrushStyle", s.brushSolid ? "Solid" : "Clear");
        line += attr("BrushBkColor", cssColor(s.brushBkColor));
        line += attr("BrushFgColor", cssColor(s.brushFgColor));
        line += ">\r\n";
        // Same order as GridCellStyle::Side, since i picks both the name and the border.
        const char* names[] = {"BORDER_LEFT", "BORDER_UP", "BORDER_RIGHT", "BORDER_DOWN"};
        for (int i = 0; i < 4; ++i) {
            const CellBorder& b = s.borders[size_t(i)];
            line += QByteArray("<") + names[i] + attr("IsDefault", flag(b.isDefault)) +
                    attr("Width", QByteArray::number(b.width)) + attr("Color", cssColor(b.color)) +
                    "/>\r\n";
        }
        line += "</STYLE>\r\n";
        out.write(line);
    }
    out.write("</STYLES>\r\n");
}

void GridXmlWriter::writeBody(QIODevice& out)
{
    // Does nothing after writeOutput() has run it; it matters when writeBody() is called directly.
    prepass();
    out.write("<LINES ColCount=\"" + QByteArray::number(columnCount()) + "\" RowCount=\"" +
              QByteArray::number(rowCount()) + "\">\r\n<LINE>\r\n");
    // The first LINE holds cells of height 0 that only set the column widths, like the first row
    // of the HTML table.
    for (int c = 0; c < columnCount(); ++c)
        out.write("<CELL Width=\"" + QByteArray::number(columnWidth(c)) +
                  "\" Height=\"0\">\r\n</CELL>\r\n");
    out.write("</LINE>\r\n");
    for (int r = 0; r < rowCount(); ++r) {
        out.write("<LINE>\r\n");
        for (int c = 0; c < columnCount(); ++c) {
            const Cell& cell = this->cell(c, r);
            if (cell.hidden)
                continue;
            int width = columnWidth(c);
            if (cell.merged) {
                // A merged cell gets the sum of the columns it spans: 60, 40 and 50 with a span of
                // 3 give 150.
                for (int k = 1; k < cell.colSpan && c + k < columnCount(); ++k)
                    width += columnWidth(c + k);
            }
            QByteArray tag = "<CELL";
            // A width of 0, the value after setTableSize(), is treated as not set and the
            // attribute is left out.
            if (width > 0)
                tag += " Width=\"" + QByteArray::number(width) + "\"";
            const GridCellStyle& style = styleAt(cell.style);
            tag += " Align=\"" + alignName(style.align, false) + "\"";
            if (cell.merged && cell.colSpan > 1)
                tag += " ColSpan=\"" + QByteArray::number(cell.colSpan) + "\"";
            if (cell.merged && cell.rowSpan > 1)
                tag += " RowSpan=\"" + QByteArray::number(cell.rowSpan) + "\"";
            tag += " StyleClass=\"" + QByteArray::number(cell.style) + "\">";
            out.write(tag);
            GridCellCache* nested = cell.cache ? cell.cache->cellCache() : nullptr;
            if (nested) {
                nested->writeBody(out);
            } else {
                QString text = valueText(cell);
                // Must stay the same text that prepass() tests for, or the filler would become
                // visible.
                if (text.isEmpty())
                    text = QStringLiteral(".");
                // The strict test also catches "<" and "&", so no separate escaping is needed. One
                // such character has the whole text written as references: "a<b" becomes
                // "&#97;&#60;&#98;".
                if (needsEncoding(text, true)) {
                    // One reference per character (a pair of UTF-16 halves is one); a
                    // character XML 1.0 cannot hold at all (most control characters, a lone
                    // half) becomes U+FFFD.
                    QByteArray refs;
                    for (char32_t code : text.toUcs4()) {
                        const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                                             (code >= 0x20 && code <= 0xD7FF) ||
                                             (code >= 0xE000 && code <= 0xFFFD) ||
                                             (code >= 0x10000 && code <= 0x10FFFF);
                        refs += "&#" + QByteArray::number(uint(allowed ? code : 0xFFFD)) + ';';
                    }
                    out.write(refs);
                } else {
                    // needsEncoding() has ruled out everything above 127, so Latin-1 loses nothing
                    // and the bytes are valid UTF-8 too.
                    out.write(text.toLatin1());
                }
            }
            out.write("</CELL>\r\n");
        }
        out.write("</LINE>");
    }
    out.write("</LINES>");
}

QByteArray GridXmlWriter::stylesheet()
{
    // Each group is one block of lines, and the places it does not fill are null. The text is
    // fixed: titles, styles and values all come from the XML at display time through the element
    // and attribute names used here.
    static const char* const groups[][30] = {
        {"<?xml version=\"1.0\"?>"},
        {"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">",
         "<xsl:template match=\"/\">", "<xsl:apply-templates select=\"CACHE\" />",
         "</xsl:template>"},
        {"<xsl:template match=\"CACHE\">", "<html>", "<head>",
         "<xsl:apply-templates select=\"TITLE\" />", "<xsl:apply-templates select=\"STYLES\" />",
         "</head>", "<body>", "<xsl:apply-templates select=\"LINES\" />", "</body>", "</html>",
         "</xsl:template>"},
        {"<xsl:template match=\"TITLE\">", "<title>", "<xsl:value-of select=\".\" />", "</title>",
         "</xsl:template>"},
        {"<xsl:template match=\"STYLES\">", "<style type=\"text/css\">",
         "<xsl:apply-templates select=\"STYLE\" />", "</style>", "</xsl:template>"},
        {"<xsl:template match=\"STYLE\">",
         ".Style<xsl:value-of select=\"@Id\" />",
         "{ border-style: solid; padding: 3;",
         "  font-family: <xsl:value-of select=\"@FontName\" />;",
         "  mso-font-charset: <xsl:value-of select=\"@FontCharset\" />;",
         "  font-size: <xsl:value-of select=\"@FontSize\" />pt;",
         "  color: <xsl:value-of select=\"@FontColor\" />;",
         "  background-color: <xsl:value-of select=\"@BrushBkColor\" />;",
         "<xsl:if test=\"@Bold='True'\">",
         "  font-weight: bold;",
         "</xsl:if>",
         "<xsl:if test=\"@Italic='True'\">",
         "  font-style: italic;",
         "</xsl:if>",
         "<xsl:if test=\"@Underline='True'\">",
         "  text-decoration: underline;",
         "</xsl:if>",
         "<xsl:if test=\"@StrikeOut='True'\">",
         "  text-decoration: line-through;",
         "</xsl:if>",
         "<xsl:apply-templates select=\"BORDER_LEFT\" />",
         "<xsl:apply-templates select=\"BORDER_UP\" />",
         "<xsl:apply-templates select=\"BORDER_RIGHT\" />",
         "<xsl:apply-templates select=\"BORDER_DOWN\" />",
         "}",
         "</xsl:template>"},
        {"<xsl:template match=\"BORDER_LEFT\">",
         "border-left-width: <xsl:value-of select=\"@Width\" />;",
         "border-left-color: <xsl:value-of select=\"@Color\" />;", "</xsl:template>"},
        {"<xsl:template match=\"BORDER_UP\">",
         "border-top-width: <xsl:value-of select=\"@Width\" />;",
         "border-top-color: <xsl:value-of select=\"@Color\" />;", "</xsl:template>"},
        {"<xsl:template match=\"BORDER_RIGHT\">",
         "border-right-width: <xsl:value-of select=\"@Width\" />;",
         "border-right-color: <xsl:value-of select=\"@Color\" />;", "</xsl:template>"},
        {"<xsl:template match=\"BORDER_DOWN\">",
         "border-bottom-width: <xsl:value-of select=\"@Width\" />;",
         "border-bottom-color: <xsl:value-of select=\"@Color\" />;", "</xsl:template>"},
        {"<xsl:template match=\"LINES\">", "<table border=\"0\" cellspacing=\"0\">",
         "<xsl:apply-templates select=\"LINE\" />", "</table>", "</xsl:template>"},
        {"<xsl:template match=\"LINE\">", "<tr>", "<xsl:apply-templates select=\"CELL\" />",
         "</tr>", "</xsl:template>"},
        {"<xsl:template match=\"CELL\">", "<td>", "<xsl:attribute name=\"nowrap\"></xsl:attribute>",
         "<xsl:attribute name=\"width\"><xsl:value-of select=\"@Width\" /></xsl:attribute>",
         "<xsl:attribute name=\"height\"><xsl:value-of select=\"@Height\" /></xsl:attribute>",
         "<xsl:attribute name=\"align\"><xsl:value-of select=\"@Align\" /></xsl:attribute>",
         "<xsl:attribute name=\"colspan\"><xsl:value-of select=\"@ColSpan\" /></xsl:attribute>",
         "<xsl:attribute name=\"rowspan\"><xsl:value-of select=\"@RowSpan\" /></xsl:attribute>",
         "<xsl:attribute name=\"class\">style<xsl:value-of select=\"@StyleClass\" "
         "/></xsl:attribute>",
         "<xsl:choose>", "<xsl:when test=\"LINES\">", "<xsl:apply-templates select=\"LINES\" />",
         "</xsl:when>", "<xsl:otherwise>", "<xsl:value-of select=\".\" />", "</xsl:otherwise>",
         "</xsl:choose>", "</td>", "</xsl:template>"},
    };
    QByteArray out;
    for (size_t g = 0; g < std::size(groups); ++g) {
        for (const char* line : groups[g]) {
            // The first null marks the end of the group's lines.
            if (!line)
                break;
            out += line;
            out += "\r\n";
        }
        out += "\r\n";
    }
    // Closes the element opened in the second group, so it has to follow every template.
    out += "</xsl:stylesheet>\r\n";
    return out;
}

void GridXmlWriter::writeOutput()
{
    QSaveFile xml(fileName());
    // Both files are opened before anything is written, so if either cannot be created, neither
    // target is touched.
    openOutput(xml);
    const QString sheetPath = stylesheetPath(fileName());
    QSaveFile xsl(sheetPath);
    openOutput(xsl);
    // The name has no dots left except that of the suffix, so this removes exactly ".xsl". The
    // link below is a bare file name, which works because both files lie in one directory.
    m_sheetName = QFileInfo(sheetPath).completeBaseName();
    // The name keeps the safe characters only, so it needs no escaping.
    const QByteArray name = m_sheetName.toLatin1();
    xml.write("<?xml version=\"1.0\"?>\r\n");
    // The processing instruction that browsers and XML readers know (a target with a colon is
    // not well-formed XML).
    xml.write("<?xml-stylesheet type=\"text/xsl\" href=\"" + name + ".xsl\"?>\r\n");
    xml.write("<CACHE>\r\n<TITLE>" + name + "</TITLE>\r\n");
    // Has to come before the styles are written, as the cells it changes may refer to styles added
    // by it.
    prepass();
    writeStyles(xml);
    writeBody(xml);
    xml.write("</CACHE>");
    xsl.write(stylesheet());
    // The stylesheet is committed first, so the XML does not appear under its name when the sheet
    // it links to could not be saved.
    commitOutput(xsl);
    commitOutput(xml);
}

// --- text -----------------------------------------------------------------------------------

void GridTextWriter::addSeparator(const QString& text)
{
    // The meaning depends on the order of calls: the first text goes between values, the second
    // before and the third after each value; further ones are ignored. The calls ";", "[" and "]"
    // give lines such as [a];[b].
    switch (m_separators++) {
    case 0:
        m_separator = text;
        break;
    case 1:
        m_begin = text;
        break;
    case 2:
        m_end = text;
        break;
    default:
        break;
    }
}

QString GridTextWriter::cellText(const Cell& cell) const
{
    // A nested provider has no plain text form here, so its cell counts as empty in both the width
    // pass and the output.
    if (cell.cache)
        return QString();
    return valueText(cell);
}

// Works in two passes, because the padding of the first line already depends on the longest value
// in every row below it.
void GridTextWriter::writeBody(QIODevice& out)
{
    const int cols = columnCount();
    std::vector<qsizetype> width(size_t(cols), 0);
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rowCount(); ++r) {
            const Cell& cell = this->cell(c, r);
            if (cell.hidden)
                continue;
            const qsizetype length = cellText(cell).size();
            if (cell.merged && cell.colSpan > 1) {
                // The length is shared out evenly, rounded down: 10 characters over 3 columns ask
                // for 3 in each. Other rows may still make those columns wider.
                const qsizetype share = length / cell.colSpan;
                for (int k = 0; k < cell.colSpan && c + k < cols; ++k)
                    width[size_t(c + k)] = std::max(width[size_t(c + k)], share);
            } else {
                width[size_t(c)] = std::max(width[size_t(c)], length);
            }
        }
    }
    for (int r = 0; r < rowCount(); ++r) {
        QString line;
        for (int c = 0; c < cols; ++c) {
            const Cell& cell = this->cell(c, r);
            // A hidden cell still writes its begin and end texts and its separator, so all lines
            // have the same number of fields.
            const QString v = cell.hidden ? QString() : cellText(cell);
            line += m_begin + v + m_end;
            if (c < cols - 1)
                line += m_separator;
            // Without a separator the columns are lined up with blanks: in a column of width 6,
            // "abc" is followed by 2 + 3 of them.
            if (m_separator.isEmpty()) {
                line += QStringLiteral("  ");
                const qsizetype fill = width[size_t(c)] - v.size();
                // Merged text can be longer than its first column, which makes the difference
                // negative; then only the two blanks follow.
                if (fill > 0)
                    line += QString(fill, QLatin1Char(' '));
            }
        }
        line += QStringLiteral("\r\n");
        out.write(line.toUtf8());
    }
}

void GridTextWriter::writeOutput()
{
    QSaveFile file(fileName());
    openOutput(file);
    writeBody(file);
    commitOutput(file);
}

} // namespace calvenor::sqledit
