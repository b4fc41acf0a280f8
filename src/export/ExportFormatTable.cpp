/*
 * Answers the dialog's questions about a format: its texts and extension, its pages, and whether a
 * writer exists. Texts and extension come from one constant table reached through rowOf(), and the
 * ids found there are loaded as text on each call. Writer availability is kept apart, in an atomic
 * bit mask shared by the whole program, so a change shows at the next hasWriter() call. The page
 * rules are switches, where isPageValidForFormat() leans on optionPageOf() for formats without a
 * rule of their own.
 */
#include "export/ExportFormatTable.h"

#include "export/ExportTexts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <atomic>

namespace calvenor::exporter {

namespace {

struct FormatRow
{
    // Ids of export texts. They do not follow the format number (Xml, 5, has 34059 but Pdf, 7, has
    // 34057), so they are listed, not computed.
    int nameId;
    int filterId; // 0: none
    const char* ext;
};

// Indexed by the format number.
constexpr std::array<FormatRow, kExportFormatCount> kFormats{{
    {34052, 34000, "xls"},
    {34053, 34001, "mdb"},
    {34054, 34002, "doc"},
    {34055, 34003, "rtf"},
    {34056, 34004, "html"},
    {34059, 34007, "xml"},
    {34060, 34013, "dbf"},
    {34057, 34005, "pdf"},
    {34058, 34006, "txt"},
    {34061, 34008, "csv"},
    {34062, 34009, "dif"},
    {34063, 34010, "slk"},
    {34064, 34011, "tex"},
    {34065, 34012, "sql"},
    {34066, 0, ""},
}};

// Formats with a writer: all but Access (nothing on Linux writes Access databases).
std::atomic<int> g_writers{kAllExportFormats & ~formatBit(ExportFormat::Access)};

// A number outside 0 to 14 gets the Xls row, so the index cannot leave the table.
const FormatRow& rowOf(ExportFormat format)
{
    const int i = int(format);
    return kFormats[i >= 0 && i < kExportFormatCount ? i : 0];
}

} // namespace

QString exportTypeName(ExportFormat format)
{
    return loadExportString(rowOf(format).nameId);
}

QString exportFileFilter(ExportFormat format)
{
    const int id = rowOf(format).filterId;
    return id ? loadExportString(id) : QString();
}

QString exportFileExt(ExportFormat format)
{
    return QString::fromLatin1(rowOf(format).ext);
}

// Reads the text as pairs "description|patterns" and joins the results with ";;", the separator
// Qt's file dialogs expect.
QString qtFileFilter(const QString& exportFilter)
{
    QStringList out;
    const QStringList parts = exportFilter.split(QLatin1Char('|'));
    // Needs both halves of a pair: a last description without patterns is dropped, and an empty
    // text gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // "*.html*.htm" and "*.a;*.b" both become "*.html *.htm".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // In "*.html*.htm" the first star has nothing before it and stays; the second follows the
        // "l" and gets a blank.
        patterns.replace(QRegularExpression(QStringLiteral("(?<=\\S)\\*")), QStringLiteral(" *"));
        QString description = parts[i];
        // The description's own pattern list is cut, or it would show twice. Searching from the
        // end keeps earlier brackets.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            description = description.left(open).trimmed();
        // The two-argument arg() fills both places in one pass, so a "%2" inside the description
        // stays as it is.
        out << QStringLiteral("%1 (%2)").arg(description, patterns.simplified());
    }
    return out.join(QStringLiteral(";;"));
}

bool isPageValidForFormat(DialogPage page, ExportFormat format)
{
    const bool common = page == DialogPage::ExportType || page == DialogPage::Fields ||
                        page == DialogPage::Formats || page == DialogPage::HeaderFooter ||
                        page == DialogPage::Captions;
    switch (format) {
    // These four formats list their pages in full; a new common page must be added here by hand
    // where it applies.
    case ExportFormat::Access:
        return page == DialogPage::ExportType || page == DialogPage::Fields ||
               page == DialogPage::Captions || page == DialogPage::Access;
    case ExportFormat::Xml:
        return page == DialogPage::ExportType || page == DialogPage::Fields ||
               page == DialogPage::Formats || page == DialogPage::Xml;
    case ExportFormat::Dbf:
        return page == DialogPage::ExportType || page == DialogPage::Fields;
    case ExportFormat::Sql:
        return page == DialogPage::ExportType || page == DialogPage::Fields ||
               page == DialogPage::HeaderFooter || page == DialogPage::Sql;
    default:
        // ExportType from optionPageOf() means "no page of its own", so Dif gets the five common
        // pages and Html those plus Html.
        return common || (page != DialogPage::ExportType && page == optionPageOf(format));
    }
}

DialogPage optionPageOf(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xls:
        return DialogPage::Xls;
    case ExportFormat::Access:
        return DialogPage::Access;
    case ExportFormat::Word:
    case ExportFormat::Rtf:
        return DialogPage::Rtf;
    case ExportFormat::Html:
        return DialogPage::Html;
    case ExportFormat::Xml:
        return DialogPage::Xml;
    case ExportFormat::Pdf:
        return DialogPage::Pdf;
    case ExportFormat::Txt:
    case ExportFormat::Csv:
        return DialogPage::Ascii;
    case ExportFormat::Sql:
        return DialogPage::Sql;
    default:
        return DialogPage::ExportType;
    }
}

bool hasWriter(ExportFormat format)
{
    return g_writers.load() & formatBit(format);
}

void setWriterAvailable(ExportFormat format, bool available)
{
    // Each branch changes one bit in a single atomic step, so simultaneous calls for other formats
    // are not lost.
    if (available)
        g_writers.fetch_or(formatBit(format));
    else
        g_writers.fetch_and(~formatBit(format));
}

// In order of format number. The mask is read anew for each format, so the list is no snapshot if
// another thread changes it meanwhile.
QList<ExportFormat> formatsWithWriter()
{
    QList<ExportFormat> out;
    for (int i = 0; i < kExportFormatCount; ++i)
        if (hasWriter(ExportFormat(i)))
            out << ExportFormat(i);
    return out;
}

QString exportDialogHelpFile(const QString& programDir)
{
    const QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    const QString path = dir + QStringLiteral("/help/ZIvividDlg.html");
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace calvenor::exporter
