/*
 * Writes the rows of an export as HTML tables, either into one document or, when m_maxRecords is
 * above zero, into numbered pages of at most that many rows. startExport builds the style sheet
 * once; exportRow then opens a page when one is due and writes a table row, whose cells take their
 * attributes from valueText. Pages go to temporary files first, with the positions for navigation
 * bars noted, because the number of pages is known only at the end. finishExport then writes the
 * index and copies each page to its own file with the bars put in. runExport holds the output
 * files throughout and commits them only after a run without an exception.
 */
#include "export/writers/HtmlExporter.h"

#include "export/ExportFiles.h"
#include "export/ExportUtil.h"
#include "export/ExportTexts.h"
#include "export/ExportWriter.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QTemporaryFile>

namespace calvenor::exporter {

namespace {

// Pages are written in UTF-8; the HTML 4 form of the declaration, as the pages have no doctype.
constexpr QStringView kCharsetMeta =
    u" <META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";

// Supplies the words that valueText puts into a cell's align attribute; the writing itself is
// inherited from ExportWriter.
class TQHTMLWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;
    QString alignmentText(ColumnAlignment align) const override
    {
        switch (align) {
        case ColumnAlignment::Left:
            return QStringLiteral("Left");
        case ColumnAlignment::Center:
            return QStringLiteral("Center");
        case ColumnAlignment::Right:
            return QStringLiteral("Right");
        }
        // Reached only for a value outside the three enumerators; the switch has no default.
        return {};
    }
};

// Splits 0xRRGGBB into its channels: 0x69ef7d gives red 0x69, green 0xef and blue 0x7d. The hex
// value is not an ExportColor itself and has to pass through here.
constexpr ExportColor rgb(quint32 hex)
{
    return exportColor(int(hex >> 16), int((hex >> 8) & 0xff), int(hex & 0xff));
}

// Body background, link, visited, active, text, header row background, header row text,
// even rows background, row text, odd rows background.
struct TemplateColors
{
    quint32 c[10];
};

// The order is tied to the HtmlTemplate values: setHTMLTemplate reads entry value - 1, so the nine
// entries serve the values 1 to 9. A new template needs its enumerator and its entry at matching
// places.
const TemplateColors kTemplates[] = {
    {{0xffffff, 0xff0000, 0x800080, 0x0000ff, 0x000000, 0x000000, 0xffffff, 0xffffff, 0x000000,
      0xf3f3f3}},
    {{0x333399, 0x69ef7d, 0xff00ff, 0x00ff00, 0xffffff, 0xff0000, 0xffffff, 0x007aec, 0xffffff,
      0x006bce}},
    {{0x339966, 0x0066cc, 0x923fc1, 0x0000ff, 0xffffff, 0xcc0033, 0xffffff, 0xffffff, 0x000000,
      0xfaf100}},
    {{0xffffff, 0xff0000, 0x800080, 0x0000ff, 0x000000, 0x808080, 0xffffff, 0xffffff, 0x000000,
      0xeeeeee}},
    {{0xffffff, 0xff0000, 0x800080, 0x0000ff, 0x000000, 0xcec6b5, 0x000000, 0xdee7de, 0x000000,
      0xfffbf0}},
    {{0x317676, 0xffe760, 0xcccc39, 0xffff00, 0xffffff, 0x3a9393, 0xffffff, 0x276262, 0xffe760,
      0x367800}},
    {{0xffffff, 0xff0000, 0x800080, 0x0000ff, 0x5f605f, 0xcfc890, 0x000000, 0xffffff, 0x5f605f,
      0xffffcf}},
    {{0xffffff, 0xff0000, 0x800080, 0x0000ff, 0x000000, 0x068fe6, 0xffffff, 0xffffff, 0x000000,
      0xfffcd9}},
    {{0xffffff, 0xff0000, 0x800080, 0x0000ff, 0x004080, 0x336699, 0xffffff, 0xffffff, 0x000000,
      0xffffcf}},
};

QString link(const QString& target, const QString& title)
{
    return QStringLiteral("    <td><a href=\"") + target + QStringLiteral("\">") + title +
           QStringLiteral("</a></td>");
}

// Pads to two digits for the navigation bar and the index: 7 gives "07", 12 gives "12" and 100
// stays "100".
QString pageNumber(int n)
{
    return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n);
}

} // namespace

