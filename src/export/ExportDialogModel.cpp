/*
 * Holds the state behind the export dialog and turns it into a configured writer. The settings
 * passed in stay as defaults, while a working copy takes the edits; fields, captions and user
 * formats have lists of their own that refer to columns by index or name. Excel formats, Excel
 * extras and RTF styles live twice, in the working copy and in editor objects, and sync must bring
 * both together before they are saved or exported. Options travel through an INI file with
 * saveOptions and loadOptions, and createWriter hands everything to the exporter of the chosen
 * format.
 */
#include "export/ExportDialogModel.h"

#include "export/ExportRun.h"
#include "export/ExportTexts.h"
#include "export/ExportUtil.h"
#include "export/ExporterSettings.h"
#include "export/writers/DbfExporter.h"
#include "export/writers/HtmlExporter.h"
#include "export/writers/LatexExporter.h"
#include "export/writers/PdfExporter.h"
#include "export/writers/RtfExporter.h"
#include "export/writers/SqlExporter.h"
#include "export/writers/TextExporter.h"
#include "export/writers/XmlExporter.h"
#include "export/xls/XlsExporter.h"
#include "platform/IniFile.h"
#include "platform/TextTable.h"
#include "text/DateTimeFormat.h"

#include <QFileInfo>

#include <functional>
#include <optional>

