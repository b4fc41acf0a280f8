#pragma once

#include "import/ImportWizardModel.h"
#include "import/readers/xls/Workbook.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace calvenor::importer {

// What the Excel page's preview shows: the workbook, and for each sheet the texts of its cells
// within the rows the preview holds. Read on any thread.
struct XlsPreview
{
    struct CellText
    {
        int row = 0;
        int column = 0;
        QString text;
    };
    struct Sheet
    {
        QString name;
        std::vector<CellText> cells;
    };
    std::unique_ptr<xls::Workbook> workbook;
    std::vector<Sheet> sheets;
    int rows = 0;

    // Reads the workbook (throws its load error; `stop` true ends the read with an error):
    // viewerRows rows at most, dates and times in the short formats of `formats`.
    static XlsPreview read(const QString& fileName, int viewerRows, ImportFormats formats,
                           const std::function<bool()>& stop = {});
};

// The wizard's page for an Excel source: the workbook's sheets as a preview (one tab each), the
// destination fields with their range maps, the range tools (add, edit, delete, move, automatic
// filling, clearing) and the rows and columns skipped from the top and the left.
class XlsSourcePage : public QWidget
{
    Q_OBJECT
public:
    XlsSourcePage(ImportWizardModel& model, QWidget* parent = nullptr);
    ~XlsSourcePage() override;

    QLabel* stepLabel() const { return m_step; }
    QTabWidget* sheetTabs() const { return m_tabs; }
    // The preview grid of a sheet's tab.
    QTableWidget* previewGrid(int sheet) const;
    QTreeWidget* fieldList() const { return m_fields; }
    QTreeWidget* rangeList() const { return m_ranges; }
    // The ranges picked on the preview, while the user picks cells with Ctrl or Shift held.
    QTreeWidget* selectionList() const { return m_selectionList; }
    bool selecting() const { return m_selecting; }

    // Entering the page: the preview is read again when the source changed (throws the
    // workbook's load error), the first field is selected when none is.
    void setUp();
    // The preview read beforehand (XlsPreview::read), shown in place of the one before.
    void showPreview(XlsPreview preview);
    // No preview (a new source is being read).
    void clearPreview();
    // While the preview's cells are still being put into its grids: a slice at a time, so the
    // window goes on answering with a preview of many rows.
    bool isFilling() const { return !m_fill.empty(); }
    // The model's fields, ranges and skips.
    void showModel();
    void setSkipRows(int n);
    void setSkipCols(int n);
    // Called after every change of the ranges.
    std::function<void()> changed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPreview();
    void fillSlice();
    // Picking on the preview: cells with Ctrl (one at a time) or Shift (the cells between the
    // current one and this), whole columns and rows by their titles.
    void pickCell(QTableWidget* grid, int column, int row, Qt::KeyboardModifiers modifiers);
    void pickLine(bool column, int index);
    void showSelection();
    void enterSelection();
    void leaveSelection();
    void applySelection();
    void showRanges(int select = 0);
    int currentField() const;
    std::vector<xls::MapRange>* currentRanges();
    QStringList sheetNames() const;
    void addRange();
    void editRange();
    void deleteRanges();
    void moveRange(int by);
    void clearFieldRanges();
    void clearAllRanges();
    void autoFill(bool columns);
    void updateButtons();
    void repaintGrid();
    void notify();
    friend class XlsPreviewDelegate;
    // Whether a preview cell (from 1) is among the ranges shown highlighted.
    bool highlighted(int sheet, int column, int row) const;

    // A sheet's preview cells still to put into its grid, with the column widths they need.
    struct SheetFill
    {
        int sheet = 0;
        std::vector<XlsPreview::CellText> cells;
        size_t next = 0;
        std::vector<int> widths;
    };

    ImportWizardModel& m_model;
    std::unique_ptr<xls::Workbook> m_workbook;
    std::vector<SheetFill> m_fill; // in sheet order
    QTimer* m_fillTimer = nullptr;
    QLabel* m_step = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_fields = nullptr;
    QTreeWidget* m_ranges = nullptr;
    QTreeWidget* m_selectionList = nullptr;
    QToolBar* m_rangeTools = nullptr;
    bool m_selecting = false;
    // What is picked: cells (column, row from 1), whole columns and whole rows.
    QList<QPair<int, int>> m_pickedCells;
    QList<int> m_pickedColumns;
    QList<int> m_pickedRows;
    // Where the running Shift pick started (column 0: none) and the cells it added.
    QPair<int, int> m_shiftAnchor{0, 0};
    QList<QPair<int, int>> m_shiftCells;
    std::vector<xls::MapRange> m_selection;
    QLineEdit* m_skipCols = nullptr;
    QLineEdit* m_skipRows = nullptr;
    QToolButton* m_autoFillCols = nullptr;
    QToolButton* m_autoFillRows = nullptr;
    QToolButton* m_clearField = nullptr;
    QToolButton* m_clearAll = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

} // namespace calvenor::importer