HtmlExporter::HtmlExporter(QObject* parent) : FormattedExporter(parent)
{
    setHeader({QStringLiteral("<br>")});
    setFooter({QStringLiteral("<br>")});
    setHTMLTemplate(HtmlTemplate::Classic);
}

HtmlExporter::~HtmlExporter() = default;

// The channels are put together again with red highest, as HTML expects, and padded to six digits.
// Red 255, green 0, blue 128 gives 16711808, written as "#ff0080"; without the padding a colour
// with little or no red would come out too short.
QString HtmlExporter::colorText(ExportColor color)
{
    const uint v = uint(redOf(color)) * 65536 + uint(greenOf(color)) * 256 + uint(blueOf(color));
    return QStringLiteral("#%1").arg(v, 6, 16, QLatin1Char('0'));
}

void HtmlExporter::setHTMLTemplate(HtmlTemplate t)
{
    // Choosing the current template again changes nothing, so colours adjusted since it was chosen
    // are kept.
    if (t == m_template)
        return;
    m_template = t;
    // Custom has no entry in the table; the colours in force stay as the starting point.
    if (t == HtmlTemplate::Custom)
        return;
    const TemplateColors& c = kTemplates[int(t) - 1];
    m_htmlOptions.backgroundColor = rgb(c.c[0]);
    m_htmlOptions.linkColor = rgb(c.c[1]);
    m_htmlOptions.vLinkColor = rgb(c.c[2]);
    m_htmlOptions.aLinkColor = rgb(c.c[3]);
    m_htmlOptions.textFont.color = rgb(c.c[4]);
    m_htmlOptions.textFont.name = QStringLiteral("Arial");
    m_tableOptions.headersRowBgColor = rgb(c.c[5]);
    m_tableOptions.headersRowFontColor = rgb(c.c[6]);
    // tableBgColor is the colour of the even rows (class TrRows); the odd rows have their own
    // below. The border colour and the font size are not part of a template and keep their values.
    m_tableOptions.tableBgColor = rgb(c.c[7]);
    m_tableOptions.tableFontColor = rgb(c.c[8]);
    m_tableOptions.oddRowBgColor = rgb(c.c[9]);
}

namespace {

// The colours of a template file: section, key and the colour it holds.
struct TemplateKey
{
    const char* section;
    const char* key;
    ExportColor* color;
};

// The one list behind both saving and loading, so that the two agree on sections and keys. The
// entries point into h and t, which must outlive the returned list.
QList<TemplateKey> templateKeys(HtmlOptions& h, HtmlTableOptions& t)
{
    return {{"HTML options", "Background-color", &h.backgroundColor},
            {"HTML options", "Font-color", &h.textFont.color},
            {"HTML options", "LinkColor", &h.linkColor},
            {"HTML options", "VLinkColor", &h.vLinkColor},
            {"HTML options", "ALinkColor", &h.aLinkColor},
            {"Table options", "Header-bgcolor", &t.headersRowBgColor},
            {"Table options", "Header-color", &t.headersRowFontColor},
            {"Table options", "Table-color", &t.tableFontColor},
            {"Table options", "Even_row-bgcolor", &t.tableBgColor},
            {"Table options", "Odd_row-bgcolor", &t.oddRowBgColor},
            {"Table options", "Border-color", &t.borderColor}};
}

const QString kFontFamily = QStringLiteral("Font-family");

} // namespace