namespace calvenor::exporter {

namespace {

// Text ids of the dialog.
constexpr int kCaptionPlain = 34040;
constexpr int kCaptionFile = 34041;
constexpr int kAlignLeft = 34113;
constexpr int kAlignRight = 34114;
constexpr int kAlignCenter = 34115;

const QString kFormatsSection = QStringLiteral("FORMATS");
const QString kUserFormatsSection = QStringLiteral("USER_FORMATS");
const QString kFieldsSection = QStringLiteral("FIELDS");
const QString kHeaderSection = QStringLiteral("HEADER");
const QString kFooterSection = QStringLiteral("FOOTER");
const QString kCaptionsSection = QStringLiteral("CAPTIONS");
const QString kAlignSection = QStringLiteral("ALIGN");
const QString kWidthSection = QStringLiteral("WIDTH");

// Pairs a colour with the name that the options file stores in place of its number.
struct NamedColor
{
    const char* name;
    ExportColor color; // 00BBGGRR
};
// No name and no value occurs twice, so a named colour comes back unchanged after saving and
// loading. A new entry has to keep that, because both searches stop at the first match.
constexpr NamedColor kColorNames[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
};

// Decides whether the captions grid has an alignment column. Excel is absent here and HTML is
// absent from the width list below, so the two lists cannot be merged into one.
bool isCaptionFormatWithAlign(ExportFormat f)
{
    return f == ExportFormat::Word || f == ExportFormat::Rtf || f == ExportFormat::Html ||
           f == ExportFormat::Pdf || f == ExportFormat::Txt;
}

// Decides whether the captions grid has a width column. Every format listed here except Excel also
// has the alignment column, and widthColumn relies on that when it returns a fixed position.
bool isCaptionFormatWithWidth(ExportFormat f)
{
    return f == ExportFormat::Xls || f == ExportFormat::Word || f == ExportFormat::Rtf ||
           f == ExportFormat::Pdf || f == ExportFormat::Txt;
}

// What the options file stores of the grid: align for Word, RTF, HTML and TXT; width for
// Excel, Word, RTF and TXT (PDF keeps both in the grid only).
bool storesAlign(ExportFormat f)
{
    return f == ExportFormat::Word || f == ExportFormat::Rtf || f == ExportFormat::Html ||
           f == ExportFormat::Txt;
}

bool storesWidth(ExportFormat f)
{
    return f == ExportFormat::Xls || f == ExportFormat::Word || f == ExportFormat::Rtf ||
           f == ExportFormat::Txt;
}

// Gives the text shown in the grid, not the keyword a writer receives; alignKeyword turns it back
// later. Any value other than Center or Right reads as left.
QString alignText(ColumnAlignment a)
{
    switch (a) {
    case ColumnAlignment::Center:
        return loadExportString(kAlignCenter);
    case ColumnAlignment::Right:
        return loadExportString(kAlignRight);
    default:
        return loadExportString(kAlignLeft);
    }
}

void writeFormats(IniFile& ini, const ExportFormats& f)
{
    settings::saveFormats(ini, f);
}

// Reals of the options file always use "." and keep at least one decimal ("1.0", "2.25").
QString realText(double value)
{
    // Six decimals are written and the zeros cut from the end, stopping at ".0": 0.5 becomes
    // "0.500000" and then "0.5", and 3 becomes "3.0". Anything finer than six decimals is rounded
    // away, so 0.0000001 is stored as "0.0".
    QString t = QString::number(value, 'f', 6);
    while (t.endsWith(QLatin1Char('0')) && !t.endsWith(QLatin1String(".0")))
        t.chop(1);
    return t;
}

// A real written with "." (or with "," by another program); the default when it is no number.
double realFromText(const QString& text, double defaultValue)
{
    // With the comma turned into a point, "1,5" reads as 1.5. A text with both signs, such as
    // "1.234,5", becomes "1.234.5", which is no number and yields the default, as an empty text
    // does.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : defaultValue;
}

// Ties an INI section to the font it describes through a pointer to member, so the same entry
// works on any PdfOptions object: the one being saved, the one being filled or the defaults.
struct PdfFontSection
{
    const char* section;
    PdfFont PdfOptions::*font;
};
// Saving and loading both walk this table, which keeps their section names in step. A further font
// needs one more entry here and nothing else in the two functions.
constexpr PdfFontSection kPdfFontSections[] = {
    {"PDF_OPTION_HEADER", &PdfOptions::headerFont},
    {"PDF_OPTION_CAPTION", &PdfOptions::captionFont},
    {"PDF_OPTION_DATA", &PdfOptions::dataFont},
    {"PDF_OPTION_FOOTER", &PdfOptions::footerFont},
};

// Writes the PDF group in the form loadPdf expects: spacings as text with a decimal point, page
// sizes and margins as whole dots, enumerations as their numbers and colours as names or hex.
void savePdf(IniFile& ini, const PdfOptions& o)
{
    const QString s = QStringLiteral("PDF");
    ini.writeString(s, QStringLiteral("ColSpacing"), realText(o.colSpacing));
    ini.writeString(s, QStringLiteral("RowSpacing"), realText(o.rowSpacing));
    ini.writeInteger(s, QStringLiteral("GridLineWidth"), o.gridLineWidth);
    const PdfPageOptions& p = o.page;
    ini.writeInteger(s, QStringLiteral("PageFormat"), int(p.format()));
    ini.writeInteger(s, QStringLiteral("PageUnits"), int(p.units()));
    ini.writeInteger(s, QStringLiteral("PageOrientation"), int(p.orientation()));
    // The size is written for every page format, although loadPdf takes it back only for the User
    // format.
    ini.writeInteger(s, QStringLiteral("PageWidth"), p.widthDots());
    ini.writeInteger(s, QStringLiteral("PageHeight"), p.heightDots());
    ini.writeInteger(s, QStringLiteral("PageMarginLeft"), p.marginLeftDots());
    ini.writeInteger(s, QStringLiteral("PageMarginRight"), p.marginRightDots());
    ini.writeInteger(s, QStringLiteral("PageMarginTop"), p.marginTopDots());
    ini.writeInteger(s, QStringLiteral("PageMarginBottom"), p.marginBottomDots());
    for (const PdfFontSection& f : kPdfFontSections) {
        // The pointer to member picks the font inside `o`; the parentheses are needed to apply it
        // to the entry's field.
        const PdfFont& font = o.*(f.font);
        const QString fs = QLatin1String(f.section);
        ini.writeInteger(fs, QStringLiteral("FontName"), int(font.baseFont));
        ini.writeInteger(fs, QStringLiteral("FontEncoding"), int(font.encoding));
        ini.writeInteger(fs, QStringLiteral("FontSize"), font.size);
        ini.writeString(fs, QStringLiteral("FontColor"), exportColorText(font.color));
    }
}

// Reads the PDF sections over `o`; `d` gives the defaults of missing keys.
void loadPdf(const IniFile& ini, PdfOptions& o, const PdfOptions& d)
{
    const QString s = QStringLiteral("PDF");
    o.colSpacing = realFromText(ini.readString(s, QStringLiteral("ColSpacing")), d.colSpacing);
    o.rowSpacing = realFromText(ini.readString(s, QStringLiteral("RowSpacing")), d.rowSpacing);
    o.gridLineWidth = ini.readInteger(s, QStringLiteral("GridLineWidth"), d.gridLineWidth);

    const PdfPageOptions& dp = d.page;
    // A number outside 0 to count - 1 is replaced by the default instead of being moved to the
    // nearest limit. With 9 page formats, a stored 8 is accepted, while 9 or -1 gives the default
    // format. The check comes before the cast, so the enumerations never receive a number from
    // outside their range unless the default itself has one.
    const auto inRange = [](int value, int count, int def) {
        return value >= 0 && value < count ? value : def;
    };
    const auto format = PageFormat(inRange(
        ini.readInteger(s, QStringLiteral("PageFormat"), int(dp.format())), 9, int(dp.format())));
    const auto units = PageUnits(inRange(
        ini.readInteger(s, QStringLiteral("PageUnits"), int(dp.units())), 3, int(dp.units())));
    const auto orientation = PageOrientation(
        inRange(ini.readInteger(s, QStringLiteral("PageOrientation"), int(dp.orientation())), 2,
                int(dp.orientation())));
    // A standard format takes its portrait size and is then turned, so that the page has the
    // shape its orientation says whatever page was shown before.
    PdfPageOptions& p = o.page;
    // The order of these four calls matters: portrait must be set before the format, and the
    // wanted orientation comes last.
    p.setOrientation(PageOrientation::Portrait);
    p.setFormat(format);
    p.setUnits(units);
    p.setOrientation(orientation);
    // Only a User page takes its size from the file. This comes after the orientation has been
    // set, so the stored width and height are the final ones and are not turned again.
    if (format == PageFormat::User) {
        p.setWidthDots(ini.readInteger(s, QStringLiteral("PageWidth"), dp.widthDots()));
        p.setHeightDots(ini.readInteger(s, QStringLiteral("PageHeight"), dp.heightDots()));
    }
    // All four margins go in with one call, in the order left, right, top, bottom. Each missing
    // key takes the default of its own side.
    p.setMarginDots(ini.readInteger(s, QStringLiteral("PageMarginLeft"), dp.marginLeftDots()),
                    ini.readInteger(s, QStringLiteral("PageMarginRight"), dp.marginRightDots()),
                    ini.readInteger(s, QStringLiteral("PageMarginTop"), dp.marginTopDots()),
                    ini.readInteger(s, QStringLiteral("PageMarginBottom"), dp.marginBottomDots()));
    // Each font is filled field by field from its own section. The font name and encoding are
    // numbers checked against their counts, while the size is taken as it stands.
    for (const PdfFontSection& f : kPdfFontSections) {
        PdfFont& font = o.*(f.font);
        const PdfFont& def = d.*(f.font);
        const QString fs = QLatin1String(f.section);
        font.baseFont =
            PdfBaseFont(inRange(ini.readInteger(fs, QStringLiteral("FontName"), int(def.baseFont)),
                                PdfBaseFontCount, int(def.baseFont)));
        font.encoding = PdfEncoding(
            inRange(ini.readInteger(fs, QStringLiteral("FontEncoding"), int(def.encoding)),
                    PdfEncodingCount, int(def.encoding)));
        font.size = ini.readInteger(fs, QStringLiteral("FontSize"), def.size);
        font.color =
            exportColorFromText(ini.readString(fs, QStringLiteral("FontColor")), def.color);
    }
}

} // namespace

// Prefers a name from the table and otherwise writes "$" with eight upper-case hex digits:
// 0x0000FF gives "clRed" and 0x12AB34 gives "$0012AB34". exportColorFromText reads both forms
// back.
QString exportColorText(ExportColor color)
{
    // Drops the top byte, so that a value with bits above the three colour bytes still finds its
    // name.
    color &= 0xffffff;
    for (const NamedColor& c : kColorNames)
        if (c.color == color)
            return QString::fromLatin1(c.name);
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// Accepts a name in any case, a hex number after "$", or a plain decimal number. "CLRED",
// "$000000FF" and "255" all give 0x0000FF.
ExportColor exportColorFromText(const QString& text, ExportColor defaultColor)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return defaultColor;
    for (const NamedColor& c : kColorNames)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.color;
    bool ok = false;
    // The conversion is unsigned and 32 bits wide, so a negative number or one with more than
    // eight significant hex digits fails and gives the default. The mask on the next step applies
    // only to numbers that were read.
    const quint32 v = t.startsWith(QLatin1Char('$')) ? t.mid(1).toUInt(&ok, 16) : t.toUInt(&ok);
    return ok ? (v & 0xffffff) : defaultColor;
}

// --- set-up ---------------------------------------------------------------------------------

ExportDialogModel::ExportDialogModel(const ExportDialogSettings& settings,
                                     const QList<DialogColumn>& columns, QObject* parent)
    : QObject(parent), m_settings(settings), m_values(settings), m_columns(columns),
      m_htmlTemplate(HtmlTemplate::Custom)
{
    // The lists must exist before the steps below use them: resetCaptionGrid and readCaptionRow
    // both write into the caption rows made here.
    fillLists();
    const QList<ExportFormat> offered = offeredFormats();
    // The first offered format becomes the initial choice; with nothing offered, m_format keeps
    // the value it already had.
    if (!offered.isEmpty())
        m_format = offered.first();
    // The dialog keeps its choice of fields as column indexes in m_exported, so the list of names
    // in the working copy is emptied. runFields builds the names again when a writer is made.
    m_values.exportedFields.clear();
    // Needs m_format, which was settled just above, to know which extension to put on.
    adjustFileExtension();
    resetCaptionGrid();
    matchHtmlTemplate();
    // For a string grid the captions come from one of the grid's own rows; a negative row number
    // means there is no such row.
    if (m_values.exportSource == SourceKind::StringGrid && m_values.captionRow >= 0)
        readCaptionRow();
    // Fill the editors, read them back once, and only then take the snapshot. The snapshot thus
    // describes what the editors return, and sync does not mistake a difference made by that first
    // round trip for an edit.
    fillXlsEditors();
    pullFromEditors();
    m_synced = editedPartsOf(m_values);
    // A hyperlink format changed in the format lists is passed on to the extension tree, so both
    // editors work with the same one.
    m_xlsFormats.onHyperlinkFormat = [this](const XlsFormat& f) {
        m_xlsExtensions.setHyperlinkFormat(f);
    };
    // The rows of field formats follow the exported fields and their order. Every method that
    // changes the choice therefore has to emit fieldsChanged, or the rows stay as they were.
    connect(this, &ExportDialogModel::fieldsChanged, this, [this] {
        QStringList names;
        for (int c : std::as_const(m_exported))
            names << m_columns[c].name;
        m_xlsFormats.updateFieldRows(names);
    });
}

// --- Excel editors --------------------------------------------------------------------------

void ExportDialogModel::fillXlsEditors()
{
    // Hands the working copy to the three editors. The column names and BLOB flags are built as
    // parallel lists, with one entry for each column at the same position.
    const XlsGroup& x = m_values.xls;
    QStringList names;
    QList<bool> blobs;
    for (const DialogColumn& c : std::as_const(m_columns)) {
        names << c.name;
        blobs << c.isBlob;
    }
    m_xlsFormats.setColumns(names, blobs, x.fieldFormats);
    m_xlsFormats.setOptions(x.options);
    m_xlsFormats.setStripStyles(x.stripStyles);
    // This writer exports nothing. It only carries the items, because the extension tree takes
    // them from an XlsExporter; pullFromEditors uses one the same way in the other direction.
    XlsExporter items;
    items.options() = x.options;
    items.hyperlinks() = x.hyperlinks;
    items.notes() = x.notes;
    items.cells() = x.cells;
    items.mergedCells() = x.mergedCells;
    items.charts() = x.charts;
    m_xlsExtensions.fill(items);
    m_rtfStyles.setOptions(m_values.rtf.options);
}

// The field formats, strip styles and extension items of an options file, after the XLS and
// XLS_OPTION_ sections.
void ExportDialogModel::saveXlsItems(IniFile& ini, const XlsGroup& x) const
{
    // Field formats and strip styles are taken from the editor rows, since their section names are
    // built from the row captions. The field name is put in upper case, so a row "Price" goes to
    // "XLS_FIELD_PRICE"; loading compares without regard to case.
    for (const XlsFormatLists::FieldRow& row : m_xlsFormats.fieldRows())
        row.format.saveToIni(ini, QStringLiteral("XLS_FIELD_") + row.caption.toUpper());
    for (const XlsStripStyleList::Row& row : m_xlsFormats.strips().rows())
        row.style.saveToIni(ini, QStringLiteral("XLS_STYLE_") + row.caption);
    // The items are numbered from 0 to give each a section of its own, as in "XLS_NOTE_0" and
    // "XLS_NOTE_1". Loading looks only at the prefix and takes the items in the order in which the
    // sections come.
    for (int i = 0; i < x.hyperlinks.size(); ++i)
        x.hyperlinks[i].saveToIni(ini, QStringLiteral("XLS_HYPERLINK_%1").arg(i));
    for (int i = 0; i < x.notes.size(); ++i)
        x.notes[i].saveToIni(ini, QStringLiteral("XLS_NOTE_%1").arg(i));
    for (int i = 0; i < x.cells.size(); ++i)
        x.cells[i].saveToIni(ini, QStringLiteral("XLS_CELL_%1").arg(i));
    for (int i = 0; i < x.mergedCells.size(); ++i)
        x.mergedCells[i].saveToIni(ini, QStringLiteral("XLS_MERGED_CELL_%1").arg(i));
    for (int i = 0; i < x.charts.size(); ++i)
        x.charts[i].saveToIni(ini, QStringLiteral("XLS_CHART_%1").arg(i));
}

void ExportDialogModel::loadXlsItems(const IniFile& ini)
{
    using Kind = XlsExtensionTree::Kind;
    // Rebuilds the editors from the sections of the file and leaves the working copy alone;
    // loadOptions pulls the result into it afterwards. The lists are emptied first, so items from
    // before the load do not mix with those read.
    XlsExtensionTree& tree = m_xlsExtensions;
    for (int k = 0; k < XlsExtensionTree::KindCount; ++k)
        tree.clear(Kind(k));
    tree.select(Kind::Hyperlinks);
    m_xlsFormats.resetAllLists();
    XlsFormatLists& lists = m_xlsFormats;
    // Returns what follows the prefix, compared in any case: "xls_field_PRICE" with "XLS_FIELD_"
    // gives "PRICE". A section that is exactly the prefix gives an empty string, which still
    // counts as a match; only a different or shorter name gives nothing.
    auto rest = [](const QString& section, QLatin1String prefix) -> std::optional<QString> {
        if (section.size() < prefix.size() ||
            section.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return section.mid(prefix.size());
    };
    // Each section goes to the first prefix that fits. The prefixes differ before any of them
    // ends, so the order of the branches does not change the result, and "XLS_MERGED_CELL_0" is
    // not taken for a cell. Sections with other names are passed over.
    for (const QString& section : ini.sections()) {
        if (const auto name = rest(section, QLatin1String("XLS_FIELD_"))) {
            for (int r = 0; r < lists.rowCount(XlsFormatLists::Fields); ++r)
                if (lists.caption(XlsFormatLists::Fields, r).compare(*name, Qt::CaseInsensitive) ==
                    0) {
                    // The cast relies on the rows of the Fields list being XlsFieldFormat objects;
                    // the list hands them out by their base type.
                    auto& f = static_cast<XlsFieldFormat&>(lists.format(XlsFormatLists::Fields, r));
                    // The field name is kept aside and put back, so that the row stays tied to its
                    // column whatever loadFromIni does to that member.
                    const QString field = f.fieldName;
                    f.loadFromIni(ini, section);
                    f.fieldName = field;
                    break;
                }
        } else if (const auto item = rest(section, QLatin1String("XLS_STYLE_"))) {
            // Strip styles have no rows waiting for them, so each section adds one. The rest of
            // the section name becomes its caption.
            XlsFormat style;
            style.loadFromIni(ini, section);
            lists.strips().append(*item, style);
        } else if (rest(section, QLatin1String("XLS_HYPERLINK_"))) {
            XlsHyperlink h;
            h.loadFromIni(ini, section);
            auto& nodes = tree.nodes(Kind::Hyperlinks);
            // The caption is built before the node is added, so the first hyperlink without a
            // title becomes "Hyperlink_1".
            nodes.append(
                {h.title.isEmpty() ? QStringLiteral("Hyperlink_%1").arg(nodes.size() + 1) : h.title,
                 h});
        } else if (rest(section, QLatin1String("XLS_NOTE_")) &&
                   ini.hasKey(section, QStringLiteral("Col"))) {
            // Reached only if the section has the key "Col"; a section with the prefix but without
            // that key adds no note. Cells and merged cells are guarded in the same way.
            XlsNote n;
            n.loadFromIni(ini, section);
            auto& nodes = tree.nodes(Kind::Notes);
            nodes.append({QStringLiteral("Note_%1").arg(nodes.size() + 1), n});
        } else if (rest(section, QLatin1String("XLS_CELL_")) &&
                   ini.hasKey(section, QStringLiteral("Col"))) {
            XlsCell c;
            c.loadFromIni(ini, section);
            // The caption shows the position just read, so it can be formed only after
            // loadFromIni.
            tree.nodes(Kind::Cells)
                .append({QStringLiteral("Cell(Col: %1 Row: %2)").arg(c.col).arg(c.row), c});
        } else if (rest(section, QLatin1String("XLS_MERGED_CELL_")) &&
                   ini.hasKey(section, QStringLiteral("FirstCol"))) {
            XlsMergedCells m;
            m.loadFromIni(ini, section);
            auto& nodes = tree.nodes(Kind::MergedCells);
            nodes.append({QStringLiteral("Merged Cells %1").arg(nodes.size()), m});
        } else if (rest(section, QLatin1String("XLS_CHART_")) &&
                   ini.hasKey(section, QStringLiteral("Style"))) {
            // Its "_SERIES_" sections lack the key and are read only through the chart.
            XlsChart c;
            // The chart gets the whole file, not just its section, because its series are kept in
            // sections of their own.
            c.loadFromIni(ini, section);
            auto& nodes = tree.nodes(Kind::Charts);
            nodes.append(
                {c.title.isEmpty() ? QStringLiteral("Chart_%1").arg(nodes.size() + 1) : c.title,
                 c});
        }
    }
    // Selects the first strip style so that the style list has a current row; with no styles there
    // is nothing to select.
    if (lists.rowCount(XlsFormatLists::Styles) > 0)
        lists.selectOnly(XlsFormatLists::Styles, 0);
}

namespace {

// Items of one folder taken over in place (captions and selection stay) when their number is
// the same, else the folder filled anew with their display names.
template <typename T>
void assignNodes(XlsExtensionTree& tree, XlsExtensionTree::Kind kind, const QList<T>& items,
                 const std::function<QString(const T&, int)>& caption)
{
    // Works on the node list of one folder by reference. The caption function is called only when
    // the folder is filled anew; it receives the item and its position counted from 0.
    QList<XlsExtensionTree::Node>& nodes = tree.nodes(kind);
    // The count alone decides. Three notes replaced by three others keep the old captions, while
    // going from three to four rebuilds the folder and names all of them again.
    if (nodes.size() == items.size()) {
        for (int i = 0; i < items.size(); ++i)
            nodes[i].item = items[i];
        return;
    }
    nodes.clear();
    for (int i = 0; i < items.size(); ++i)
        nodes.append({caption(items[i], i), items[i]});
    // The selection may point to a node that was just removed, so the folder itself is selected. A
    // selection in another folder is left alone.
    if (tree.selection().kind == kind)
        tree.select(kind);
}

} // namespace

// Brings the working copy and the editors to the same state. If the copy no longer matches the
// snapshot, it was changed directly and is pushed into the editors first; then the editors are
// read back and a new snapshot is taken. When both sides changed, the working copy therefore wins.
void ExportDialogModel::sync() const
{
    // Const methods such as saveOptions have to call this, although it changes members. The cast
    // is valid only as long as the model object itself is not declared const.
    auto* self = const_cast<ExportDialogModel*>(this);
    if (editedPartsOf(m_values) != m_synced)
        self->pushToEditors();
    self->pullFromEditors();
    self->m_synced = editedPartsOf(m_values);
}

// Turns the parts that exist twice into bytes, so that two states can be compared with one
// comparison instead of member by member. The bytes serve only as a snapshot and are never written
// to the options file. A part added to the editors has to be added here too, or sync will not
// notice a direct change to it.
QByteArray ExportDialogModel::editedPartsOf(const ExportDialogSettings& v) const
{
    IniFile ini;
    const XlsGroup& x = v.xls;
    // The five fixed formats become sections "O0" to "O4". The loop below has the 5 written out,
    // so it must be raised together with this array.
    const XlsFormat* options[] = {&x.options.headerFormat, &x.options.captionsFormat,
                                  &x.options.aggregateFormat, &x.options.footerFormat,
                                  &x.options.hyperlinkFormat};
    for (int i = 0; i < 5; ++i)
        options[i]->saveToIni(ini, QStringLiteral("O%1").arg(i));
    // The name is written next to the format so that a change of the field alone also shows up in
    // the comparison.
    for (int i = 0; i < x.fieldFormats.size(); ++i) {
        x.fieldFormats[i].saveToIni(ini, QStringLiteral("F%1").arg(i));
        ini.writeString(QStringLiteral("F%1").arg(i), QStringLiteral("Name"),
                        x.fieldFormats[i].fieldName);
    }
    // Each kind has a letter of its own, so that equal numbers do not fall into one section: the
    // first strip style is "S0", the first hyperlink "H0". RTF parts start with "R" for the same
    // reason.
    for (int i = 0; i < x.stripStyles.size(); ++i)
        x.stripStyles[i].saveToIni(ini, QStringLiteral("S%1").arg(i));
    for (int i = 0; i < x.hyperlinks.size(); ++i)
        x.hyperlinks[i].saveToIni(ini, QStringLiteral("H%1").arg(i));
    for (int i = 0; i < x.notes.size(); ++i)
        x.notes[i].saveToIni(ini, QStringLiteral("N%1").arg(i));
    for (int i = 0; i < x.cells.size(); ++i)
        x.cells[i].saveToIni(ini, QStringLiteral("C%1").arg(i));
    for (int i = 0; i < x.mergedCells.size(); ++i)
        x.mergedCells[i].saveToIni(ini, QStringLiteral("M%1").arg(i));
    for (int i = 0; i < x.charts.size(); ++i)
        x.charts[i].saveToIni(ini, QStringLiteral("G%1").arg(i));
    const RtfOptions& r = v.rtf.options;
    r.headerStyle.saveToIni(ini, QStringLiteral("RH"));
    r.captionStyle.saveToIni(ini, QStringLiteral("RC"));
    r.dataStyle.saveToIni(ini, QStringLiteral("RD"));
    r.footerStyle.saveToIni(ini, QStringLiteral("RF"));
    for (int i = 0; i < r.stripStyles.size(); ++i)
        r.stripStyles[i].saveToIni(ini, QStringLiteral("RS%1").arg(i));
    return ini.toBytes();
}

// Overwrites the editor-held parts of the working copy. A direct change to those parts is lost
// unless pushToEditors ran before, which is what sync sees to.
void ExportDialogModel::pullFromEditors()
{
    XlsGroup& x = m_values.xls;
    m_xlsFormats.applyTo(x.options, x.fieldFormats, x.stripStyles);
    XlsExporter items;
    m_xlsExtensions.apply(items);
    x.hyperlinks = items.hyperlinks();
    x.notes = items.notes();
    x.cells = items.cells();
    x.mergedCells = items.mergedCells();
    x.charts = items.charts();
    m_rtfStyles.applyTo(m_values.rtf.options);
}

// The opposite of pullFromEditors. The Excel items go through assignNodes, which leaves the tree's
// captions and selection alone where it can.
void ExportDialogModel::pushToEditors()
{
    const XlsGroup& x = m_values.xls;
    m_xlsFormats.assignData(x.options, x.fieldFormats, x.stripStyles);
    using Kind = XlsExtensionTree::Kind;
    assignNodes<XlsHyperlink>(m_xlsExtensions, Kind::Hyperlinks, x.hyperlinks,
                              [](const XlsHyperlink& h, int) { return h.displayName(); });
    assignNodes<XlsNote>(m_xlsExtensions, Kind::Notes, x.notes, [](const XlsNote&, int i) {
        return QStringLiteral("Note_%1").arg(i + 1);
    });
    assignNodes<XlsCell>(m_xlsExtensions, Kind::Cells, x.cells,
                         [](const XlsCell& c, int) { return c.displayName(); });
    assignNodes<XlsMergedCells>(m_xlsExtensions, Kind::MergedCells, x.mergedCells,
                                [](const XlsMergedCells& m, int) { return m.displayName(); });
    assignNodes<XlsChart>(m_xlsExtensions, Kind::Charts, x.charts, [](const XlsChart& c, int i) {
        return c.title.isEmpty() ? QStringLiteral("Chart_%1").arg(i + 1) : c.title;
    });
    m_rtfStyles.assignData(m_values.rtf.options);
}

ExportDialogModel::~ExportDialogModel() = default;

// Starts the lists from the columns: all fields are available, none is exported, and each column
// gets a caption row. The available list and the caption rows are built in column order.
void ExportDialogModel::fillLists()
{
    m_available.clear();
    m_exported.clear();
    m_userFormats.clear();
    m_captionRows.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        const DialogColumn& c = m_columns[i];
        // The list holds indexes into m_columns, not names; fieldInsertIndex later compares these
        // numbers to restore the column order.
        m_available << i;
        // A column's format counts as a user format only if it differs from the default for its
        // type. One equal to the default is not listed, so that the column follows a later change
        // of the default.
        if (isFormattedType(c.type) && !c.format.isEmpty() &&
            c.format != m_settings.formats.formatOf(c.type))
            m_userFormats << UserFormat{c.name, c.format};
        // Alignment and width start empty, because whether they apply depends on the export
        // format; resetCaptionGrid fills them in.
        m_captionRows << CaptionRow{c.name, c.caption, {}, {}};
    }
}

// Puts the columns' own alignment and width back into the grid, replacing what was typed there;
// the captions are not touched. It runs at the start and on each accepted call of setExportType,
// even if the format stays the same.
void ExportDialogModel::resetCaptionGrid()
{
    for (CaptionRow& row : m_captionRows) {
        const int col = columnIndexOf(row.field);
        if (col < 0)
            continue;
        // Where the format has no such column in the grid, the row keeps the text it already had.
        if (isCaptionFormatWithAlign(m_format))
            row.align = alignText(m_columns[col].align);
        if (isCaptionFormatWithWidth(m_format))
            row.width = QString::number(m_columns[col].width);
    }
}

// Finds a column by name in any case. With names that differ only in case, the first one wins; -1
// means there is no such column.
int ExportDialogModel::columnIndexOf(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A text that is no number keeps the previous row, but the captions are read again in either case.
// That puts back captions edited by hand when the row lies inside the grid.
void ExportDialogModel::setCaptionRow(const QString& text)
{
    bool ok = false;
    const int row = text.trimmed().toInt(&ok);
    if (ok)
        m_values.captionRow = row;
    readCaptionRow();
}

void ExportDialogModel::readCaptionRow()
{
    const StringGridCells& grid = m_values.stringGrid;
    const int row = m_values.captionRow;
    // Without a cell function, or with a row outside 0 to rowCount - 1, the captions stay as they
    // are and no signal is sent.
    if (!grid.cell || row < 0 || row >= grid.rowCount)
        return;
    for (CaptionRow& r : m_captionRows) {
        bool ok = false;
        // For a string grid the field name is the column number as text, so field "2" takes its
        // caption from column 2 of the caption row. A name that is no number keeps its caption.
        const int column = r.field.toInt(&ok);
        if (ok)
            r.caption = grid.cell(column, row);
    }
    emit captionsChanged();
}

// Like columnIndexOf, but it searches the caption rows; loadOptions uses it to place captions by
// the keys of the file.
int ExportDialogModel::captionRowOf(const QString& field) const
{
    for (int i = 0; i < m_captionRows.size(); ++i)
        if (m_captionRows[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// --- format and pages -----------------------------------------------------------------------

QList<ExportFormat> ExportDialogModel::offeredFormats() const
{
    // A format is offered if it has a writer and its bit is set in allowedExports. The order is
    // that of formatsWithWriter, which also decides the initial format.
    QList<ExportFormat> out;
    for (ExportFormat f : formatsWithWriter())
        if (m_settings.allowedExports & formatBit(f))
            out << f;
    return out;
}

// Ignores a format that is not offered. Otherwise the file extension, the current page and the
// captions grid are adjusted before the signal goes out, so a listener already sees the new state.
void ExportDialogModel::setExportType(ExportFormat format)
{
    if (!offeredFormats().contains(format))
        return;
    const bool changed = format != m_format;
    m_format = format;
    adjustFileExtension();
    // The page shown may not exist for the new format, for example the SQL options after a change
    // to PDF. The format page is used instead because it is visible for every format.
    if (!isPageVisible(m_page) || !isPageValidForFormat(m_page, m_format))
        m_page = DialogPage::ExportType;
    resetCaptionGrid();
    if (changed)
        emit exportTypeChanged();
}

// A page needs both a fitting format and its bit in commonOptions. saveOptions asks here too:
// formats, header, footer and captions are not written while their page is hidden.
bool ExportDialogModel::isPageVisible(DialogPage page) const
{
    const int co = m_settings.commonOptions;
    const ExportFormat f = m_format;
    switch (page) {
    case DialogPage::ExportType:
        return true;
    case DialogPage::Fields:
        return co & coFields;
    case DialogPage::Formats:
        return f != ExportFormat::Access && f != ExportFormat::Dbf && f != ExportFormat::Sql &&
               (co & coFormats);
    case DialogPage::Captions:
        return f != ExportFormat::Xml && f != ExportFormat::Dbf && f != ExportFormat::Sql &&
               (co & coCaptions);
    case DialogPage::HeaderFooter:
        return f != ExportFormat::Access && f != ExportFormat::Xml && f != ExportFormat::Dbf &&
               (co & coColons);
    default:
        // The remaining pages belong to one format each, so such a page shows only while it is the
        // option page of the current format.
        return optionPageOf(f) == page;
    }
}

// An unchanged name sends no signal, so callers such as adjustFileExtension may set it without
// checking first.
void ExportDialogModel::setFileName(const QString& fileName)
{
    if (fileName == m_values.fileName)
        return;
    m_values.fileName = fileName;
    emit fileNameChanged();
}

// Replaces the extension with that of the current format. It does nothing if the setting is off,
// for the clipboard, which needs no file, and for an empty name, which would otherwise become a
// bare extension.
void ExportDialogModel::adjustFileExtension()
{
    if (!m_settings.autoChangeFileExt || m_format == ExportFormat::Clipboard ||
        m_values.fileName.isEmpty())
        return;
    QString name = m_values.fileName;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last slash starts an extension. In "/data.v2/report" the dot is at 5
    // and the slash at 8, so the name is kept whole and the extension added. With neither sign
    // both are -1, and nothing is cut either.
    if (dot > slash)
        name.truncate(dot);
    setFileName(name + QLatin1Char('.') + exportFileExt(m_format));
}

QString ExportDialogModel::dialogCaption() const
{
    if (m_values.fileName.isEmpty())
        return loadExportString(kCaptionPlain);
    // The title shows the file name without its folder.
    return exportText(kCaptionFile, {QFileInfo(m_values.fileName).fileName()});
}

bool ExportDialogModel::isStartEnabled() const
{
    // The clipboard is the one format that can start without a file name.
    return !m_values.fileName.isEmpty() || m_format == ExportFormat::Clipboard;
}

// --- fields ---------------------------------------------------------------------------------

void ExportDialogModel::addExportedField(int row)
{
    // The row counts within the available list; the column index found there moves to the end of
    // the exported list.
    if (row < 0 || row >= m_available.size())
        return;
    m_exported << m_available.takeAt(row);
    emit fieldsChanged();
}

void ExportDialogModel::addAllExportedFields()
{
    if (m_available.isEmpty())
        return;
    // Goes from the last field to the first and inserts each one at the old end of the exported
    // list, which keeps their order. With 0 exported and 2, 5, 7 available, the list grows to 0 7,
    // then 0 5 7, then 0 2 5 7.
    for (qsizetype i = m_available.size() - 1; i >= 0; --i)
        m_exported.insert(m_exported.size() - (m_available.size() - 1 - i), m_available[i]);
    m_available.clear();
    emit fieldsChanged();
}

void ExportDialogModel::removeExportedField(int row)
{
    if (row < 0 || row >= m_exported.size())
        return;
    // The index must be taken out first, because fieldInsertIndex needs it to find the place in
    // the available list.
    const int column = m_exported.takeAt(row);
    m_available.insert(fieldInsertIndex(column), column);
    emit fieldsChanged();
}

// Carries out a drag between or within the two lists and returns the row where the field ends up,
// or -1 if nothing moved. A target row matters only within the available list.
int ExportDialogModel::dropField(FieldList from, int row, FieldList onto, int targetRow)
{
    QList<int>& source = from == FieldList::Available ? m_available : m_exported;
    if (row < 0 || row >= source.size())
        return -1;
    // A drop onto the exported list goes to its end wherever the field came from, so dropping an
    // exported field there moves it last.
    if (onto == FieldList::Exported) {
        m_exported << source.takeAt(row);
        emit fieldsChanged();
        return int(m_exported.size()) - 1;
    }
    // A field coming back is put in by column order and not at the drop position, just as
    // removeExportedField does.
    if (from == FieldList::Exported) {
        const int column = m_exported.takeAt(row);
        const int at = fieldInsertIndex(column);
        m_available.insert(at, column);
        emit fieldsChanged();
        return at;
    }
    // What remains is a move inside the available list. It needs a real target row; a drop on the
    // empty area below the rows changes nothing.
    if (targetRow < 0 || targetRow >= m_available.size())
        return -1;
    m_available.move(row, targetRow);
    emit fieldsChanged();
    return targetRow;
}

void ExportDialogModel::removeAllExportedFields()
{
    if (m_exported.isEmpty())
        return;
    // Each field goes back to its place by column order, and the signal follows once after the
    // last one instead of after each.
    while (!m_exported.isEmpty()) {
        const int column = m_exported.takeFirst();
        m_available.insert(fieldInsertIndex(column), column);
    }
    emit fieldsChanged();
}

// Gives the position before the first available field with a higher column index, or the end if
// there is none. With 0, 1 and 4 available, column 3 goes to position 2. After the user has
// reordered the list, it is still the first higher index that counts: with 4, 1, 3 available,
// column 2 goes to position 0.
int ExportDialogModel::fieldInsertIndex(int column) const
{
    for (int i = 0; i < m_available.size(); ++i)
        if (m_available[i] > column)
            return i;
    return int(m_available.size());
}

QStringList ExportDialogModel::runFields() const
{
    QStringList out;
    // A choice made by the user is taken as it stands, BLOB fields included, and in the chosen
    // order.
    if (!m_exported.isEmpty()) {
        for (int c : m_exported)
            out << m_columns[c].name;
        return out;
    }
    // With nothing chosen, all available fields are exported in the order of that list, but
    // without BLOB fields.
    for (int c : m_available)
        if (!m_columns[c].isBlob)
            out << m_columns[c].name;
    return out;
}

// --- user formats ---------------------------------------------------------------------------

QList<int> ExportDialogModel::formatFields() const
{
    // Returns the columns whose type can have a format, as indexes into m_columns.
    QList<int> out;
    for (int i = 0; i < m_columns.size(); ++i)
        if (isFormattedType(m_columns[i].type))
            out << i;
    return out;
}

QStringList ExportDialogModel::formatSuggestions(ColumnType type) const
{
    using text::toExporterDateFormat;
    // The locale's patterns are converted to the exporter's own notation, since the suggestions
    // are used as export formats and not by Qt.
    const QString shortDate = toExporterDateFormat(m_locale.dateFormat(QLocale::ShortFormat));
    const QString longDate = toExporterDateFormat(m_locale.dateFormat(QLocale::LongFormat));
    const QString shortTime = toExporterDateFormat(m_locale.timeFormat(QLocale::ShortFormat));
    const QString longTime = toExporterDateFormat(m_locale.timeFormat(QLocale::LongFormat));
    const QString sp = QStringLiteral(" ");
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Bigint:
        return {QStringLiteral("#,###,##0"), QStringLiteral("0")};
    case ColumnType::Float:
        return {QStringLiteral("#,###,##0.00"), QStringLiteral("#,###,##0.000"),
                QStringLiteral("#,###,##0.0000"), QStringLiteral("0.00")};
    case ColumnType::Currency: {
        // The symbol where the locale puts it: before or after, with or without a blank.
        const QString symbol = m_locale.currencySymbol();
        const QString sample = m_locale.toCurrencyString(1.0);
        // The position is found from a formatted 1.0. A sample "$1.00" starts with the symbol and
        // has no blank after it, which gives "$00.00"; a sample "1,00 €" gives "00.00 €".
        const bool first = sample.startsWith(symbol);
        // Looks at the character next to the symbol, after it or before it. Locales often use the
        // no-break space 0xA0 there, so both kinds count, but the suggestion gets a plain space.
        const bool blank =
            first ? sample.mid(symbol.size()).startsWith(QLatin1Char(' ')) ||
                        sample.mid(symbol.size()).startsWith(QChar(0xa0))
                  : sample.left(sample.size() - symbol.size()).endsWith(QChar(0xa0)) ||
                        sample.left(sample.size() - symbol.size()).endsWith(QLatin1Char(' '));
        const QString number = QStringLiteral("00.00");
        const QString gap = blank ? sp : QString();
        return {first ? symbol + gap + number : number + gap + symbol};
    }
    case ColumnType::Date:
        return {shortDate, longDate};
    case ColumnType::Time:
        return {shortTime, longTime};
    case ColumnType::DateTime:
        // A date and time column may show either part alone, so the list has both date forms, the
        // four combinations and both time forms.
        return {shortDate,
                longDate,
                shortDate + sp + shortTime,
                shortDate + sp + longTime,
                longDate + sp + shortTime,
                longDate + sp + longTime,
                shortTime,
                longTime};
    default:
        return {};
    }
}

// Keeps one format per field: an earlier entry for the same name in any case is removed and the
// new one added at the end. The returned row is therefore the last one, or -1 if the field or
// format is empty.
int ExportDialogModel::addUserFormat(const QString& field, const QString& format)
{
    if (format.isEmpty() || field.isEmpty())
        return -1;
    m_userFormats.removeIf(
        [&](const UserFormat& u) { return u.field.compare(field, Qt::CaseInsensitive) == 0; });
    m_userFormats << UserFormat{field, format};
    emit userFormatsChanged();
    return int(m_userFormats.size()) - 1;
}

// A format equal to the present one is ignored, so no signal is sent without a change.
void ExportDialogModel::editUserFormat(int row, const QString& format)
{
    if (row < 0 || row >= m_userFormats.size() || m_userFormats[row].format == format)
        return;
    m_userFormats[row].format = format;
    emit userFormatsChanged();
}

// Returns the row to select afterwards: the first one, or -1 when the list is empty. A row out of
// range deletes nothing but returns the same kind of answer.
int ExportDialogModel::deleteUserFormat(int row)
{
    if (row < 0 || row >= m_userFormats.size())
        return m_userFormats.isEmpty() ? -1 : 0;
    m_userFormats.removeAt(row);
    emit userFormatsChanged();
    return m_userFormats.isEmpty() ? -1 : 0;
}

// Clears the whole list, but only if a valid row is selected; the row itself makes no other
// difference.
void ExportDialogModel::clearUserFormats(int selectedRow)
{
    if (selectedRow < 0 || selectedRow >= m_userFormats.size())
        return;
    m_userFormats.clear();
    emit userFormatsChanged();
}

// --- captions grid --------------------------------------------------------------------------

void ExportDialogModel::setCaption(int row, const QString& caption)
{
    // The three setters below store the text as typed and send no signal. A width is not checked
    // here; it is trimmed and converted when it is saved.
    if (row >= 0 && row < m_captionRows.size())
        m_captionRows[row].caption = caption;
}

void ExportDialogModel::setCaptionAlign(int row, const QString& align)
{
    if (row >= 0 && row < m_captionRows.size())
        m_captionRows[row].align = align;
}

void ExportDialogModel::setCaptionWidth(int row, const QString& width)
{
    if (row >= 0 && row < m_captionRows.size())
        m_captionRows[row].width = width;
}

bool ExportDialogModel::hasAlignColumn() const
{
    return isCaptionFormatWithAlign(m_format);
}

bool ExportDialogModel::hasWidthColumn() const
{
    return isCaptionFormatWithWidth(m_format);
}

// Field name and caption take columns 0 and 1. Excel has no alignment, so its width is column 2;
// the other formats have the alignment there and the width in column 3.
int ExportDialogModel::widthColumn() const
{
    if (!hasWidthColumn())
        return -1;
    return m_format == ExportFormat::Xls ? 2 : 3;
}

QStringList ExportDialogModel::captionGridTitles() const
{
    // The order of the titles must match widthColumn. HTML ends with three titles, field name,
    // caption and alignment, because it has no width.
    QStringList t{dialogText("dialog.fieldName"), dialogText("dialog.caption")};
    if (m_format == ExportFormat::Xls)
        t << dialogText("dialog.width");
    else if (hasAlignColumn()) {
        t << dialogText("dialog.align");
        if (hasWidthColumn())
            t << dialogText("dialog.width");
    }
    return t;
}

QString ExportDialogModel::captionsPageTitle() const
{
    QStringList parts{dialogText("dialog.caption")};
    if (hasWidthColumn())
        parts << dialogText("dialog.width");
    if (hasAlignColumn())
        parts << dialogText("dialog.align");
    // The ampersand is doubled because Qt takes a single one in a tab or button text as the mark
    // of a shortcut key.
    return parts.join(QStringLiteral(" && "));
}

QStringList ExportDialogModel::alignTexts()
{
    // The order left, center, right is fixed: alignKeyword uses the position in this list as its
    // index.
    return {loadExportString(kAlignLeft), loadExportString(kAlignCenter),
            loadExportString(kAlignRight)};
}

// Gives the word that does not depend on the dialog's language. The words start with the letters
// by which ExportColumns::build tells the alignments apart.
QString ExportDialogModel::alignKeyword(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("Center");
    case 2:
        return QStringLiteral("Right");
    default:
        return QStringLiteral("Left");
    }
}

// Goes from the shown text to its position and on to the keyword. A text that is not in the list
// has position -1, which falls into the default branch and gives "Left"; that includes an empty
// text.
QString ExportDialogModel::alignKeyword(const QString& text)
{
    return alignKeyword(int(alignTexts().indexOf(text)));
}

// --- options file ---------------------------------------------------------------------------

void ExportDialogModel::saveOptions(IniFile& ini) const
{
    // Edits still waiting in the editors must reach the working copy before it is written.
    sync();
    const ExportDialogSettings& v = m_values;
    // Old content is cleared first, so that sections of a format chosen earlier do not stay next
    // to the new ones.
    clearIniFile(ini);
    const QString& g = settings::General;
    ini.writeInteger(g, QStringLiteral("ExportType"), int(m_format));
    ini.writeString(g, QStringLiteral("FileName"), v.fileName);
    ini.writeBool(g, QStringLiteral("ShowFile"), v.showFile);
    ini.writeBool(g, QStringLiteral("PrintFile"), v.printFile);
    ini.writeBool(g, QStringLiteral("GoToFirstRecord"), v.goToFirstRecord);
    ini.writeBool(g, QStringLiteral("ExportEmpty"), v.exportEmpty);
    ini.writeBool(g, QStringLiteral("CurrentRecordOnly"), v.currentRecordOnly);
    ini.writeInteger(g, QStringLiteral("ExportRecCount"), v.exportRecCount);
    ini.writeInteger(g, QStringLiteral("SkipRecCount"), v.skipRecCount);
    ini.writeBool(g, QStringLiteral("AllowCaptions"), v.allowCaptions);
    ini.writeInteger(g, QStringLiteral("CaptionRow"), v.captionRow);

    if (isPageVisible(DialogPage::Formats)) {
        writeFormats(ini, v.formats);
        // The field name is the key, which works because addUserFormat keeps a single entry for
        // each field.
        for (const UserFormat& u : m_userFormats)
            ini.writeString(kUserFormatsSection, u.field, u.format);
    }
    QStringList fields;
    // Only the fields the user chose are stored. If none were chosen the section is missing, and
    // loading then leaves all fields available, so the file keeps the meaning of "no choice".
    for (int c : m_exported)
        fields << m_columns[c].name;
    // An empty list writes an empty section, that is nothing.
    auto writeLines = [&ini](const QString& section, const char* prefix, const QStringList& lines) {
        if (!lines.isEmpty())
            ini.writeList(section, QLatin1String(prefix), lines);
    };
    writeLines(kFieldsSection, "field", fields);
    if (isPageVisible(DialogPage::HeaderFooter)) {
        writeLines(kHeaderSection, "line", v.header);
        writeLines(kFooterSection, "line", v.footer);
    }
    if (isPageVisible(DialogPage::Captions)) {
        // The alignment is stored as the text shown in the grid, and loading puts it back into the
        // row as it is. The width is stored as a number, so an empty or unreadable one becomes 0.
        for (const CaptionRow& row : m_captionRows) {
            ini.writeString(kCaptionsSection, row.field, row.caption);
            if (storesAlign(m_format))
                ini.writeString(kAlignSection, row.field, row.align);
            if (storesWidth(m_format))
                ini.writeInteger(kWidthSection, row.field, row.width.trimmed().toInt());
        }
    }

    // Only the options of the current format are written, in sections of their own.
    switch (m_format) {
    case ExportFormat::Xls: {
        const QString s = QStringLiteral("XLS");
        ini.writeString(s, QStringLiteral("PageHeader"), v.xls.options.pageHeader);
        ini.writeString(s, QStringLiteral("PageFooter"), v.xls.options.pageFooter);
        ini.writeString(s, QStringLiteral("SheetTitle"), v.xls.options.sheetTitle());
        ini.writeInteger(s, QStringLiteral("StripType"), int(v.xls.stripType));
        ini.writeBool(s, QStringLiteral("AutoCalcColWidth"), v.xls.autoCalcColWidth);
        ini.writeString(s, QStringLiteral("PageBackground"), v.xls.pageBackground);
        const XlsOptions& o = v.xls.options;
        const std::pair<const char*, const XlsFormat*> formats[] = {
            {"HEADER", &o.headerFormat},       {"CAPTION", &o.captionsFormat},
            {"AGGREGATE", &o.aggregateFormat}, {"FOOTER", &o.footerFormat},
            {"HYPERLINK", &o.hyperlinkFormat},
        };
        // The section name is the common prefix with the name from the table, for example
        // "XLS_OPTION_HEADER". loadOptions uses the same names, so both tables have to be changed
        // together.
        for (const auto& [name, format] : formats)
            format->saveToIni(ini, QStringLiteral("XLS_OPTION_") + QLatin1String(name));
        saveXlsItems(ini, v.xls);
        break;
    }
    case ExportFormat::Access: {
        const QString s = QStringLiteral("ACCESS");
        ini.writeString(s, QStringLiteral("TableName"), v.access.tableName);
        ini.writeBool(s, QStringLiteral("CreateTable"), v.access.createTable);
        break;
    }
    // Word and RTF share one set of options and one set of sections; a file saved for one can be
    // read for the other apart from its ExportType.
    case ExportFormat::Word:
    case ExportFormat::Rtf: {
        const RtfOptions& o = v.rtf.options;
        const QString s = QStringLiteral("RTF");
        ini.writeInteger(s, QStringLiteral("PageOrientation"), int(o.pageOrientation));
        ini.writeInteger(s, QStringLiteral("StripType"), int(o.stripType));
        o.headerStyle.saveToIni(ini, QStringLiteral("RTF_STYLE_HEADER"));
        o.captionStyle.saveToIni(ini, QStringLiteral("RTF_STYLE_CAPTION"));
        o.dataStyle.saveToIni(ini, QStringLiteral("RTF_STYLE_DATA"));
        o.footerStyle.saveToIni(ini, QStringLiteral("RTF_STYLE_FOOTER"));
        // Strip styles are numbered from 1 here, unlike the Excel items, which start at 0.
        for (int i = 0; i < o.stripStyles.size(); ++i)
            o.stripStyles[i].saveToIni(ini, QStringLiteral("RTF_STRIP_STYLE_ITEM_%1").arg(i + 1));
        break;
    }
    case ExportFormat::Html: {
        const QString s = QStringLiteral("HTML");
        const HtmlPageGroup& p = v.htmlPage;
        const HtmlMultiFileGroup& m = v.htmlMultiFile;
        const HtmlTableGroup& t = v.htmlTable;
        ini.writeString(s, QStringLiteral("Title"), p.title);
        // Stored as 1 or 0 through an integer key; loading treats 1 alone as external.
        ini.writeInteger(s, QStringLiteral("CSS"), p.externalCss ? 1 : 0);
        ini.writeString(s, QStringLiteral("CSSFile"), p.cssFileName);
        ini.writeBool(s, QStringLiteral("OverwriteCSSFile"), p.overwriteCssFile);
        ini.writeInteger(s, QStringLiteral("FileRecCount"), m.fileRecCount);
        ini.writeBool(s, QStringLiteral("GenerateIndex"), m.generateIndex);
        ini.writeString(s, QStringLiteral("IndexLinkTemplate"), m.indexLinkTemplate);
        ini.writeBool(s, QStringLiteral("NavigationOnTop"), m.navigationOnTop);
        ini.writeBool(s, QStringLiteral("NavigationOnBottom"), m.navigationOnBottom);
        ini.writeString(s, QStringLiteral("IndexLinkTitle"), m.indexLinkTitle);
        ini.writeString(s, QStringLiteral("FirstLinkTitle"), m.firstLinkTitle);
        ini.writeString(s, QStringLiteral("PriorLinkTitle"), m.priorLinkTitle);
        ini.writeString(s, QStringLiteral("NextLinkTitle"), m.nextLinkTitle);
        ini.writeString(s, QStringLiteral("LastLinkTitle"), m.lastLinkTitle);
        ini.writeString(s, QStringLiteral("FontName"), p.fontName);
        ini.writeString(s, QStringLiteral("BackgroundFile"), p.backgroundFileName);
        // The list of attributes becomes one line joined with blanks. Loading does not split it
        // again but keeps the line as a single entry, which joins to the same text the next time.
        ini.writeString(s, QStringLiteral("BodyAdvanced"),
                        p.advancedAttributes.join(QLatin1Char(' ')));
        ini.writeInteger(s, QStringLiteral("CellPadding"), t.cellPadding);
        ini.writeInteger(s, QStringLiteral("CellSpacing"), t.cellSpacing);
        ini.writeInteger(s, QStringLiteral("BorderWidth"), t.borderWidth);
        ini.writeString(s, QStringLiteral("TableBackground"), t.backgroundFileName);
        ini.writeString(s, QStringLiteral("TableAdvanced"),
                        t.advancedAttributes.join(QLatin1Char(' ')));
        // The keys do not follow the member names: "EvenRowBackgroundColor" stands for
        // tableBgColor and "DataFontColor" for tableFontColor. The table in loadOptions must pair
        // them the same way.
        const std::pair<const char*, ExportColor> colors[] = {
            {"BackgroundColor", p.backgroundColor},
            {"FontColor", p.fontColor},
            {"HeadBackgroundColor", t.headersRowBgColor},
            {"HeadFontColor", t.headersRowFontColor},
            {"OddRowBackgroundColor", t.oddRowBgColor},
            {"EvenRowBackgroundColor", t.tableBgColor},
            {"DataFontColor", t.tableFontColor},
            {"LinkColor", p.linkColor},
            {"VLinkColor", p.vLinkColor},
            {"ALinkColor", p.aLinkColor},
        };
        for (const auto& [key, color] : colors)
            ini.writeString(s, QLatin1String(key), exportColorText(color));
        break;
    }
    case ExportFormat::Xml:
        ini.writeBool(QStringLiteral("XML"), QStringLiteral("Standalone"), v.xml.standalone);
        ini.writeString(QStringLiteral("XML"), QStringLiteral("Encoding"), v.xml.encoding);
        break;
    case ExportFormat::Pdf:
        savePdf(ini, v.pdf);
        break;
    case ExportFormat::Txt:
        ini.writeBool(QStringLiteral("TXT"), QStringLiteral("AutoCalcColWidth"),
                      v.txt.autoCalcColWidth);
        ini.writeInteger(QStringLiteral("TXT"), QStringLiteral("Spacing"), v.txt.colSpacing);
        break;
    case ExportFormat::Csv:
        ini.writeBool(QStringLiteral("CSV"), QStringLiteral("QuoteStrings"), v.csv.quoteStrings);
        // The separator and the quote character go through charToText, and loading uses its
        // counterpart charFromText.
        ini.writeString(QStringLiteral("CSV"), QStringLiteral("Comma"), charToText(v.csv.comma));
        ini.writeString(QStringLiteral("CSV"), QStringLiteral("Quote"), charToText(v.csv.quote));
        break;
    case ExportFormat::Sql: {
        const QString s = QStringLiteral("SQL");
        // Stores the name as typed. If it is empty it stays empty here, and sqlTableName derives
        // one only when the writer is made.
        ini.writeString(s, QStringLiteral("TableName"), v.sql.tableName);
        ini.writeBool(s, QStringLiteral("CreateTable"), v.sql.createTable);
        ini.writeInteger(s, QStringLiteral("CommitRecCount"), v.sql.commitRecCount);
        ini.writeBool(s, QStringLiteral("CommitAfterScript"), v.sql.commitAfterScript);
        ini.writeString(s, QStringLiteral("CommitStatement"), v.sql.commitStatement);
        // A null character is written as an empty string; on loading, an empty string turns into a
        // null character again.
        ini.writeString(s, QStringLiteral("StatementTerm"),
                        v.sql.statementTerm.isNull() ? QString() : QString(v.sql.statementTerm));
        break;
    }
    // The formats without a case have no options of their own beyond the common ones above.
    default:
        break;
    }
}

void ExportDialogModel::loadOptions(const IniFile& ini)
{
    // Edits still held by the editors are taken over first. The file changes only the options of
    // its own format, and the editors are set from the working copy at the end, so pending edits
    // for other formats would be lost without this.
    sync();
    // A key missing from the file falls back to the settings the dialog was opened with, not to
    // the value shown before the load.
    const ExportDialogSettings& d = m_settings;
    ExportDialogSettings& v = m_values;
    const QString& g = settings::General;

    m_values.fileName = ini.readString(g, QStringLiteral("FileName"), d.fileName);
    const int type = ini.readInteger(g, QStringLiteral("ExportType"), 0);
    // The number is checked against the enumeration before the cast, and the format must also be
    // offered; otherwise the present format stays. This has to be settled early, because it
    // decides which grid columns and which option sections are read below.
    if (type >= 0 && type < kExportFormatCount && offeredFormats().contains(ExportFormat(type))) {
        m_format = ExportFormat(type);
        if (!isPageVisible(m_page) || !isPageValidForFormat(m_page, m_format))
            m_page = DialogPage::ExportType;
    }
    v.showFile = ini.readBool(g, QStringLiteral("ShowFile"), d.showFile);
    v.printFile = ini.readBool(g, QStringLiteral("PrintFile"), d.printFile);
    v.goToFirstRecord = ini.readBool(g, QStringLiteral("GoToFirstRecord"), d.goToFirstRecord);
    v.exportEmpty = ini.readBool(g, QStringLiteral("ExportEmpty"), d.exportEmpty);
    v.currentRecordOnly = ini.readBool(g, QStringLiteral("CurrentRecordOnly"), d.currentRecordOnly);
    v.exportRecCount = ini.readInteger(g, QStringLiteral("ExportRecCount"), d.exportRecCount);
    v.skipRecCount = ini.readInteger(g, QStringLiteral("SkipRecCount"), d.skipRecCount);
    v.allowCaptions = ini.readBool(g, QStringLiteral("AllowCaptions"), d.allowCaptions);
    v.captionRow = ini.readInteger(g, QStringLiteral("CaptionRow"), d.captionRow);

    // The defaults go in first and the file is laid over them, so formats changed in the dialog
    // before the load do not remain.
    v.formats.assign(d.formats);
    settings::loadFormats(ini, v.formats);

    m_userFormats.clear();
    // Formats for fields that this set of columns does not have are dropped, so a file saved for
    // another source can be loaded.
    for (const QString& key : ini.keys(kUserFormatsSection)) {
        const int col = columnIndexOf(key);
        if (col >= 0)
            m_userFormats << UserFormat{key, ini.readString(kUserFormatsSection, key)};
    }

    // All fields go back to the available list first, because the names from the file are looked
    // up only there.
    while (!m_exported.isEmpty()) {
        const int column = m_exported.takeFirst();
        m_available.insert(fieldInsertIndex(column), column);
    }
    // Follows the order of the file, which is the export order. An unknown name is skipped, and a
    // name listed twice finds nothing the second time, because the first one has already left the
    // available list.
    for (const QString& name : ini.readList(kFieldsSection, QStringLiteral("field"))) {
        for (int i = 0; i < m_available.size(); ++i) {
            if (m_columns[m_available[i]].name.compare(name, Qt::CaseInsensitive) == 0) {
                m_exported << m_available.takeAt(i);
                // Must stop here: taking the entry out shifts the rest of the list that the loop
                // is walking through.
                break;
            }
        }
    }

    // Collects the values of a whole section whatever the keys are called. A missing section gives
    // an empty list, so the header and footer are then emptied and not set to the defaults.
    auto sectionValues = [&](const QString& section) {
        QStringList out;
        for (const QString& key : ini.keys(section))
            out << ini.readString(section, key);
        return out;
    };
    v.header = sectionValues(kHeaderSection);
    v.footer = sectionValues(kFooterSection);

    // Cleared before reading, so that a caption from before the load does not survive when the
    // file has no key for it.
    for (CaptionRow& row : m_captionRows)
        row.caption.clear();
    for (const QString& key : ini.keys(kCaptionsSection)) {
        const int r = captionRowOf(key);
        if (r >= 0)
            m_captionRows[r].caption = ini.readString(kCaptionsSection, key);
    }
    // Width and alignment are read only for the formats that store them. The others, PDF among
    // them, keep what the grid holds. A missing width becomes "0" and a missing alignment the text
    // for left.
    if (storesWidth(m_format)) {
        for (CaptionRow& row : m_captionRows)
            row.width = QString::number(ini.readInteger(kWidthSection, row.field, 0));
    }
    if (storesAlign(m_format)) {
        for (CaptionRow& row : m_captionRows)
            row.align = ini.readString(kAlignSection, row.field, loadExportString(kAlignLeft));
    }

    switch (m_format) {
    case ExportFormat::Xls: {
        const QString s = QStringLiteral("XLS");
        XlsGroup& x = v.xls;
        x.options.pageHeader =
            ini.readString(s, QStringLiteral("PageHeader"), d.xls.options.pageHeader);
        x.options.pageFooter =
            ini.readString(s, QStringLiteral("PageFooter"), d.xls.options.pageFooter);
        x.options.setSheetTitle(
            ini.readString(s, QStringLiteral("SheetTitle"), d.xls.options.sheetTitle()));
        // Limits the number to 0 to 2 before the cast: 7 becomes 2 and -1 becomes 0. Unlike the
        // ranges in loadPdf, a wrong number goes to the nearest limit and not to the default.
        x.stripType = XlsStripType(
            qBound(0, ini.readInteger(s, QStringLiteral("StripType"), int(d.xls.stripType)), 2));
        x.autoCalcColWidth =
            ini.readBool(s, QStringLiteral("AutoCalcColWidth"), d.xls.autoCalcColWidth);
        x.pageBackground =
            ini.readString(s, QStringLiteral("PageBackground"), d.xls.pageBackground);
        XlsOptions& o = x.options;
        const XlsOptions& od = d.xls.options;
        const std::tuple<const char*, XlsFormat*, const XlsFormat*> formats[] = {
            {"HEADER", &o.headerFormat, &od.headerFormat},
            {"CAPTION", &o.captionsFormat, &od.captionsFormat},
            {"AGGREGATE", &o.aggregateFormat, &od.aggregateFormat},
            {"FOOTER", &o.footerFormat, &od.footerFormat},
            {"HYPERLINK", &o.hyperlinkFormat, &od.hyperlinkFormat},
        };
        // Each format is first set to its default and then read if its section exists, so a file
        // with only some of the sections does not leave formats from the previous state.
        for (const auto& [name, format, defaults] : formats) {
            const QString section = QStringLiteral("XLS_OPTION_") + QLatin1String(name);
            format->assign(*defaults);
            if (ini.hasSection(section))
                format->loadFromIni(ini, section);
        }
        // Fills the editors and not `v`; the pull at the end of this method completes the load.
        loadXlsItems(ini);
        break;
    }
    case ExportFormat::Access: {
        const QString s = QStringLiteral("ACCESS");
        v.access.password = ini.readString(s, QStringLiteral("Password"), d.access.password);
        v.access.tableName = ini.readString(s, QStringLiteral("TableName"), d.access.tableName);
        v.access.createTable = ini.readBool(s, QStringLiteral("CreateTable"), d.access.createTable);
        break;
    }
    case ExportFormat::Word:
    case ExportFormat::Rtf: {
        RtfOptions& o = v.rtf.options;
        const RtfOptions& od = d.rtf.options;
        const QString s = QStringLiteral("RTF");
        // Only 1 means landscape; any other number gives portrait.
        o.pageOrientation =
            ini.readInteger(s, QStringLiteral("PageOrientation"), int(od.pageOrientation)) == 1
                ? PageOrientation::Landscape
                : PageOrientation::Portrait;
        o.stripType = RtfStripType(
            qBound(0, ini.readInteger(s, QStringLiteral("StripType"), int(od.stripType)), 2));
        // The fixed styles start from their built-in defaults and not from the opening settings,
        // unlike most other options here. Each one then changes only if its section is in the
        // file.
        o.headerStyle.setDefault();
        o.dataStyle.setDefault();
        o.footerStyle.setDefault();
        resetCaptionStyle(o.captionStyle);
        for (RtfStyle& st : o.stripStyles)
            st.setDefault();
        for (const QString& section : ini.sections()) {
            // The upper-case copy serves the comparison alone; the styles are loaded under the
            // section name as it stands in the file.
            const QString upper = section.toUpper();
            if (upper == QLatin1String("RTF_STYLE_HEADER"))
                o.headerStyle.loadFromIni(ini, section);
            else if (upper == QLatin1String("RTF_STYLE_CAPTION"))
                o.captionStyle.loadFromIni(ini, section);
            else if (upper == QLatin1String("RTF_STYLE_DATA"))
                o.dataStyle.loadFromIni(ini, section);
            else if (upper == QLatin1String("RTF_STYLE_FOOTER"))
                o.footerStyle.loadFromIni(ini, section);
            else if (upper.startsWith(QLatin1String("RTF_STRIP_STYLE_"))) {
                RtfStyle st;
                st.loadFromIni(ini, section);
                o.stripStyles << st;
            }
        }
        break;
    }
    case ExportFormat::Html: {
        // Colours from the file need not belong to a template, so the choice is set to Custom and
        // not searched for.
        m_htmlTemplate = HtmlTemplate::Custom;
        const QString s = QStringLiteral("HTML");
        HtmlPageGroup& p = v.htmlPage;
        HtmlMultiFileGroup& m = v.htmlMultiFile;
        HtmlTableGroup& t = v.htmlTable;
        const HtmlPageGroup& pd = d.htmlPage;
        const HtmlMultiFileGroup& md = d.htmlMultiFile;
        const HtmlTableGroup& td = d.htmlTable;
        p.title = ini.readString(s, QStringLiteral("Title"), pd.title);
        p.externalCss = ini.readInteger(s, QStringLiteral("CSS"), pd.externalCss ? 1 : 0) == 1;
        p.cssFileName = ini.readString(s, QStringLiteral("CSSFile"), pd.cssFileName);
        p.overwriteCssFile =
            ini.readBool(s, QStringLiteral("OverwriteCSSFile"), pd.overwriteCssFile);
        m.fileRecCount = ini.readInteger(s, QStringLiteral("FileRecCount"), md.fileRecCount);
        m.generateIndex = ini.readBool(s, QStringLiteral("GenerateIndex"), md.generateIndex);
        m.indexLinkTemplate =
            ini.readString(s, QStringLiteral("IndexLinkTemplate"), md.indexLinkTemplate);
        m.navigationOnTop = ini.readBool(s, QStringLiteral("NavigationOnTop"), md.navigationOnTop);
        m.navigationOnBottom =
            ini.readBool(s, QStringLiteral("NavigationOnBottom"), md.navigationOnBottom);
        m.indexLinkTitle = ini.readString(s, QStringLiteral("IndexLinkTitle"), md.indexLinkTitle);
        m.firstLinkTitle = ini.readString(s, QStringLiteral("FirstLinkTitle"), md.firstLinkTitle);
        m.priorLinkTitle = ini.readString(s, QStringLiteral("PriorLinkTitle"), md.priorLinkTitle);
        m.nextLinkTitle = ini.readString(s, QStringLiteral("NextLinkTitle"), md.nextLinkTitle);
        m.lastLinkTitle = ini.readString(s, QStringLiteral("LastLinkTitle"), md.lastLinkTitle);
        p.fontName = ini.readString(s, QStringLiteral("FontName"), pd.fontName);
        p.backgroundFileName =
            ini.readString(s, QStringLiteral("BackgroundFile"), pd.backgroundFileName);
        const QString body = ini.readString(s, QStringLiteral("BodyAdvanced"),
                                            pd.advancedAttributes.join(QLatin1Char(' ')));
        // An empty text gives an empty list and not a list with one empty attribute.
        p.advancedAttributes = body.isEmpty() ? QStringList() : QStringList{body};
        t.cellPadding = ini.readInteger(s, QStringLiteral("CellPadding"), td.cellPadding);
        t.cellSpacing = ini.readInteger(s, QStringLiteral("CellSpacing"), td.cellSpacing);
        t.borderWidth = ini.readInteger(s, QStringLiteral("BorderWidth"), td.borderWidth);
        t.backgroundFileName =
            ini.readString(s, QStringLiteral("TableBackground"), td.backgroundFileName);
        const QString table = ini.readString(s, QStringLiteral("TableAdvanced"),
                                             td.advancedAttributes.join(QLatin1Char(' ')));
        t.advancedAttributes = table.isEmpty() ? QStringList() : QStringList{table};
        const std::tuple<const char*, ExportColor*, ExportColor> colors[] = {
            {"BackgroundColor", &p.backgroundColor, pd.backgroundColor},
            {"FontColor", &p.fontColor, pd.fontColor},
            {"HeadBackgroundColor", &t.headersRowBgColor, td.headersRowBgColor},
            {"HeadFontColor", &t.headersRowFontColor, td.headersRowFontColor},
            {"OddRowBackgroundColor", &t.oddRowBgColor, td.oddRowBgColor},
            {"EvenRowBackgroundColor", &t.tableBgColor, td.tableBgColor},
            {"DataFontColor", &t.tableFontColor, td.tableFontColor},
            {"LinkColor", &p.linkColor, pd.linkColor},
            {"VLinkColor", &p.vLinkColor, pd.vLinkColor},
            {"ALinkColor", &p.aLinkColor, pd.aLinkColor},
        };
        // A missing or unreadable colour gives the default of its own entry, since
        // exportColorFromText falls back for an empty text as well.
        for (const auto& [key, color, def] : colors)
            *color = exportColorFromText(ini.readString(s, QLatin1String(key)), def);
        break;
    }
    case ExportFormat::Xml:
        v.xml.standalone =
            ini.readBool(QStringLiteral("XML"), QStringLiteral("Standalone"), d.xml.standalone);
        v.xml.encoding =
            ini.readString(QStringLiteral("XML"), QStringLiteral("Encoding"), d.xml.encoding);
        break;
    case ExportFormat::Pdf:
        loadPdf(ini, v.pdf, d.pdf);
        break;
    case ExportFormat::Txt:
        v.txt.autoCalcColWidth = ini.readBool(
            QStringLiteral("TXT"), QStringLiteral("AutoCalcColWidth"), d.txt.autoCalcColWidth);
        v.txt.colSpacing =
            ini.readInteger(QStringLiteral("TXT"), QStringLiteral("Spacing"), d.txt.colSpacing);
        break;
    case ExportFormat::Csv:
        v.csv.quoteStrings =
            ini.readBool(QStringLiteral("CSV"), QStringLiteral("QuoteStrings"), d.csv.quoteStrings);
        v.csv.comma = charFromText(ini.readString(QStringLiteral("CSV"), QStringLiteral("Comma"),
                                                  charToText(d.csv.comma)));
        v.csv.quote = charFromText(ini.readString(QStringLiteral("CSV"), QStringLiteral("Quote"),
                                                  charToText(d.csv.quote)));
        break;
    case ExportFormat::Sql: {
        const QString s = QStringLiteral("SQL");
        v.sql.tableName = ini.readString(s, QStringLiteral("TableName"), d.sql.tableName);
        v.sql.createTable = ini.readBool(s, QStringLiteral("CreateTable"), d.sql.createTable);
        v.sql.commitRecCount =
            ini.readInteger(s, QStringLiteral("CommitRecCount"), d.sql.commitRecCount);
        v.sql.commitAfterScript =
            ini.readBool(s, QStringLiteral("CommitAfterScript"), d.sql.commitAfterScript);
        v.sql.commitStatement =
            ini.readString(s, QStringLiteral("CommitStatement"), d.sql.commitStatement);
        const QString term =
            ini.readString(s, QStringLiteral("StatementTerm"), QString(d.sql.statementTerm));
        // Only the first character is used. With an empty text the terminator is null, and
        // createWriter then leaves the writer's own in place.
        v.sql.statementTerm = term.isEmpty() ? QChar() : term.at(0);
        break;
    }
    default:
        break;
    }
    // The editors must receive the loaded options before the pull below; otherwise the pull would
    // copy their old state over what was just read.
    m_xlsFormats.setOptions(m_values.xls.options);
    m_xlsExtensions.setHyperlinkFormat(m_values.xls.options.hyperlinkFormat);
    m_rtfStyles.setOptions(m_values.rtf.options);
    // The field formats, strip styles and items read above live in the editors.
    pullFromEditors();
    // Taken after the pull, so the next sync finds no difference and does not push the same data
    // again.
    m_synced = editedPartsOf(m_values);
    // One signal stands for the whole load. The file name, the format, the fields and the user
    // formats were changed above without their own signals, so a listener has to refresh all of
    // them on this one.
    emit reloaded();
}

// --- HTML colours and templates ------------------------------------------------------------

namespace {

// Copies the page's colours and font name into a writer's options and back.
void htmlToWriter(const ExportDialogSettings& v, HtmlExporter& w)
{
    // Changes the options inside the writer through references. The same members are copied back
    // by htmlFromWriter; a colour added to one function has to be added to the other.
    HtmlOptions& ho = w.htmlOptions();
    ho.textFont.name = v.htmlPage.fontName;
    ho.textFont.color = v.htmlPage.fontColor;
    ho.backgroundColor = v.htmlPage.backgroundColor;
    ho.linkColor = v.htmlPage.linkColor;
    ho.vLinkColor = v.htmlPage.vLinkColor;
    ho.aLinkColor = v.htmlPage.aLinkColor;
    HtmlTableOptions& to = w.tableOptions();
    to.headersRowBgColor = v.htmlTable.headersRowBgColor;
    to.headersRowFontColor = v.htmlTable.headersRowFontColor;
    to.oddRowBgColor = v.htmlTable.oddRowBgColor;
    to.tableBgColor = v.htmlTable.tableBgColor;
    to.tableFontColor = v.htmlTable.tableFontColor;
}

// Copies back only the font name and the colours. Spacing, border and file names of the page are
// not touched when a template is applied or loaded.
void htmlFromWriter(HtmlExporter& w, ExportDialogSettings& v)
{
    const HtmlOptions& ho = w.htmlOptions();
    v.htmlPage.fontName = ho.textFont.name;
    v.htmlPage.fontColor = ho.textFont.color;
    v.htmlPage.backgroundColor = ho.backgroundColor;
    v.htmlPage.linkColor = ho.linkColor;
    v.htmlPage.vLinkColor = ho.vLinkColor;
    v.htmlPage.aLinkColor = ho.aLinkColor;
    const HtmlTableOptions& to = w.tableOptions();
    v.htmlTable.headersRowBgColor = to.headersRowBgColor;
    v.htmlTable.headersRowFontColor = to.headersRowFontColor;
    v.htmlTable.oddRowBgColor = to.oddRowBgColor;
    v.htmlTable.tableBgColor = to.tableBgColor;
    v.htmlTable.tableFontColor = to.tableFontColor;
}

// Includes the number 0, which matchHtmlTemplate does not try, so templates 1 to 9 are compared.
constexpr int kHtmlTemplateCount = 10;

} // namespace

namespace {

// The colour of the settings that `which` names.
template <typename Settings> auto& htmlColorOf(Settings& v, HtmlColor which)
{
    // Being a template, it gives a changeable reference for the working copy and a constant one
    // for constant settings. That lets htmlColor, setHtmlColor and sameHtmlColors share one
    // mapping.
    switch (which) {
    case HtmlColor::PageBackground:
        return v.htmlPage.backgroundColor;
    case HtmlColor::Text:
        return v.htmlPage.fontColor;
    case HtmlColor::HeaderBackground:
        return v.htmlTable.headersRowBgColor;
    case HtmlColor::HeaderText:
        return v.htmlTable.headersRowFontColor;
    case HtmlColor::OddRowBackground:
        return v.htmlTable.oddRowBgColor;
    case HtmlColor::EvenRowBackground:
        return v.htmlTable.tableBgColor;
    case HtmlColor::DataText:
        return v.htmlTable.tableFontColor;
    case HtmlColor::Link:
        return v.htmlPage.linkColor;
    case HtmlColor::VisitedLink:
        return v.htmlPage.vLinkColor;
    case HtmlColor::ActiveLink:
        return v.htmlPage.aLinkColor;
    }
    // Reached only with a number that is no member of the enumeration; a reference must be
    // returned in that case too.
    return v.htmlPage.backgroundColor;
}

// Compares the colours alone, going through the enumeration by number. A different font name does
// not make two settings differ here.
bool sameHtmlColors(const ExportDialogSettings& a, const ExportDialogSettings& b)
{
    for (int c = 0; c < HtmlColorCount; ++c)
        if (htmlColorOf(a, HtmlColor(c)) != htmlColorOf(b, HtmlColor(c)))
            return false;
    return true;
}

} // namespace

ExportColor ExportDialogModel::htmlColor(HtmlColor which) const
{
    return htmlColorOf(m_values, which);
}

// A colour changed by hand ends the link to a template, even if the new colour equals the old one.
void ExportDialogModel::setHtmlColor(HtmlColor which, ExportColor color)
{
    htmlColorOf(m_values, which) = color;
    m_htmlTemplate = HtmlTemplate::Custom;
    emit htmlColorsChanged();
}

// The colours of a template are known to HtmlExporter and not to this class. The present values go
// into a temporary writer, the template is applied there, and the result is copied back. Choosing
// Custom changes no colour and only records the choice.
void ExportDialogModel::setHtmlTemplate(HtmlTemplate value)
{
    m_htmlTemplate = value;
    if (value != HtmlTemplate::Custom) {
        HtmlExporter w;
        w.setHTMLTemplate(HtmlTemplate::Custom);
        htmlToWriter(m_values, w);
        w.setHTMLTemplate(value);
        htmlFromWriter(w, m_values);
    }
    emit htmlColorsChanged();
}

QStringList ExportDialogModel::htmlTemplateNames()
{
    // All names come in one text, separated by "|".
    return dialogText("dialog.htmlTemplates").split(QLatin1Char('|'));
}

// Finds out whether the present colours are those of a template. Each one is applied to a writer
// filled with the present values, and if no colour differs afterwards, that template is the one in
// use. The first match wins; without one the choice stays Custom.
void ExportDialogModel::matchHtmlTemplate()
{
    m_htmlTemplate = HtmlTemplate::Custom;
    for (int i = 1; i < kHtmlTemplateCount; ++i) {
        HtmlExporter w;
        w.setHTMLTemplate(HtmlTemplate::Custom);
        htmlToWriter(m_values, w);
        w.setHTMLTemplate(HtmlTemplate(i));
        // The result goes into a copy, because the trial must not change the working copy.
        ExportDialogSettings applied = m_values;
        htmlFromWriter(w, applied);
        if (sameHtmlColors(applied, m_values)) {
            m_htmlTemplate = HtmlTemplate(i);
            return;
        }
    }
}

// Passes the present colours and font name to a temporary writer, which writes the file. The model
// stays unchanged.
void ExportDialogModel::saveHtmlTemplate(const QString& path) const
{
    HtmlExporter w;
    w.setHTMLTemplate(HtmlTemplate::Custom);
    htmlToWriter(m_values, w);
    w.saveTemplateToFile(path);
}

void ExportDialogModel::loadHtmlTemplate(const QString& path)
{
    HtmlExporter w;
    w.setHTMLTemplate(HtmlTemplate::Custom);
    // The writer is filled before the file is read and copied back as a whole, so a value that the
    // file leaves alone keeps its present state.
    htmlToWriter(m_values, w);
    w.loadTemplateFromFile(path);
    htmlFromWriter(w, m_values);
    // A loaded template counts as Custom even if its colours equal those of a numbered one.
    m_htmlTemplate = HtmlTemplate::Custom;
    emit htmlColorsChanged();
}

// Loads the file before the other overload clears and refills it, and then saves under the same
// path.
void ExportDialogModel::saveOptions(const QString& path) const
{
    IniFile ini;
    ini.load(path);
    saveOptions(ini);
    ini.saveAs(path);
}

void ExportDialogModel::loadOptions(const QString& path)
{
    IniFile ini;
    ini.load(path);
    loadOptions(ini);
}

// --- the run --------------------------------------------------------------------------------

QString ExportDialogModel::sqlTableName() const
{
    // A name typed by the user is used as it is; otherwise the file name without folder and last
    // extension is put in upper case, so "/tmp/orders.sql" gives "ORDERS".
    if (!m_values.sql.tableName.isEmpty())
        return m_values.sql.tableName;
    return QFileInfo(m_values.fileName).completeBaseName().toUpper();
}

// Builds the exporter for the current format: first the options of that format, then the common
// ones, then the captions. The caller owns the result and must test it, as a format without a case
// here, such as Access, gives null.
std::unique_ptr<Exporter> ExportDialogModel::createWriter()
{
    // May change the file name and send fileNameChanged, so it has to come before applyCommon
    // passes the name on.
    if (m_settings.autoChangeFileExt)
        adjustFileExtension();
    // Without this, Excel items and styles edited last would be missing from the writer.
    sync();
    const ExportDialogSettings& v = m_values;
    std::unique_ptr<Exporter> writer;
    switch (m_format) {
    case ExportFormat::Pdf: {
        auto w = std::make_unique<PdfExporter>();
        w->setOptions(v.pdf);
        writer = std::move(w);
        break;
    }
    case ExportFormat::Xls: {
        auto w = std::make_unique<XlsExporter>();
        // The accessors return references into the writer, so each assignment copies a whole
        // group. The writer keeps its own data, and later edits in the dialog do not reach it.
        w->options() = v.xls.options;
        w->setStripType(v.xls.stripType);
        w->setAutoCalcColWidth(v.xls.autoCalcColWidth);
        w->fieldFormats() = v.xls.fieldFormats;
        w->stripStyles() = v.xls.stripStyles;
        w->hyperlinks() = v.xls.hyperlinks;
        w->notes() = v.xls.notes;
        w->cells() = v.xls.cells;
        w->mergedCells() = v.xls.mergedCells;
        w->charts() = v.xls.charts;
        w->background().fileName = v.xls.pageBackground;
        writer = std::move(w);
        break;
    }
    case ExportFormat::Word:
    case ExportFormat::Rtf: {
        auto w = std::make_unique<RtfExporter>();
        w->setOptions(v.rtf.options);
        writer = std::move(w);
        break;
    }
    case ExportFormat::Html: {
        auto w = std::make_unique<HtmlExporter>();
        const HtmlPageGroup& p = v.htmlPage;
        const HtmlTableGroup& t = v.htmlTable;
        const HtmlMultiFileGroup& m = v.htmlMultiFile;
        w->setTitle(p.title);
        w->setUsingCSS(p.externalCss ? CssUsage::External : CssUsage::Internal);
        w->setCSSFileName(p.cssFileName);
        w->setOverwriteCSSFile(p.overwriteCssFile);
        w->setBoolAsCheckBox(p.boolAsCheckBox);
        w->setMaxRecords(m.fileRecCount);
        w->setGenerateIndex(m.generateIndex);
        // The navigation settings are collected in one object first, because the writer takes them
        // with a single call.
        HtmlNavigation nav;
        nav.indexLinkTemplate = m.indexLinkTemplate;
        nav.onTop = m.navigationOnTop;
        nav.onBottom = m.navigationOnBottom;
        nav.indexLinkTitle = m.indexLinkTitle;
        nav.firstLinkTitle = m.firstLinkTitle;
        nav.priorLinkTitle = m.priorLinkTitle;
        nav.nextLinkTitle = m.nextLinkTitle;
        nav.lastLinkTitle = m.lastLinkTitle;
        w->setNavigation(nav);
        // From here on the page and table options are changed in place through the references, so
        // values not mentioned keep the writer's defaults.
        HtmlOptions& ho = w->htmlOptions();
        ho.textFont.name = p.fontName;
        ho.textFont.color = p.fontColor;
        ho.backgroundFileName = p.backgroundFileName;
        ho.advancedAttributes = p.advancedAttributes;
        ho.backgroundColor = p.backgroundColor;
        ho.linkColor = p.linkColor;
        ho.vLinkColor = p.vLinkColor;
        ho.aLinkColor = p.aLinkColor;
        HtmlTableOptions& to = w->tableOptions();
        to.cellPadding = t.cellPadding;
        to.cellSpacing = t.cellSpacing;
        to.border = t.borderWidth;
        to.backgroundFileName = t.backgroundFileName;
        to.advancedAttributes = t.advancedAttributes;
        to.headersRowBgColor = t.headersRowBgColor;
        to.headersRowFontColor = t.headersRowFontColor;
        to.oddRowBgColor = t.oddRowBgColor;
        to.tableBgColor = t.tableBgColor;
        to.tableFontColor = t.tableFontColor;
        to.borderColor = t.borderColor;
        writer = std::move(w);
        break;
    }
    case ExportFormat::Xml: {
        auto w = std::make_unique<XmlExporter>();
        XmlOptions o;
        o.standAlone = v.xml.standalone;
        o.encoding = v.xml.encoding;
        w->setOptions(o);
        writer = std::move(w);
        break;
    }
    case ExportFormat::Dbf:
        writer = std::make_unique<DbfExporter>();
        break;
    case ExportFormat::Txt:
    case ExportFormat::Csv:
    case ExportFormat::Dif:
    case ExportFormat::Sylk: {
        auto w = std::make_unique<TextExporter>();
        // One writer serves the four text formats. Its type has to be chosen first, since the
        // spacing belongs to TXT alone and the separator and quote to CSV alone.
        const TextFormat type = m_format == ExportFormat::Txt   ? TextFormat::Txt
                                : m_format == ExportFormat::Csv ? TextFormat::Csv
                                : m_format == ExportFormat::Dif ? TextFormat::Dif
                                                                : TextFormat::Sylk;
        w->setExportType(type);
        if (type == TextFormat::Txt) {
            w->setAutoCalcColWidth(v.txt.autoCalcColWidth);
            w->setTXTSpacing(v.txt.colSpacing);
        } else if (type == TextFormat::Csv) {
            w->setCSVQuoteStrings(v.csv.quoteStrings);
            w->setCSVComma(v.csv.comma);
            w->setCSVQuote(v.csv.quote);
        }
        writer = std::move(w);
        break;
    }
    case ExportFormat::Latex:
        writer = std::make_unique<LatexExporter>();
        break;
    case ExportFormat::Sql: {
        auto w = std::make_unique<SqlExporter>();
        w->setTableName(sqlTableName());
        w->setCreateTable(v.sql.createTable);
        w->setCommitRecCount(v.sql.commitRecCount);
        w->setCommitAfterScript(v.sql.commitAfterScript);
        w->setCommitStatement(v.sql.commitStatement);
        // A null terminator means that none was set, so the writer keeps its own.
        if (!v.sql.statementTerm.isNull())
            w->setStatementTerm(v.sql.statementTerm);
        writer = std::move(w);
        break;
    }
    case ExportFormat::Clipboard:
        writer = std::make_unique<DeferredClipboardExporter>();
        break;
    default:
        // Returns before the common steps, which dereference the writer.
        return nullptr;
    }
    applyCommon(*writer);
    applyCaptions(*writer);
    return writer;
}

// Passes on what does not depend on the format. Most values come from the working copy; the
// source, the visible-fields choice and the type guessing come from the opening settings.
void ExportDialogModel::applyCommon(Exporter& w) const
{
    const ExportDialogSettings& v = m_values;
    w.setAutoCalcStrType(m_settings.autoCalcStrType);
    w.setGoToFirstRecord(v.goToFirstRecord);
    w.setCurrentRecordOnly(v.currentRecordOnly);
    w.setExportEmpty(v.exportEmpty);
    w.setExportRecCount(v.exportRecCount);
    w.setSkipRecCount(v.skipRecCount);
    w.setHeader(v.header);
    w.setFooter(v.footer);
    // These are the resolved names, so an empty choice has already become the list of fields
    // without BLOBs.
    w.setExportedFields(runFields());
    w.setFormats(v.formats);
    QStringList userFormats;
    // Written as "field=format", the name and value form in which the writer takes its lists;
    // captions, alignments and widths use the same form.
    for (const UserFormat& u : m_userFormats)
        userFormats << u.field + QLatin1Char('=') + u.format;
    w.setUserFormats(userFormats);
    w.setExportSource(m_settings.exportSource);
    w.setOnlyVisibleFields(m_settings.onlyVisibleFields);
    // Only exporters that produce a file have a name and the show and print options; for the
    // others the cast gives null and the block is skipped.
    if (auto* file = qobject_cast<FileExporter*>(&w)) {
        file->setFileName(v.fileName);
        file->setShowFile(v.showFile);
        file->setPrintFile(v.printFile);
    }
    // Captions and the caption row matter only for exporters of this kind, so the others keep
    // their own values.
    if (qobject_cast<FormattedExporter*>(&w)) {
        w.setAllowCaptions(v.allowCaptions);
        w.setCaptionRow(v.captionRow);
    }
}

void ExportDialogModel::applyCaptions(Exporter& w) const
{
    QStringList captions;
    // Starts from the lists the writer already has, so entries for fields without a caption row
    // are kept.
    QStringList aligns = w.columnsAlign();
    QStringList widths = w.columnsWidth();
    // Replaces the entry of a field. Lines whose part before the first "=" equals the name in any
    // case are removed, and the new one is added unless the value is empty. With "ID=5" in the
    // list, setting "id" to 8 leaves "id=8", and setting it to an empty text leaves nothing.
    auto setValue = [](QStringList& list, const QString& name, const QString& value) {
        list.removeIf([&](const QString& line) {
            return line.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!value.isEmpty())
            list << name + QLatin1Char('=') + value;
    };
    // Wider than the set of formats whose grid shows these columns: CSV, DIF and SYLK are here too
    // and receive what the rows hold.
    const bool alignWidth = m_format == ExportFormat::Word || m_format == ExportFormat::Rtf ||
                            m_format == ExportFormat::Pdf || m_format == ExportFormat::Txt ||
                            m_format == ExportFormat::Csv || m_format == ExportFormat::Dif ||
                            m_format == ExportFormat::Sylk;
    for (const CaptionRow& row : m_captionRows) {
        // A caption equal to the field name is left out. The comparison respects case, so "Price"
        // for the field "PRICE" is passed on.
        if (row.caption != row.field)
            captions << row.field + QLatin1Char('=') + row.caption;
        if (alignWidth) {
            // The shown text is translated into its keyword here. That never gives an empty value,
            // so each row gets an alignment entry, while an empty width removes the entry.
            setValue(aligns, row.field, alignKeyword(row.align));
            setValue(widths, row.field, row.width.trimmed());
        } else if (m_format == ExportFormat::Html) {
            setValue(aligns, row.field, alignKeyword(row.align));
        } else if (m_format == ExportFormat::Xls) {
            setValue(widths, row.field, row.width.trimmed());
        }
    }
    w.setCaptions(captions);
    w.setColumnsAlign(aligns);
    w.setColumnsWidth(widths);
}

} // namespace calvenor::exporter
