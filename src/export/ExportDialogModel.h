#pragma once

#include "export/ExportDialogSettings.h"
#include "export/RtfStyleLists.h"
#include "export/XlsExtensionTree.h"
#include "export/XlsFormatLists.h"

#include <QLocale>
#include <QObject>

#include <memory>

namespace calvenor {
class IniFile;
}

namespace calvenor::exporter {

class Exporter;
enum class HtmlTemplate;

// The ten colours of the HTML page, as the preview shows them.
enum class HtmlColor
{
    PageBackground,
    Text,
    HeaderBackground,
    HeaderText,
    OddRowBackground,
    EvenRowBackground,
    DataText,
    Link,
    VisitedLink,
    ActiveLink,
};
constexpr int HtmlColorCount = 10;

// The two lists of the fields page.
enum class FieldList
{
    Available,
    Exported,
};

// One column the source offers, as the dialog lists it.
struct DialogColumn
{
    QString name;
    QString caption;
    ColumnType type = ColumnType::String;
    int width = 0;
    ColumnAlignment align = ColumnAlignment::Left;
    bool isBlob = false;
    QString format; // the user format given to the dialog, or the common one of its kind
};

// One row of the captions grid.
struct CaptionRow
{
    QString field;
    QString caption;
    QString align; // "Left", "Center", "Right" (the export texts)
    QString width; // characters, decimal
};

// One user format: field=format.
struct UserFormat
{
    QString field;
    QString format;
};

// The export dialog without widgets: the values the pages edit (the option mirror), which
// pages a format shows, the field lists, the user formats and the captions grid, the options
// file, and the hand-over of everything to the writer of the chosen format. The dialog's
// widgets show these values and write what the user changes back through the setters; a
// signal tells them what to show again.
class ExportDialogModel : public QObject
{
    Q_OBJECT
public:
    ExportDialogModel(const ExportDialogSettings& settings, const QList<DialogColumn>& columns,
                      QObject* parent = nullptr);
    ~ExportDialogModel() override;

    // What the dialog was opened with (never changed by the dialog).
    const ExportDialogSettings& settings() const { return m_settings; }
    const QList<DialogColumn>& columns() const { return m_columns; }

    // The values the pages edit. Plain values are set through edit(); those with effects on
    // other values through the setters below.
    // The style editors below hold their formats, styles and items themselves; these two
    // bring the values up to date with them first, and the editors follow values changed
    // through edit() the next time they are asked for.
    const ExportDialogSettings& values() const
    {
        sync();
        return m_values;
    }
    ExportDialogSettings& edit()
    {
        sync();
        return m_values;
    }

    // --- format and pages ---
    // Formats offered, in number order: allowed and with a writer.
    QList<ExportFormat> offeredFormats() const;
    ExportFormat exportType() const { return m_format; }
    // Selects an offered format (others are ignored): the file name's extension follows it
    // and a page on top that does not belong to it gives way to the export type page.
    void setExportType(ExportFormat format);
    bool isPageVisible(DialogPage page) const;
    DialogPage currentPage() const { return m_page; }
    void setCurrentPage(DialogPage page) { m_page = page; }
    // The file name, the extension adjustment and the caption.
    void setFileName(const QString& fileName);
    void adjustFileExtension();
    // "Export dialog", or "Export dialog -- Export to [name]".
    QString dialogCaption() const;
    bool isStartEnabled() const;
    bool isFileNameEnabled() const { return m_format != ExportFormat::Clipboard; }

    // --- fields ---
    // Column indexes of the two lists, in list order.
    const QList<int>& availableFields() const { return m_available; }
    const QList<int>& exportedFields() const { return m_exported; }
    // ">": the available entry at `row` to the end of the exported list.
    void addExportedField(int row);
    // ">>": every available entry, keeping their order.
    void addAllExportedFields();
    // "<": the exported entry at `row` back among the available ones in column order.
    void removeExportedField(int row);
    // "<<".
    void removeAllExportedFields();
    // A field dragged from one list and dropped on a list (onto the entry at `targetRow`, -1
    // for none): onto the exported list it goes to its end; from the exported list onto the
    // available one it returns in column order; within the available list it takes the
    // target's place (a drop on no entry does nothing). Returns the field's new row in the list
    // it was dropped on, or -1 when nothing moved.
    int dropField(FieldList from, int row, FieldList onto, int targetRow);
    // Where a column returning to the available list goes: before the first entry with a
    // greater column index.
    int fieldInsertIndex(int column) const;
    // The field names a run exports: the exported list, or every available field that is not
    // a BLOB when that list is empty.
    QStringList runFields() const;

    // --- user formats ---
    // Columns of a numeric, date or time kind (indexes into columns()).
    QList<int> formatFields() const;
    // The formats suggested for a column kind, in order.
    QStringList formatSuggestions(ColumnType type) const;
    const QList<UserFormat>& userFormats() const { return m_userFormats; }
    // "Add": replaces the field's entry (ignoring case) with a new one at the end; an empty
    // format does nothing. Returns the row of the new entry, or -1.
    int addUserFormat(const QString& field, const QString& format);
    void editUserFormat(int row, const QString& format);
    // "Delete": returns the row to select next (0, or -1 when the list is empty).
    int deleteUserFormat(int row);
    // "Clear": empties the list when an entry is selected; nothing otherwise.
    void clearUserFormats(int selectedRow);
    bool userFormatButtonsEnabled() const { return !m_userFormats.isEmpty(); }