void HtmlExporter::saveTemplateToFile(const QString& fileName) const
{
    IniFile ini(fileName);
    // Working copies, because templateKeys needs objects it can point into for writing and this
    // method is const.
    HtmlOptions h = m_htmlOptions;
    HtmlTableOptions t = m_tableOptions;
    for (const TemplateKey& k : templateKeys(h, t)) {
        ini.writeInteger(QString::fromLatin1(k.section), QString::fromLatin1(k.key), int(*k.color));
        // The font name is a string and does not fit the list of colours, so it is written next to
        // the text colour, in the same section.
        if (k.color == &h.textFont.color)
            ini.writeString(QString::fromLatin1(k.section), kFontFamily, h.textFont.name);
    }
    ini.save();
}

// A key the file lacks leaves its option as it is, since the current value is passed as the
// default. The options are changed directly and m_template is not touched.
void HtmlExporter::loadTemplateFromFile(const QString& fileName)
{
    const IniFile ini(fileName);
    for (const TemplateKey& k : templateKeys(m_htmlOptions, m_tableOptions)) {
        *k.color = ExportColor(ini.readInteger(QString::fromLatin1(k.section),
                                               QString::fromLatin1(k.key), int(*k.color)));
    }
    m_htmlOptions.textFont.name =
        ini.readString(QStringLiteral("HTML options"), kFontFamily, m_htmlOptions.textFont.name);
}

std::unique_ptr<ExportWriter> HtmlExporter::createWriter(QIODevice* device)
{
    return std::make_unique<TQHTMLWriter>(*this, device);
}

// Turns line breaks into break tags and, when m_interpretTags is set, the four markup characters
// into entities. With m_interpretTags off those characters pass through, so markup within a value
// reaches the page as markup.
QString HtmlExporter::escapeText(const QString& text) const
{
    QString out;
    out.reserve(text.size() + 8);
    bool afterBreak = false;
    for (QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // The second character of a CR LF pair is dropped, so the pair gives one break tag.
            // Clearing the flag lets the next pair count again: CR LF CR LF gives two.
            if (afterBreak) {
                afterBreak = false;
            } else {
                out += QStringLiteral("<br>");
                afterBreak = true;
            }
            continue;
        }
        afterBreak = false;
        if (m_interpretTags) {
            switch (c.unicode()) {
            case '"':
                out += QStringLiteral("&quot;");
                // These continue statements belong to the for loop, not to the switch: they skip
                // the plain append at the end of the loop, which would add the raw character after
                // its entity.
                continue;
            case '&':
                out += QStringLiteral("&amp;");
                continue;
            case '<':
                out += QStringLiteral("&lt;");
                continue;
            case '>':
                out += QStringLiteral("&gt;");
                continue;
            default:
                break;
            }
        }
        out += c;
    }
    return out;
}

// Style sheet lines for the base font, used by the body and each table row class. A property
// marked as default in the options is left out, so the browser's own setting applies.
QStringList HtmlExporter::fontLines(int indent) const
{
    QStringList lines;
    const QString pad(indent, QLatin1Char(' '));
    if (!m_htmlOptions.hasDefault(DefaultOption::FontName))
        lines.append(pad + QStringLiteral("font-family: ") + m_htmlOptions.textFont.name +
                     QLatin1Char(';'));
    if (!m_htmlOptions.hasDefault(DefaultOption::FontSize))
        lines.append(pad + QStringLiteral("font-size: %1pt;").arg(m_htmlOptions.textFont.size));
    return lines;
}

