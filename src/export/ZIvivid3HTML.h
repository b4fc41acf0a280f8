/*
 * Declares an HTML table exporter and the option structs that steer it. The settings are plain
 * stored values with inline accessors, while the members from m_target down belong to a single
 * run: the linked CSS name, the style sheet lines, the pages and the output files. The work is
 * spread over overrides of the base exporter's hooks, with private helpers for the style sheet,
 * page, table and navigation parts. Pages may own a temporary file each, and the output files are
 * held until they can be committed together.
 */
#pragma once

#include "export/ZIvivid3.h"

#include <vector>

class QTemporaryFile;

namespace calvenor::exporter {

class ExportFile;

// The values are bits that are combined in THTMLOptions::defaultOptions, so a further option needs
// the next free power of two, 4.
enum class TDefaultOption { doFontName = 1, doFontSize = 2 };

struct THTMLOptions
{
    ExportColor backgroundColor = clWhite;
    QString backgroundFileName;
    ExportColor linkColor = clBlack;
    ExportColor vLinkColor = clBlack;
    ExportColor aLinkColor = clBlack;
    ExportFont textFont;
    QStringList advancedAttributes; // kept, not written
    int defaultOptions = int(TDefaultOption::doFontSize);
    // Tests a single bit. With the initial value 2, doFontSize gives 2 & 2 = 2, which is true, and
    // doFontName gives 2 & 1 = 0, which is false.
    bool hasDefault(TDefaultOption o) const { return defaultOptions & int(o); }
};

struct TTableOptions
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

struct TZIvividHTMLNavigation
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

enum class TUsingCSS { usInternal, usExternal };
enum class THTMLTemplate {
    htCustom, htBW, htClassic, htColorFul, htGray, htMS_Money, htMurky, htOlive, htPlain, htSimple
};

// An HTML table with a generated style sheet (in the page or in a CSS file). With MaxRecords
// the rows are split over numbered page files with navigation bars and an optional index page.
// Values are escaped as HTML unless InterpretTags is off (the user keeps tags).
class TZIvivid3HTML : public TZIvivid3FormatText
{
    Q_OBJECT
public:
    explicit TZIvivid3HTML(QObject* parent = nullptr);
    // Must be defined in a source file that includes the full types: QTemporaryFile and ExportFile
    // are only forward declared here, and the unique_ptr members cannot delete an incomplete type.
    ~TZIvivid3HTML() override;

    TUsingCSS usingCSS() const { return m_usingCSS; }
    void setUsingCSS(TUsingCSS v) { m_usingCSS = v; }
    const QString& cssFileName() const { return m_cssFileName; }
    void setCSSFileName(const QString& v) { m_cssFileName = v; }
    bool overwriteCSSFile() const { return m_overwriteCSSFile; }
    void setOverwriteCSSFile(bool v) { m_overwriteCSSFile = v; }
    // Hands out the stored struct itself, so a caller can change single fields in place. Such
    // edits, like setTableOptions, leave m_template untouched, and htmlTemplate() may then name a
    // template whose colours have since been replaced.
    TTableOptions& tableOptions() { return m_tableOptions; }
    void setTableOptions(const TTableOptions& v) { m_tableOptions = v; }
    THTMLOptions& htmlOptions() { return m_htmlOptions; }
    void setHTMLOptions(const THTMLOptions& v) { m_htmlOptions = v; }
    THTMLTemplate htmlTemplate() const { return m_template; }
    // A template other than the current one copies its colours (htCustom copies nothing).
    void setHTMLTemplate(THTMLTemplate t);
    int maxRecords() const { return m_maxRecords; }
    // A negative count is stored as 0, which is also the initial value.
    void setMaxRecords(int v) { m_maxRecords = qMax(0, v); }
    bool generateIndex() const { return m_generateIndex; }
    void setGenerateIndex(bool v) { m_generateIndex = v; }
    TZIvividHTMLNavigation& navigation() { return m_navigation; }
    void setNavigation(const TZIvividHTMLNavigation& v) { m_navigation = v; }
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
    void valueText(const TZIvividCol& entry, QString& text) override;
    std::unique_ptr<TZIvividWriter> createWriter(QIODevice* device) override;
    QString showFileName() const override;
    // Printing uses the same file as showing, so a change to showFileName affects both.
    QString printFileName() const override { return showFileName(); }

private:
    // Can be moved but not copied because of the unique_ptr, which is why the pages are kept in a
    // std::vector and not in an implicitly shared QList.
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

    TUsingCSS m_usingCSS = TUsingCSS::usInternal;
    QString m_cssFileName;
    bool m_overwriteCSSFile = true;
    TTableOptions m_tableOptions;
    THTMLOptions m_htmlOptions;
    THTMLTemplate m_template = THTMLTemplate::htCustom;
    int m_maxRecords = 0;
    bool m_generateIndex = false;
    TZIvividHTMLNavigation m_navigation;
    bool m_boolAsCheckBox = false;
    bool m_interpretTags = true;

    // the run
    QString m_target;      // absolute path of FileName
    QString m_runCss;      // CSS file name as linked
    bool m_cssWritten = false;
    QStringList m_styleSheet;
    std::vector<Page> m_pages;
    // Owns the ExportFile objects through pointers, so their addresses stay valid when the vector
    // grows. Clearing it destroys them, and no raw pointer to one may be used after that.
    std::vector<std::unique_ptr<ExportFile>> m_files; // committed after a sound run
    // A plain pointer that owns nothing and must not be deleted.
    ExportFile* m_main = nullptr;
    bool m_pageStarted = false;
    int m_rowInPage = 0;
};

} // namespace calvenor::exporter
