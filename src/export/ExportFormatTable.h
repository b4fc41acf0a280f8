#pragma once

#include <QList>
#include <QString>

namespace calvenor::exporter {

// The formats of the export dialog, numbered as the options files and the allowed set store
// them.
enum class ExportFormat
{
    Xls = 0,
    Access = 1,
    Word = 2,
    Rtf = 3,
    Html = 4,
    Xml = 5,
    Dbf = 6,
    Pdf = 7,
    Txt = 8,
    Csv = 9,
    Dif = 10,
    Sylk = 11,
    Latex = 12,
    Sql = 13,
    Clipboard = 14
};
constexpr int kExportFormatCount = 15;
// Every format: bits 0 to 14.
constexpr int kAllExportFormats = 0x7fff;
constexpr int formatBit(ExportFormat f)
{
    return 1 << int(f);
}

// The pages of the export dialog.
enum class DialogPage
{
    ExportType,
    Fields,
    Formats,
    HeaderFooter,
    Captions,
    Rtf,
    Xml,
    Sql,
    Html,
    Xls,
    Ascii,
    Access,
    Pdf
};

// The common pages the dialog may leave out (a set of bits).
enum CommonOption : int
{
    coFields = 1,
    coFormats = 2,
    coColons = 4, // header and footer
    coCaptions = 8,
    coOptions = 16
};
constexpr int kAllCommonOptions = 31;

// Name ("MS Excel"), save-dialog filter in the export texts' form ("Microsoft Excel files
// (*.xls)|*.xls"; empty for the clipboard) and default extension ("xls"; empty for the
// clipboard), read from the export texts each time.
QString exportTypeName(ExportFormat format);
QString exportFileFilter(ExportFormat format);
QString exportFileExt(ExportFormat format);
// The filter as a file dialog takes it: "Microsoft Excel files (*.xls)". The HTML filter's
// pattern "*.html*.htm" is split into its two patterns, so that existing pages are listed.
QString qtFileFilter(const QString& exportFilter);

// The dialog's help as shipped beside the program ("help/ZIvividDlg.html" in the program's
// folder, or `programDir` when given), or empty when there is none.
QString exportDialogHelpFile(const QString& programDir = QString());

// True when `page` belongs to `format` (the five common pages for most formats, plus the
// format's own page).
bool isPageValidForFormat(DialogPage page, ExportFormat format);
// The option page of a format, or ExportType for formats without one.
DialogPage optionPageOf(ExportFormat format);

// Formats the program has a writer for; the dialog offers only these. Access has none on this
// platform (nothing here writes Access databases); the PDF writer adds itself when it exists.
bool hasWriter(ExportFormat format);
void setWriterAvailable(ExportFormat format, bool available);
QList<ExportFormat> formatsWithWriter();

} // namespace calvenor::exporter