// Collects the sheet as lines in m_styleSheet, which writeStyle puts either into each page or into
// a separate file. The class names here must match those written by tableOpen and exportRow.
void HtmlExporter::buildStyleSheet()
{
    QStringList& s = m_styleSheet;
    s.clear();
    const HtmlOptions& h = m_htmlOptions;
    const HtmlTableOptions& t = m_tableOptions;
    s.append(QStringLiteral("  BODY { background: ") + colorText(h.backgroundColor) +
             QStringLiteral("; color: ") + colorText(h.textFont.color) + QLatin1Char(';'));
    s.append(fontLines(9));
    if (!h.backgroundFileName.isEmpty())
        s.append(QStringLiteral("background-image: url(%1)").arg(h.backgroundFileName));
    s.append(QStringLiteral("  }"));
    s.append(QStringLiteral("  A:link { color: ") + colorText(h.linkColor) + QStringLiteral(" }"));
    s.append(QStringLiteral("  A:visited { color: ") + colorText(h.vLinkColor) +
             QStringLiteral(" }"));
    s.append(QStringLiteral("  A:active { color: ") + colorText(h.aLinkColor) +
             QStringLiteral(" }"));
    // With a background picture in use the row classes get no background colour, because coloured
    // cells would cover the picture. tableOpen makes the same test before it names the picture.
    const bool tableBackground =
        !t.backgroundFileName.isEmpty() && QFileInfo::exists(t.backgroundFileName);
    auto background = [&](ExportColor c) {
        if (!tableBackground)
            s.append(QStringLiteral("            background-color: %1;").arg(colorText(c)));
    };
    auto color = [&](ExportColor c) {
        s.append(QStringLiteral("            color: %1;").arg(colorText(c)));
    };
    if (allowCaptions()) {
        s.append(QStringLiteral("  .ThRows { "));
        background(t.headersRowBgColor);
        color(t.headersRowFontColor);
        s.append(QStringLiteral("            font-weight: bold; text-align: center;"));
        s.append(fontLines(12));
        s.append(QStringLiteral("  }"));
    }
    s.append(QStringLiteral("  .TrRows {"));
    background(t.tableBgColor);
    color(t.tableFontColor);
    s.append(fontLines(12));
    s.append(QStringLiteral("  }"));
    s.append(QStringLiteral("  .TrOdd  {"));
    background(t.oddRowBgColor);
    color(t.tableFontColor);
    s.append(fontLines(12));
    s.append(QStringLiteral("  }"));
    // White stands for no coloured border. Otherwise TrBC colours an outer table around the data
    // table; tableOpen and tableClose test the same condition.
    if (t.borderColor != clWhite)
        s.append(QStringLiteral("  .TrBC { background-color: ") + colorText(t.borderColor) +
                 QStringLiteral(" }"));
}