    // --- captions grid ---
    const QList<CaptionRow>& captionRows() const { return m_captionRows; }
    void setCaption(int row, const QString& caption);
    void setCaptionAlign(int row, const QString& align);
    void setCaptionWidth(int row, const QString& width);
    // A string grid source's caption row: the number typed (a text that is no number keeps the
    // row), then the captions read from that row of the grid.
    void setCaptionRow(const QString& text);
    // Each grid row whose field is a column number gets the grid's cell of that column in the
    // caption row; nothing when the grid has no such row.
    void readCaptionRow();
    // Column titles of the grid for the chosen format ("Field name", "Caption", ...).
    QStringList captionGridTitles() const;
    bool hasAlignColumn() const;
    bool hasWidthColumn() const;
    // Grid column of the width (2 for Excel, 3 otherwise), -1 without one.
    int widthColumn() const;
    // "Caption && Width" and the like.
    QString captionsPageTitle() const;
    // Left (0), Center (1), Right (2): the align texts in the combo's order.
    static QStringList alignTexts();
    // The keyword a writer takes for the combo entry at `index`: "Center", "Right", else "Left".
    static QString alignKeyword(int index);
    static QString alignKeyword(const QString& text);

    // --- header and footer ---
    void setHeader(const QStringList& lines) { m_values.header = lines; }
    void setFooter(const QStringList& lines) { m_values.footer = lines; }

    // --- HTML colours and templates ---
    ExportColor htmlColor(HtmlColor which) const;
    // A colour picked by the user: the template choice becomes Custom, even for the same colour.
    void setHtmlColor(HtmlColor which, ExportColor color);
    // The template chosen on the preview: Custom, or the one whose colours the page has when
    // the dialog opens.
    HtmlTemplate htmlTemplate() const { return m_htmlTemplate; }
    // Another template than Custom gives the page its colours and font; Custom changes nothing.
    void setHtmlTemplate(HtmlTemplate value);
    // "Custom", "Black&White", ...: the template list in its order.
    static QStringList htmlTemplateNames();
    // The colours and font name as a template file; loading one makes the choice Custom.
    void saveHtmlTemplate(const QString& path) const;
    void loadHtmlTemplate(const QString& path);

    // --- Excel cell formats, strip styles and extensions ---
    XlsFormatLists& xlsFormats()
    {
        sync();
        return m_xlsFormats;
    }
    XlsExtensionTree& xlsExtensions()
    {
        sync();
        return m_xlsExtensions;
    }
    // The RTF base and strip styles.
    RtfStyleLists& rtfStyles()
    {
        sync();
        return m_rtfStyles;
    }

    // --- options file ---
    void saveOptions(IniFile& ini) const;
    void loadOptions(const IniFile& ini);
    // Through a file; a missing file loads as the settings the dialog was opened with.
    void saveOptions(const QString& path) const;
    void loadOptions(const QString& path);

    // --- the run ---
    // The writer of the chosen format with every value of the dialog (no source yet). The
    // extension is adjusted first when the settings ask for it.
    std::unique_ptr<Exporter> createWriter();
    // The SQL writer's table: the SQL page's name, else the file's base name upper-cased.
    QString sqlTableName() const;

    // The locale of the suggestions and defaults (the program's by default).
    void setLocale(const QLocale& locale) { m_locale = locale; }

signals:
    void exportTypeChanged();
    void fileNameChanged();
    void fieldsChanged();
    void userFormatsChanged();
    void captionsChanged();
    // The HTML colours or the template choice changed.
    void htmlColorsChanged();
    // Everything may have changed (an options file was loaded).
    void reloaded();

private:
    void fillLists();
    void resetCaptionGrid();
    int columnIndexOf(const QString& name) const;
    int captionRowOf(const QString& field) const;
    void applyCommon(Exporter& writer) const;
    void applyCaptions(Exporter& writer) const;
    void matchHtmlTemplate();
    void fillXlsEditors();
    void saveXlsItems(IniFile& ini, const XlsGroup& x) const;
    void loadXlsItems(const IniFile& ini);
    // Brings the values and the style editors in line: formats, styles or items changed in
    // the values since the last time go into the editors (which keep their selections), then
    // the values take what the editors hold.
    void sync() const;
    // The formats, styles and items the editors hold, as text to compare.
    QByteArray editedPartsOf(const ExportDialogSettings& v) const;
    void pullFromEditors();
    void pushToEditors();

    ExportDialogSettings m_settings;
    ExportDialogSettings m_values;
    QList<DialogColumn> m_columns;
    ExportFormat m_format = ExportFormat::Xls;
    DialogPage m_page = DialogPage::ExportType;
    QList<int> m_available;
    QList<int> m_exported;
    QList<UserFormat> m_userFormats;
    QList<CaptionRow> m_captionRows;
    QLocale m_locale;
    HtmlTemplate m_htmlTemplate;
    XlsFormatLists m_xlsFormats;
    XlsExtensionTree m_xlsExtensions;
    RtfStyleLists m_rtfStyles;
    QByteArray m_synced;
};

// Settings-file text of a colour: "clWhite" and the other named colours, else "$00BBGGRR".
QString exportColorText(ExportColor color);
ExportColor exportColorFromText(const QString& text, ExportColor defaultColor);

} // namespace calvenor::exporter
