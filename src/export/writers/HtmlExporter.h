/*
 * Holds the settings and the run state of an HTML export. Option structs carry colours, link
 * titles and file names, and the exporter keeps its own copy of each, changed through setters or
 * through the references that some getters return. The protected overrides hook into the base
 * exporter's run, while the private helpers for style sheet, pages, index and navigation belong to
 * this class and work on the run members at its end.
 */
#pragma once

#include "export/FormattedExporter.h"

#include <vector>

class QTemporaryFile;

namespace calvenor::exporter {

class ExportFile;

// Each value is a single bit, so that several can be stored together in one int; a further member
// would need 4, then 8, to stay separate from these.
enum class DefaultOption
{
    FontName = 1,
    FontSize = 2
};

struct HtmlOptions
{
    ExportColor backgroundColor = clWhite;
    QString backgroundFileName;
    ExportColor linkColor = clBlack;
    ExportColor vLinkColor = clBlack;
    ExportColor aLinkColor = clBlack;
    ExportFont textFont;
    QStringList advancedAttributes; // kept, not written
    int defaultOptions = int(DefaultOption::FontSize);
    // Masks out one bit and turns a non-zero result into true. With the initial value 2, asking
    // for FontSize gives 2 & 2 = 2, true, and asking for FontName gives 2 & 1 = 0, false.
    bool hasDefault(DefaultOption o) const { return defaultOptions & int(o); }
};

struct HtmlTableOptions
{
    int border = 1;
    int cellPadding = 4;
    int cellSpacing = 1;
    QStringList advancedAttributes; // kept, not written
    ExportColor headersRowBgColor = clBlack;
    ExportColor headersRowFontColor = clBlack;
    ExportColor tableBgColor = clBlack;
    ExportColor tableFontColor = clBlack;
    ExportColor oddRowBgColor = clBlack;
    ExportColor borderColor = clWhite;
    QString backgroundFileName;
};

struct HtmlNavigation
{
    QString indexLinkTemplate;
    bool onTop = true;
    bool onBottom = true;
    QString indexLinkTitle = QStringLiteral("Index");
    QString firstLinkTitle = QStringLiteral("First");
    QString priorLinkTitle = QStringLiteral("Prior");
    QString nextLinkTitle = QStringLiteral("Next");
    QString lastLinkTitle = QStringLiteral("Last");
};

enum class CssUsage
{
    Internal,
    External
};
enum class HtmlTemplate
{
    Custom,
    BlackAndWhite,
    Classic,
    Colorful,
    Gray,
    MsMoney,
    Murky,
    Olive,
    Plain,
    Simple
};

// An HTML table with a generated style sheet (in the page or in a CSS file). With MaxRecords
// the rows are split over numbered page files with navigation bars and an optional index page.
// Values are escaped as HTML unless InterpretTags is off (the user keeps tags).
class HtmlExporter : public FormattedExporter
{
    Q_OBJECT
public:
    explicit HtmlExporter(QObject* parent = nullptr);
    // Has to be defined where QTemporaryFile and ExportFile are complete types: the unique_ptr
    // members need the full types to delete what they own, and this header only forward-declares
    // them.
    ~HtmlExporter() override;

    CssUsage usingCSS() const { return m_usingCSS; }
    void setUsingCSS(CssUsage v) { m_usingCSS = v; }
    const QString& cssFileName() const { return m_cssFileName; }
    void setCSSFileName(const QString& v) { m_cssFileName = v; }
    bool overwriteCSSFile() const { return m_overwriteCSSFile; }
    void setOverwriteCSSFile(bool v) { m_overwriteCSSFile = v; }
    // Returns the member itself, so a caller's edits take effect without the setter. The reference
    // is valid only as long as the exporter lives.
    HtmlTableOptions& tableOptions() { return m_tableOptions; }
    void setTableOptions(const HtmlTableOptions& v) { m_tableOptions = v; }
    HtmlOptions& htmlOptions() { return m_htmlOptions; }
    void setHTMLOptions(const HtmlOptions& v) { m_htmlOptions = v; }
    HtmlTemplate htmlTemplate() const { return m_template; }
    // A template other than the current one copies its colours (HtmlTemplate::Custom copies
    // nothing).
    void setHTMLTemplate(HtmlTemplate t);
    int maxRecords() const { return m_maxRecords; }
    // Negative values are stored as 0, which is also the initial value: -5 becomes 0 and 500 stays
    // 500.
    void setMaxRecords(int v) { m_maxRecords = qMax(0, v); }
    bool generateIndex() const { return m_generateIndex; }
    void setGenerateIndex(bool v) { m_generateIndex = v; }
    HtmlNavigation& navigation() { return m_navigation; }
    void setNavigation(const HtmlNavigation& v) { m_navigation = v; }
    bool boolAsCheckBox() const { return m_boolAsCheckBox; }
    void setBoolAsCheckBox(bool v) { m_boolAsCheckBox = v; }
    bool interpretTags() const { return m_interpretTags; }
    void setInterpretTags(bool v) { m_interpretTags = v; }

    void saveTemplateToFile(const QString& fileName) const;
    void loadTemplateFromFile(const QString& fileName);

    void runExport() override;
    QString escapeText(const QString& text) const override;

    // "#rrggbb" of a colour.
    static QString colorText(ExportColor color);

protected:
    void startExport() override;
    void exportRow() override;
    void afterRows() override;
    void finishExport() override;
    void valueText(const ExportCell& entry, QString& text) override;
    std::unique_ptr<ExportWriter> createWriter(QIODevice* device) override;
    QString showFileName() const override;
    QString printFileName() const override { return showFileName(); }

private:
    // Owns its temporary file through a unique_ptr, so a Page can be moved but not copied; loops
    // over m_pages must take references.
    struct Page
    {
        std::unique_ptr<QTemporaryFile> file;
        qint64 top = -1;
        qint64 bottom = -1;
    };
    QStringList fontLines(int indent) const;
    void buildStyleSheet();
    void writeStyle(bool forPage);
    void pageHead();
    void tableOpen();
    void tableClose();
    void closePage();
    void startPage();
    QString pageName(int number) const;
    QStringList navigationBar(int page, bool top) const;
    void writeIndex();
    void writeNavigation();

    CssUsage m_usingCSS = CssUsage::Internal;
    QString m_cssFileName;
    bool m_overwriteCSSFile = true;
    HtmlTableOptions m_tableOptions;
    HtmlOptions m_htmlOptions;
    HtmlTemplate m_template = HtmlTemplate::Custom;
    int m_maxRecords = 0;
    bool m_generateIndex = false;
    HtmlNavigation m_navigation;
    bool m_boolAsCheckBox = false;
    bool m_interpretTags = true;

    // the run
    QString m_target; // absolute path of FileName
    QString m_runCss; // CSS file name as linked
    bool m_cssWritten = false;
    QStringList m_styleSheet;
    std::vector<Page> m_pages;
    // Holding pointers keeps each ExportFile at a fixed address while the vector grows, so a raw
    // pointer to one stays valid until its element is removed.
    std::vector<std::unique_ptr<ExportFile>> m_files; // committed after a sound run
    ExportFile* m_main = nullptr;
    bool m_pageStarted = false;
    int m_rowInPage = 0;
};

} // namespace calvenor::exporter