// Puts the style into the head being written: inline for internal use, otherwise as a link.
// forPage is false for the index, which only links to the sheet, as the pages before it have
// already dealt with the file.
void HtmlExporter::writeStyle(bool forPage)
{
    ExportWriter& w = *writer();
    if (m_usingCSS == CssUsage::Internal) {
        w.writeLn(u"<Style type=\"text/css\">");
        for (const QString& line : m_styleSheet)
            w.writeLn(line);
        w.writeLn(u"</STYLE>");
        return;
    }
    // Without a given name the first page to need one supplies it, and the result is kept in
    // m_runCss so that later pages and the index link to the same sheet. A page "list.old.html"
    // gives "list.old.css".
    if (m_runCss.isEmpty()) {
        // Beside the page, named after it.
        const QString page = w.device() == m_main->device() || m_pages.empty()
                                 ? m_target
                                 : pageName(int(m_pages.size()));
        m_runCss = QFileInfo(page).completeBaseName() + QStringLiteral(".css");
        if (QFileInfo(page).suffix().isEmpty())
            m_runCss = QFileInfo(page).fileName() + QStringLiteral(".css");
    }
    w.writeLn(
        QStringLiteral(" <link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(m_runCss));
    if (!forPage || m_cssWritten)
        return;
    // The link keeps a relative name as it is, while the file itself is placed relative to the
    // target's folder, not to the current directory.
    const QString cssPath = QFileInfo(m_runCss).isAbsolute()
                                ? m_runCss
                                : QFileInfo(m_target).absolutePath() + QLatin1Char('/') + m_runCss;
    // An existing sheet is left alone unless overwriting is asked for; the page still links to it.
    if (QFileInfo::exists(cssPath) && !m_overwriteCSSFile)
        return;
    // Added to m_files so that the sheet is committed together with the pages in runExport.
    m_files.push_back(std::make_unique<ExportFile>(cssPath));
    QByteArray bytes;
    for (const QString& line : m_styleSheet)
        bytes += line.toUtf8() + "\r\n";
    if (!writeAll(*m_files.back()->device(), bytes))
        throw Error(exportText(ExportText::CannotWriteFile,
                               {cssPath, m_files.back()->device()->errorString()}));
    // Set only after a successful write; it keeps the following pages of the run from writing the
    // sheet again.
    m_cssWritten = true;
}

void HtmlExporter::pageHead()
{
    ExportWriter& w = *writer();
    w.writeLn(u"<HTML>");
    w.writeLn(u"<HEAD>");
    w.writeLn(kCharsetMeta);
    w.writeLn(QStringLiteral(" <Title>") + title() + QStringLiteral("</Title>"));
    writeStyle(true);
    w.writeLn(u"</HEAD>");
    w.writeLn(u"<BODY>");
    // The top bar goes right after the opening of the body, above the header lines. Nothing is
    // noted without paging or when no page exists, as in a run without rows.
    if (m_maxRecords > 0 && !m_pages.empty())
        m_pages.back().top = w.position();
    for (const QString& line : header())
        w.writeLn(line);
}

void HtmlExporter::tableOpen()
{
    ExportWriter& w = *writer();
    const HtmlTableOptions& t = m_tableOptions;
    // The outer table shows its background around the data table. The cell opened here stays open
    // until tableClose, which must see the same border colour.
    if (t.borderColor != clWhite) {
        w.writeLn(u"<Table cellspacing=0 cellpadding=0 class=\"TrBC\">");
        w.writeLn(u"<tr><td>");
    }
    if (!t.backgroundFileName.isEmpty() && QFileInfo::exists(t.backgroundFileName)) {
        w.writeLn(
            QStringLiteral(
                "<Table Border=\"%1\" Cellpadding=\"%2\" Cellspacing=\"%3\" Background=\"%4\">")
                .arg(t.border)
                .arg(t.cellPadding)
                .arg(t.cellSpacing)
                .arg(t.backgroundFileName));
    } else {
        w.writeLn(QStringLiteral("<Table Border=\"%1\" Cellpadding=\"%2\" Cellspacing=\"%3\">")
                      .arg(t.border)
                      .arg(t.cellPadding)
                      .arg(t.cellSpacing));
    }
    if (allowCaptions()) {
        w.writeLn(u"  <tr>");
        for (int i = 0; i < m_columns.count(); ++i)
            w.writeLn(QStringLiteral("    <td class=\"ThRows\">%1</td>").arg(captionText(i)));
        w.writeLn(u"  </tr>");
    }
}

void HtmlExporter::tableClose()
{
    ExportWriter& w = *writer();
    w.writeLn(u"</Table>");
    if (m_tableOptions.borderColor != clWhite) {
        w.writeLn(u"</td></tr>");
        w.writeLn(u"</Table>");
    }
}

void HtmlExporter::closePage()
{
    ExportWriter& w = *writer();
    tableClose();
    for (const QString& line : footer())
        w.writeLn(line);
    // The bottom bar goes after the footer lines but before the body is closed.
    if (m_maxRecords > 0 && !m_pages.empty())
        m_pages.back().bottom = w.position();
    w.writeLn(u"</BODY>");
    w.writeLn(u"</HTML>");
}

// The final name of a page, counted from 1. Links, error messages and the output files all take it
// from here, so they cannot disagree.
QString HtmlExporter::pageName(int number) const
{
    return numberedFileName(m_target, number, 2);
}

void HtmlExporter::startPage()
{
    if (m_maxRecords > 0) {
        // The previous page must be finished while the writer still points at its temporary file;
        // after setDevice its closing lines would land in the new page.
        if (m_pageStarted)
            closePage();
        Page page;
        page.file = std::make_unique<QTemporaryFile>();
        if (!page.file->open())
            throw Error(exportText(ExportText::CannotCreateFile,
                                   {pageName(int(m_pages.size()) + 1), page.file->errorString()}));
        // The page is stored before the head is written, because pageHead notes the top position
        // in the last entry of m_pages and writeStyle takes the page number from the size of the
        // list.
        m_pages.push_back(std::move(page));
        writer()->setDevice(m_pages.back().file.get());
        m_rowInPage = 0;
    }
    m_pageStarted = true;
    pageHead();
    tableOpen();
}

void HtmlExporter::startExport()
{
    FormattedExporter::startExport();
    buildStyleSheet();
    m_pages.clear();
    m_pageStarted = false;
    m_cssWritten = false;
    // Starts again from the configured name, so that a name derived from the target of an earlier
    // run is not carried over.
    m_runCss = m_cssFileName;
    m_rowInPage = 0;
}

void HtmlExporter::exportRow()
{
    // With m_maxRecords at 3, the record counters 0, 3 and 6 open a page. Without paging only the
    // first row does.
    if (!m_pageStarted || (m_maxRecords > 0 && m_recordCounter % m_maxRecords == 0))
        startPage();
    ++m_rowInPage;
    // m_rowInPage is already raised and counts from 1, so with paging each page begins with the
    // odd class. Without paging the choice follows the record counter, where 0 gives the odd
    // class.
    const bool odd = m_maxRecords > 0 ? (m_rowInPage % 2 == 1) : (m_recordCounter % 2 == 0);
    const QString cls = odd ? QStringLiteral("TrOdd") : QStringLiteral("TrRows");
    ExportWriter& w = *writer();
    w.writeLn(u"  <tr>");
    for (int i = 0; i < m_row.count(); ++i) {
        // The cell's opening tag is left unfinished here: the text built by valueText begins with
        // more attributes and closes the tag itself.
        w.writeLn(QStringLiteral("    <td class=\"") + cls + QLatin1Char('"') +
                  colValueText(i, true) + QStringLiteral("</td>"));
    }
    w.writeLn(u"  </tr>");
}

// Replaces the text of a cell by the rest of its opening tag followed by the value. Only what
// cellParams changes against the base font and row colour becomes an inline style; everything else
// is left to the style sheet.
void HtmlExporter::valueText(const ExportCell& entry, QString& text)
{
    const ExportColumn& column = m_columns[entry.columnIndex];
    // An empty value becomes a non-breaking space, since browsers may draw a cell without content
    // without its borders. cellParams is given this replacement too, not the empty text.
    const QString value = text.isEmpty() ? QStringLiteral("&nbsp;") : text;
    ColumnAlignment align = column.align;
    const ExportColor rowBackground =
        m_recordCounter % 2 == 0 ? m_tableOptions.oddRowBgColor : m_tableOptions.tableBgColor;
    ExportColor background = rowBackground;
    const ExportFont& base = m_htmlOptions.textFont;
    ExportFont font = base;
    QStringList style;
    if (cellParams(m_recordCounter, entry.columnIndex, value, align, font, background)) {
        if (background != rowBackground)
            style.append(QStringLiteral("background-color: %1;").arg(colorText(background)));
        if (font.name.compare(base.name, Qt::CaseInsensitive) != 0)
            style.append(QStringLiteral("font-family: %1;").arg(font.name));
        if (font.size != base.size)
            style.append(QStringLiteral("font-size: %1pt;").arg(font.size));
        if (font.color != base.color)
            style.append(QStringLiteral("color: %1;").arg(colorText(font.color)));
        if (font.bold != base.bold)
            style.append(QStringLiteral("font-weight: %1;").arg(font.bold ? "bold" : "normal"));
        if (font.italic != base.italic)
            style.append(QStringLiteral("font-style: %1;").arg(font.italic ? "italic" : "normal"));
        if (font.underline != base.underline)
            style.append(
                QStringLiteral("text-decoration: %1;").arg(font.underline ? "underline" : "none"));
    }
    QString cell = QStringLiteral(" align=") + writer()->alignmentText(align);
    if (!style.isEmpty()) {
        QString joined = style.join(QLatin1Char(' '));
        // Each entry ends with a semicolon; the last one is dropped before the closing quote.
        joined.chop(1);
        cell += QStringLiteral(" style=\"") + joined + QLatin1Char('"');
    }
    text = cell + QLatin1Char('>') + value;
}

void HtmlExporter::afterRows()
{
    ExportWriter& w = *writer();
    // A started page still has its table open and needs the full closing. Without any row no page
    // was started, and a document with header and footer but no table is written instead.
    if (m_pageStarted) {
        closePage();
        return;
    }
    pageHead();
    for (const QString& line : footer())
        w.writeLn(line);
    w.writeLn(u"</BODY>");
    w.writeLn(u"</HTML>");
}

// The lines of the bar for page k, counted from 1. Prior and next wrap around: of three pages,
// page 1 has page 3 as its prior and page 3 has page 1 as its next. The page's own number is bold
// text, not a link.
QStringList HtmlExporter::navigationBar(int k, bool top) const
{
    const int n = int(m_pages.size());
    const HtmlNavigation& nav = m_navigation;
    // Links carry the bare file name, as the pages and the index lie in the same folder.
    auto target = [&](int j) { return QFileInfo(pageName(j)).fileName(); };
    QStringList lines;
    if (!top)
        lines.append(QStringLiteral("<br>"));
    lines.append(QStringLiteral("<Table Border=\"0\" Cellpadding=\"4\" Cellspacing=\"1\">"));
    lines.append(QStringLiteral("  <tr>"));
    if (m_generateIndex)
        lines.append(link(QFileInfo(m_target).fileName(), nav.indexLinkTitle));
    lines.append(link(target(1), nav.firstLinkTitle));
    lines.append(link(target(k == 1 ? n : k - 1), nav.priorLinkTitle));
    for (int j = 1; j <= n; ++j) {
        if (j == k)
            lines.append(QStringLiteral("    <td><b>") + pageNumber(j) +
                         QStringLiteral("</b></td>"));
        else
            lines.append(link(target(j), pageNumber(j)));
    }
    lines.append(link(target(k == n ? 1 : k + 1), nav.nextLinkTitle));
    lines.append(link(target(n), nav.lastLinkTitle));
    lines.append(QStringLiteral("  </tr>"));
    lines.append(QStringLiteral("</Table>"));
    if (top)
        lines.append(QStringLiteral("<br>"));
    return lines;
}

// Writes the list of pages into the main file, which the pages themselves leave unused when paging
// is on. It needs the final number of pages, so it can run only after the last row.
void HtmlExporter::writeIndex()
{
    ExportWriter& w = *writer();
    w.setDevice(m_main->device());
    w.writeLn(u"<HTML>");
    w.writeLn(u"<HEAD>");
    w.writeLn(kCharsetMeta);
    writeStyle(false);
    w.writeLn(u"</HEAD>");
    w.writeLn(u"<BODY>");
    w.writeLn(u"<UL>");
    for (int j = 1; j <= int(m_pages.size()); ++j) {
        const QString name = QFileInfo(pageName(j)).fileName();
        // The page number is appended to the template text: "Page " gives "Page 03" for the third
        // page. Without a template the file name is shown.
        const QString text = m_navigation.indexLinkTemplate.isEmpty()
                                 ? name
                                 : m_navigation.indexLinkTemplate + pageNumber(j);
        w.writeLn(u"<LI>");
        w.writeLn(QStringLiteral("<a href=\"%1\">%2</a>").arg(name, text));
    }
    w.writeLn(u"</UL>");
    w.writeLn(u"</BODY>");
    w.writeLn(u"</HTML>");
    w.flush();
}

void HtmlExporter::writeNavigation()
{
    // A single page has nothing to navigate to and gets no bars.
    const bool bars = (m_navigation.onTop || m_navigation.onBottom) && m_pages.size() >= 2;
    auto join = [](const QStringList& lines) {
        QByteArray out;
        for (const QString& l : lines)
            out += l.toUtf8() + "\r\n";
        return out;
    };
    for (int k = 1; k <= int(m_pages.size()); ++k) {
        // Page numbers start at 1, the list at 0.
        Page& page = m_pages[size_t(k - 1)];
        rewindTemporary(*page.file, pageName(k));
        QByteArray content = page.file->readAll();
        // A short read would otherwise produce a cut page without any error.
        if (content.size() != page.file->size())
            throw Error(
                exportText(ExportText::CannotWriteFile, {pageName(k), page.file->errorString()}));
        if (bars) {
            // The bottom bar first, so that the top position still holds.
            if (m_navigation.onBottom && page.bottom >= 0)
                content.insert(page.bottom, join(navigationBar(k, false)));
            if (m_navigation.onTop && page.top >= 0)
                content.insert(page.top, join(navigationBar(k, true)));
        }
        // The file joins m_files and is committed later with the others.
        m_files.push_back(std::make_unique<ExportFile>(pageName(k)));
        QIODevice* out = m_files.back()->device();
        if (!writeAll(*out, content))
            throw Error(exportText(ExportText::CannotWriteFile, {pageName(k), out->errorString()}));
        // Deletes the temporary file as soon as its content is copied, so that the disk does not
        // hold both forms of all pages until the end.
        page.file.reset();
    }
}

void HtmlExporter::finishExport()
{
    if (m_maxRecords > 0 && !m_pages.empty()) {
        // The temporary files are read back next, so whatever the writer still holds must reach
        // them first. The last page must also have been closed by afterRows, or its end and its
        // bottom position would be missing.
        writer()->flush();
        if (m_generateIndex)
            writeIndex();
        writeNavigation();
        // writeNavigation has deleted the temporary files, and without an index the writer still
        // refers to the last of them. It is set back to the main file before the base class
        // finishes.
        writer()->setDevice(m_main->device());
    }
    FormattedExporter::finishExport();
}

// With paging and no index the first page is the one to show, provided its file exists; in other
// cases it is the target itself.
QString HtmlExporter::showFileName() const
{
    if (m_maxRecords > 0 && !m_generateIndex) {
        const QString first = numberedFileName(fileName(), 1, 2);
        if (QFileInfo::exists(prepareTargetPath(first)))
            return first;
    }
    return fileName();
}

void HtmlExporter::runExport()
{
    checkSource();
    m_target = prepareTargetPath(fileName());
    m_files.clear();
    m_files.push_back(std::make_unique<ExportFile>(m_target));
    // The pointer stays valid while m_files grows, because the list holds pointers to the files
    // and not the files themselves. It must be cleared whenever m_files is.
    m_main = m_files.front().get();
    try {
        runWithWriter(m_main->device());
    } catch (...) {
        // On an error all files are dropped without a commit, and the exception goes on to the
        // caller.
        m_pages.clear();
        m_files.clear();
        m_main = nullptr;
        throw;
    }
    m_pages.clear();
    // Reached only when runWithWriter returned normally, so pages, index and style sheet are
    // committed together. An aborted run that returns normally also commits what it has; only
    // afterExport is skipped.
    for (auto& f : m_files)
        f->commit();
    m_files.clear();
    m_main = nullptr;
    if (!aborted())
        afterExport();
}

} // namespace calvenor::exporter
