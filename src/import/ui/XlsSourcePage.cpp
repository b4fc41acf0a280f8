/*
 * Shows an Excel workbook as one grid per worksheet and lets the user tie ranges of it to the
 * fields of the import model. The file is first read into plain cell texts, then the grids are
 * made and a timer fills them in slices. Ranges live in the model: an edit changes them there
 * first and the lists, highlight and buttons follow. Ctrl or Shift clicks in a grid gather a
 * temporary selection, which Enter turns into ranges of the current field and Escape, a plain cell
 * click or a tab change drops. Grids and worksheets count rows and columns from 0, ranges from 1.
 */
#include "import/ui/XlsSourcePage.h"
#include "import/ui/StepLabel.h"

#include "import/ImportTexts.h"
#include "import/readers/xls/BiffRecords.h"
#include "import/readers/xls/FormulaEvaluator.h"
#include "import/readers/xls/XlsError.h"
#include "import/ui/XlsRangeEditor.h"

#include "widgets/ErrorDisplay.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::importer {

using xls::MapRange;

namespace {

// The tag of a tab's preview grid.
constexpr int PreviewGridTag = 1000;

QToolButton* toolButton(const char* name, const char* hintId, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(wizardText(hintId));
    b->setToolTip(b->text());
    return b;
}

} // namespace

// Paints the preview: the cells of the ranges shown in the highlight colour, skipped rows and
// columns greyed.
class XlsPreviewDelegate : public QStyledItemDelegate
{
public:
    // `sheet` is the index of the grid's tab, which equals the worksheet's index because
    // showPreview adds one tab per sheet, in order, to an emptied tab widget.
    XlsPreviewDelegate(const XlsSourcePage& page, int sheet, QObject* parent)
        : QStyledItemDelegate(parent), m_page(page), m_sheet(sheet)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Ranges and skip counts are 1-based. With excelSkipRows at 2, grid rows 0 and 1 become 1
        // and 2 and are greyed, while grid row 2 becomes 3 and is not.
        const int column = index.column() + 1;
        const int row = index.row() + 1;
        // The highlight is tested first, so a cell that is both in a shown range and in a skipped
        // row or column appears highlighted.
        if (m_page.highlighted(m_sheet, column, row))
            option->backgroundBrush = option->palette.color(QPalette::Highlight).lighter(160);
        else if (row <= m_page.m_model.excelSkipRows || column <= m_page.m_model.excelSkipCols)
            option->backgroundBrush = option->palette.color(QPalette::Mid);
    }

private:
    const XlsSourcePage& m_page;
    int m_sheet;
};

// Builds all widgets before connecting any signal and calls showModel last, because the handlers
// and showModel reach across the lists, the tabs and the buttons.
XlsSourcePage::XlsSourcePage(ImportWizardModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_workbook(std::make_unique<xls::Workbook>())
{
    setObjectName(QStringLiteral("tsExcelOptions"));
    m_step = addPlacedStepLabel(this, "laStep_04");

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pcXLSFile"));

    m_fields = new QTreeWidget(this);
    m_fields->setObjectName(QStringLiteral("lvXLSFields"));
    m_fields->setRootIsDecorated(false);
    m_fields->setHeaderLabels({wizardText("excel.page.fields")});
    m_ranges = new QTreeWidget(this);
    m_ranges->setObjectName(QStringLiteral("lvXLSRanges"));
    m_ranges->setRootIsDecorated(false);
    m_ranges->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_ranges->setHeaderLabels({wizardText("excel.page.ranges")});

    auto* utils = new QToolBar(this);
    utils->setObjectName(QStringLiteral("tbXLSUtils"));
    m_autoFillCols = toolButton("tbtXLSAutoFillCols", "excel.page.autoFillCols", utils);
    m_autoFillRows = toolButton("tbtXLSAutoFillRows", "excel.page.autoFillRows", utils);
    m_clearField = toolButton("tbtXLSClearFieldRanges", "excel.page.clearFieldRanges", utils);
    m_clearAll = toolButton("tbtXLSClearAllRanges", "excel.page.clearAllRanges", utils);
    for (QToolButton* b : {m_autoFillCols, m_autoFillRows, m_clearField, m_clearAll})
        utils->addWidget(b);
    auto* rangeTools = m_rangeTools = new QToolBar(this);
    rangeTools->setObjectName(QStringLiteral("tbXLSRanges"));
    m_add = toolButton("tbtXLSAddRange", "excel.page.addRange", rangeTools);
    m_edit = toolButton("tbtXLSEditRange", "excel.page.editRange", rangeTools);
    m_delete = toolButton("tbtXLSDelRange", "excel.page.delRange", rangeTools);
    m_up = toolButton("tbtXLSMoveRangeUp", "excel.page.moveRangeUp", rangeTools);
    m_down = toolButton("tbtXLSMoveRangeDown", "excel.page.moveRangeDown", rangeTools);
    for (QToolButton* b : {m_add, m_edit, m_delete, m_up, m_down})
        rangeTools->addWidget(b);

    // Takes the place of the range list and its toolbar while cells are being picked;
    // enterSelection and leaveSelection swap them.
    m_selectionList = new QTreeWidget(this);
    m_selectionList->setObjectName(QStringLiteral("lvXLSSelection"));
    m_selectionList->setRootIsDecorated(false);
    m_selectionList->setHeaderLabels({wizardText("excel.page.ranges")});
    m_selectionList->hide();

    m_skipCols = new QLineEdit(QStringLiteral("0"), this);
    m_skipCols->setObjectName(QStringLiteral("edXLSSkipCols"));
    m_skipRows = new QLineEdit(QStringLiteral("0"), this);
    m_skipRows->setObjectName(QStringLiteral("edXLSSkipRows"));
    auto* skipColsLabel = new QLabel(wizardText("excel.page.skipCols"), this);
    skipColsLabel->setObjectName(QStringLiteral("laXLSSkipCols"));
    auto* skipRowsLabel = new QLabel(wizardText("excel.page.skipRows"), this);
    skipRowsLabel->setObjectName(QStringLiteral("laXLSSkipRows"));

    auto* side = new QVBoxLayout;
    side->addWidget(utils);
    side->addWidget(m_fields, 1);
    side->addWidget(rangeTools);
    side->addWidget(m_ranges, 1);
    side->addWidget(m_selectionList, 1);
    auto* skips = new QGridLayout;
    skips->addWidget(skipColsLabel, 0, 0);
    skips->addWidget(m_skipCols, 0, 1);
    skips->addWidget(skipRowsLabel, 1, 0);
    skips->addWidget(m_skipRows, 1, 1);
    side->addLayout(skips);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 66, 6, 6);
    layout->addWidget(m_tabs, 3);
    layout->addLayout(side, 1);

    // Text that isn't a number, an empty edit included, converts to 0 and so means that nothing is
    // skipped.
    connect(m_skipCols, &QLineEdit::textChanged, this,
            [this](const QString& t) { setSkipCols(t.trimmed().toInt()); });
    connect(m_skipRows, &QLineEdit::textChanged, this,
            [this](const QString& t) { setSkipRows(t.trimmed().toInt()); });
    connect(m_fields, &QTreeWidget::currentItemChanged, this, [this] { showRanges(); });
    // Which ranges are selected decides both what highlighted() paints and which buttons apply, so
    // both are refreshed.
    connect(m_ranges, &QTreeWidget::itemSelectionChanged, this, [this] {
        repaintGrid();
        updateButtons();
    });
    // A double click bypasses the Edit button, so its enabled state is checked here to keep both
    // ways in under the same condition.
    connect(m_ranges, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_edit->isEnabled())
            editRange();
    });
    // Picked cells carry no sheet of their own; showSelection gives them the current tab's name.
    // They must be dropped before another tab could claim them.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        leaveSelection();
        repaintGrid();
    });
    connect(m_add, &QToolButton::clicked, this, &XlsSourcePage::addRange);
    connect(m_edit, &QToolButton::clicked, this, &XlsSourcePage::editRange);
    connect(m_delete, &QToolButton::clicked, this, &XlsSourcePage::deleteRanges);
    connect(m_up, &QToolButton::clicked, this, [this] { moveRange(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { moveRange(1); });
    connect(m_clearField, &QToolButton::clicked, this, &XlsSourcePage::clearFieldRanges);
    connect(m_clearAll, &QToolButton::clicked, this, &XlsSourcePage::clearAllRanges);
    connect(m_autoFillCols, &QToolButton::clicked, this, [this] { autoFill(true); });
    connect(m_autoFillRows, &QToolButton::clicked, this, [this] { autoFill(false); });
    showModel();
}

XlsSourcePage::~XlsSourcePage() = default;

// Returns null for an index without a tab, -1 included, so callers can pass currentIndex()
// unchecked and test only the result.
QTableWidget* XlsSourcePage::previewGrid(int sheet) const
{
    QWidget* tab = m_tabs->widget(sheet);
    return tab ? qobject_cast<QTableWidget*>(tab) : nullptr;
}

// Run on entering the page. The preview is read only when the source has changed, so coming back
// to the page keeps the grids already filled.
void XlsSourcePage::setUp()
{
    if (m_model.sourceChanged()) {
        buildPreview();
        // Cleared before showModel, which removes all tabs while the flag is set and would throw
        // away the grids just built. If reading throws, this line isn't reached and the next entry
        // tries again.
        m_model.setSourceChanged(false);
    }
    showModel();
    // showModel leaves no current field when the old index is past the end of the new list: field
    // 5 was current and only 3 fields remain. The first field is taken then.
    if (m_fields->topLevelItemCount() > 0 && !m_fields->currentItem()) {
        m_fields->setCurrentItem(m_fields->topLevelItem(0));
        m_fields->setFocus();
    }
}

// Brings the widgets in line with the model. Signals are blocked during the refill, so the ranges
// are shown once at the end and the model isn't written back from half-filled controls.
void XlsSourcePage::showModel()
{
    // Remembered by position, because clear() destroys the items. With no current field, -1
    // becomes 0 and the first one is chosen.
    const int current = std::max(currentField(), 0);
    {
        const QSignalBlocker block(m_fields);
        m_fields->clear();
        for (const ImportWizardModel::ExcelField& f : m_model.excelFields)
            m_fields->addTopLevelItem(new QTreeWidgetItem({f.name}));
        if (current < m_fields->topLevelItemCount())
            m_fields->setCurrentItem(m_fields->topLevelItem(current));
    }
    {
        const QSignalBlocker a(m_skipCols);
        const QSignalBlocker b(m_skipRows);
        m_skipCols->setText(QString::number(m_model.excelSkipCols));
        m_skipRows->setText(QString::number(m_model.excelSkipRows));
    }
    if (m_model.sourceChanged()) {
        // A new file: its preview is read when the page is entered.
        while (m_tabs->count() > 0) {
            QWidget* tab = m_tabs->widget(0);
            // removeTab only takes the page out of the widget and doesn't delete it, hence the
            // explicit delete.
            m_tabs->removeTab(0);
            delete tab;
        }
    }
    showRanges();
}

void XlsSourcePage::setSkipRows(int n)
{
    // Also ends the round trip with the edit: setText below emits textChanged, which calls this
    // method again with the value just stored.
    if (n == m_model.excelSkipRows)
        return;
    m_model.excelSkipRows = n;
    // Compares numbers, not text, so what the user is typing stays as it is: "05" already means 5
    // and isn't rewritten under the cursor.
    if (m_skipRows->text().trimmed().toInt() != n)
        m_skipRows->setText(QString::number(n));
    repaintGrid();
    notify();
}

void XlsSourcePage::setSkipCols(int n)
{
    if (n == m_model.excelSkipCols)
        return;
    m_model.excelSkipCols = n;
    if (m_skipCols->text().trimmed().toInt() != n)
        m_skipCols->setText(QString::number(n));
    repaintGrid();
    notify();
}

// Reads the file into texts without touching a widget; showPreview does the rest. `stop` may be
// empty; when it returns true between rows, the read ends with an XlsFileError.
XlsPreview XlsPreview::read(const QString& fileName, int viewerRows, ImportFormats formats,
                            const std::function<bool()>& stop)
{
    XlsPreview preview;
    preview.workbook = std::make_unique<xls::Workbook>();
    xls::Workbook& workbook = *preview.workbook;
    workbook.setStopCheck(stop);
    workbook.open(fileName);
    // The workbook lives on in the preview, so the caller's callback is taken out again once the
    // file is open.
    workbook.setStopCheck({});
    // A limit outside 1 to 65536 means the full 65536 rows: 500 stays 500, while 0 and 70000 both
    // give 65536.
    const int rows = viewerRows >= 1 && viewerRows <= 65536 ? viewerRows : 65536;
    preview.rows = rows;
    // `formats` is a copy, so showing long times in the short format affects the preview texts
    // alone and not the caller's settings.
    formats.longTimeFormat = formats.shortTimeFormat;
    xls::FormulaEvaluator evaluator(workbook);
    for (int s = 0; s < workbook.sheetCount(); ++s) {
        const xls::Worksheet& sheet = workbook.sheet(s);
        // Added even if the sheet turns out empty, so that positions in `sheets` match the
        // workbook's sheet indexes.
        XlsPreview::Sheet& shown = preview.sheets.emplace_back();
        shown.name = sheet.name;
        for (int r = 0; r < std::min(sheet.rowCount(), rows); ++r) {
            // Asks at rows 0, 256, 512 and so on, which keeps the callback's cost small on long
            // sheets.
            if (stop && (r & 0xFF) == 0 && stop())
                throw xls::XlsFileError(xls::excelText("cancelled", {fileName}));
            const xls::Row* row = sheet.findRow(r);
            if (!row)
                continue;
            for (const xls::Cell& cell : row->cells) {
                // Columns count from 0, so 255 is the last of the grid's 256. Cells beyond the
                // grid are left out here, because fillSlice uses the column as an index into 256
                // widths.
                if (cell.column > 255 || cell.row >= rows)
                    continue;
                QString text;
                // Checked before the type, so a formula cell goes to the evaluator even when its
                // own type is Empty.
                if (cell.formula)
                    text = evaluator.displayText(sheet, cell, formats);
                else if (cell.type != xls::ValueType::Empty)
                    text = workbook.cellText(cell, formats);
                if (!text.isEmpty())
                    shown.cells.push_back({cell.row, cell.column, std::move(text)});
            }
        }
    }
    return preview;
}

// Drops the pending fill before the tabs go, so that no later timer tick works through texts of
// the old file.
void XlsSourcePage::clearPreview()
{
    m_fill.clear();
    if (m_fillTimer)
        m_fillTimer->stop();
    leaveSelection();
    while (m_tabs->count() > 0) {
        QWidget* tab = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete tab;
    }
}

// When the file doesn't exist, the page is left with no tabs and an empty workbook, not with the
// previous file's data.
void XlsSourcePage::buildPreview()
{
    clearPreview();
    m_workbook->clear();
    const QString file = m_model.sourceFileName();
    if (!QFileInfo(file).isFile())
        return;
    showPreview(XlsPreview::read(file, m_model.settings().excelViewerRows, m_model.baseFormats));
}

// Takes over the workbook and the texts of the preview. The grids are created at full size but
// empty, and their cells follow through m_fill.
void XlsSourcePage::showPreview(XlsPreview preview)
{
    clearPreview();
    m_workbook = std::move(preview.workbook);
    // The other methods use m_workbook without a null check, so a preview without a workbook gets
    // an empty one.
    if (!m_workbook)
        m_workbook = std::make_unique<xls::Workbook>();
    QStringList letters;
    for (int c = 1; c <= 256; ++c)
        letters.append(xls::columnLetters(c));
    for (size_t s = 0; s < preview.sheets.size(); ++s) {
        const XlsPreview::Sheet& sheet = preview.sheets[s];
        auto* grid = new QTableWidget(preview.rows, 256);
        grid->setObjectName(QStringLiteral("sgrXLS"));
        grid->setProperty("tag", PreviewGridTag);
        grid->setHorizontalHeaderLabels(letters);
        grid->horizontalHeader()->setDefaultSectionSize(64);
        grid->verticalHeader()->setDefaultSectionSize(16);
        grid->verticalHeader()->setMinimumWidth(30);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setItemDelegate(new XlsPreviewDelegate(*this, int(s), grid));
        // Keys arrive at the grid itself, cell clicks at its viewport and title clicks at the
        // viewports of the two headers, so eventFilter has to watch all four.
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        grid->horizontalHeader()->viewport()->installEventFilter(this);
        grid->verticalHeader()->viewport()->installEventFilter(this);
        m_tabs->addTab(grid, sheet.name);
        // The texts are moved, not copied, into the fill queue. Widths start at 64, the default
        // section size set above, which lets fillSlice tell which columns have grown. A sheet
        // without cells has its tab but nothing to queue.
        if (!sheet.cells.empty())
            m_fill.push_back(SheetFill{int(s), std::move(preview.sheets[s].cells), 0,
                                       std::vector<int>(256, 64)});
    }
    if (m_fill.empty())
        return;
    if (!m_fillTimer) {
        m_fillTimer = new QTimer(this);
        m_fillTimer->setInterval(0);
        connect(m_fillTimer, &QTimer::timeout, this, &XlsSourcePage::fillSlice);
    }
    // The first slice runs at once, so a small workbook is complete without the timer, which
    // starts only if cells remain.
    fillSlice();
    if (isFilling())
        m_fillTimer->start();
}

// Works on the front of m_fill until the time is up or the queue is empty. Each entry remembers in
// `next` where to go on, so a sheet can be spread over many timer ticks.
void XlsSourcePage::fillSlice()
{
    // Cells go in for a few milliseconds at a time; the events that came meanwhile run between.
    constexpr qint64 budgetMs = 15;
    QElapsedTimer clock;
    clock.start();
    const int maxWidth = m_model.settings().excelMaxColWidth;
    while (!m_fill.empty() && clock.elapsed() < budgetMs) {
        SheetFill& fill = m_fill.front();
        QTableWidget* grid = previewGrid(fill.sheet);
        // The tab may have gone since the texts were queued, as showModel removes tabs without
        // emptying m_fill. Such an entry is dropped.
        if (!grid) {
            m_fill.erase(m_fill.begin());
            continue;
        }
        const QFontMetrics metrics(grid->font());
        // The clock is read only between batches of up to 256 cells, so a slice can run somewhat
        // past its budget.
        const size_t end = std::min(fill.cells.size(), fill.next + 256);
        for (; fill.next < end; ++fill.next) {
            XlsPreview::CellText& cell = fill.cells[fill.next];
            int& w = fill.widths[size_t(cell.column)];
            // Widths only grow. With a cap of 200, a text 30 pixels wide asks for 40 and the
            // column stays at 64; one of 250 asks for 260 and gets 200. The text must be measured
            // before the next line moves it away.
            w = std::max(w, std::min(metrics.horizontalAdvance(cell.text) + 10, maxWidth));
            grid->setItem(cell.row, cell.column, new QTableWidgetItem(std::move(cell.text)));
        }
        if (fill.next < fill.cells.size())
            continue;
        // Widths are set once the whole sheet is in, so columns don't jump while it fills; those
        // still at 64 already have that size.
        for (int c = 0; c < 256; ++c) {
            if (fill.widths[size_t(c)] != 64)
                grid->setColumnWidth(c, fill.widths[size_t(c)]);
        }
        m_fill.erase(m_fill.begin());
    }
    if (m_fill.empty() && m_fillTimer)
        m_fillTimer->stop();
}

int XlsSourcePage::currentField() const
{
    QTreeWidgetItem* item = m_fields->currentItem();
    return item ? m_fields->indexOfTopLevelItem(item) : -1;
}

// Points into the model, so a change made through it is a change to the model. Null when no field
// is current, which the callers must check.
std::vector<MapRange>* XlsSourcePage::currentRanges()
{
    const int f = currentField();
    return f >= 0 && f < m_model.excelFields.size() ? &m_model.excelFields[f].ranges : nullptr;
}

QStringList XlsSourcePage::sheetNames() const
{
    QStringList names;
    for (int s = 0; s < m_workbook->sheetCount(); ++s)
        names.append(m_workbook->sheet(s).name);
    return names;
}

// Rebuilds the list from the current field's ranges; item k stands for range k, which the other
// methods rely on. Without a valid `select` nothing is selected afterwards, and highlighted() then
// shows all ranges of the field.
void XlsSourcePage::showRanges(int select)
{
    {
        const QSignalBlocker block(m_ranges);
        m_ranges->clear();
        if (const std::vector<MapRange>* ranges = currentRanges()) {
            for (const MapRange& r : *ranges)
                m_ranges->addTopLevelItem(new QTreeWidgetItem({r.text()}));
        }
        if (select >= 0 && select < m_ranges->topLevelItemCount()) {
            m_ranges->setCurrentItem(m_ranges->topLevelItem(select));
            m_ranges->topLevelItem(select)->setSelected(true);
        }
    }
    repaintGrid();
    notify();
}

void XlsSourcePage::addRange()
{
    std::vector<MapRange>* ranges = currentRanges();
    if (!ranges)
        return;
    // The editor opens on column 1 of the sheet in view. Nothing reaches the model until OK, so
    // Cancel needs no undoing.
    MapRange r;
    r.type = xls::RangeType::Column;
    r.startCol = r.finishCol = 1;
    r.direction = xls::RangeDirection::Ascending;
    if (m_tabs->count() > 0) {
        r.sheet = xls::SheetRef::ByName;
        r.sheetName = m_tabs->tabText(m_tabs->currentIndex());
        r.sheetNumber = m_tabs->currentIndex() + 1;
    }
    if (!XlsRangeEditor::editRange(r, sheetNames(), this))
        return;
    ranges->push_back(r);
    showRanges(int(ranges->size()) - 1);
}

void XlsSourcePage::editRange()
{
    std::vector<MapRange>* ranges = currentRanges();
    QTreeWidgetItem* item = m_ranges->currentItem();
    if (!ranges || !item)
        return;
    const int k = m_ranges->indexOfTopLevelItem(item);
    if (!XlsRangeEditor::editRange((*ranges)[size_t(k)], sheetNames(), this))
        return;
    // Only this item's text changes; a rebuild through showRanges would lose the selection in the
    // list.
    item->setText(0, (*ranges)[size_t(k)].text());
    repaintGrid();
    notify();
}

void XlsSourcePage::deleteRanges()
{
    std::vector<MapRange>* ranges = currentRanges();
    if (!ranges)
        return;
    // Goes from the end, because erasing shifts the ranges behind. With 1 and 3 selected, 3 goes
    // first and range 1 still matches item 1.
    for (int k = m_ranges->topLevelItemCount() - 1; k >= 0; --k) {
        if (m_ranges->topLevelItem(k)->isSelected())
            ranges->erase(ranges->begin() + k);
    }
    showRanges();
}

void XlsSourcePage::moveRange(int by)
{
    std::vector<MapRange>* ranges = currentRanges();
    QTreeWidgetItem* item = m_ranges->currentItem();
    if (!ranges || !item)
        return;
    const int k = m_ranges->indexOfTopLevelItem(item);
    const int to = k + by;
    // Moving the first range up gives -1 and moving the last down gives the size; both leave the
    // order alone.
    if (to < 0 || to >= int(ranges->size()))
        return;
    std::swap((*ranges)[size_t(k)], (*ranges)[size_t(to)]);
    showRanges(to);
}

void XlsSourcePage::clearFieldRanges()
{
    if (std::vector<MapRange>* ranges = currentRanges())
        ranges->clear();
    showRanges();
}

void XlsSourcePage::clearAllRanges()
{
    m_model.clearExcelRanges();
    showRanges();
}

// Gives field i column or row i + 1 of the sheet in view, replacing the ranges of all fields. With
// 5 fields and 3 used columns, the first three get columns 1, 2 and 3 and the last two end up with
// none.
void XlsSourcePage::autoFill(bool columns)
{
    const int s = m_tabs->currentIndex();
    if (s < 0 || s >= m_workbook->sheetCount())
        return;
    const xls::Worksheet& sheet = m_workbook->sheet(s);
    const int used = columns ? sheet.columnCount() : sheet.rowCount();
    for (int i = 0; i < m_model.excelFields.size(); ++i) {
        std::vector<MapRange>& ranges = m_model.excelFields[i].ranges;
        ranges.clear();
        if (i >= used)
            continue;
        MapRange r;
        r.sheet = xls::SheetRef::ByName;
        r.sheetName = sheet.name;
        r.direction = xls::RangeDirection::Ascending;
        if (columns) {
            r.startCol = r.finishCol = i + 1;
        } else {
            r.startRow = r.finishRow = i + 1;
        }
        r.normalize();
        ranges.push_back(r);
    }
    showRanges();
}

// Asked for each cell the grid paints. While picking, the picked ranges count in addition to those
// of the current field.
bool XlsSourcePage::highlighted(int sheet, int column, int row) const
{
    if (m_selecting) {
        const QString caption = m_tabs->tabText(sheet);
        for (const MapRange& r : m_selection) {
            if (r.contains(caption, sheet + 1, column, row))
                return true;
        }
    }
    const int f = currentField();
    if (f < 0 || f >= m_model.excelFields.size())
        return false;
    const std::vector<MapRange>& ranges = m_model.excelFields[f].ranges;
    const QString name = m_tabs->tabText(sheet);
    // Selected ranges narrow the highlight to themselves; with none selected, all ranges of the
    // field are shown.
    const bool anySelected = !m_ranges->selectedItems().isEmpty();
    for (int k = 0; k < int(ranges.size()); ++k) {
        QTreeWidgetItem* item = m_ranges->topLevelItem(k);
        if (anySelected && !(item && item->isSelected()))
            continue;
        if (ranges[size_t(k)].contains(name, sheet + 1, column, row))
            return true;
    }
    return false;
}

// Handles the grid of the current tab only. Returning true keeps the event from the grid;
// returning false leaves it to normal handling.
bool XlsSourcePage::eventFilter(QObject* watched, QEvent* event)
{
    auto* grid = previewGrid(m_tabs->currentIndex());
    if (!grid)
        return false;
    if (event->type() == QEvent::KeyPress && watched == grid) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad comes with KeypadModifier, so that one is let through while
        // Ctrl, Shift and Alt combinations are not.
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            applySelection();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            leaveSelection();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::KeyboardModifiers picking =
        mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const QPoint at = mouse->position().toPoint();
    if (watched == grid->viewport()) {
        const QModelIndex index = grid->indexAt(at);
        if (!index.isValid())
            return false;
        if (!picking) {
            leaveSelection();
            return false;
        }
        // Must come before setCurrentCell: a Shift run starts from the grid's current cell, which
        // the next line moves to the clicked one.
        pickCell(grid, index.column() + 1, index.row() + 1, picking);
        grid->setCurrentCell(index.row(), index.column(), QItemSelectionModel::ClearAndSelect);
        return true;
    }
    const bool columnTitle = watched == grid->horizontalHeader()->viewport();
    if (!columnTitle && watched != grid->verticalHeader()->viewport())
        return false;
    if (!picking)
        return false;
    QHeaderView* header = columnTitle ? grid->horizontalHeader() : grid->verticalHeader();
    const int index = header->logicalIndexAt(at);
    if (index < 0)
        return true;
    enterSelection();
    const int current = columnTitle ? grid->currentColumn() : grid->currentRow();
    if (picking & Qt::ShiftModifier && current >= 0) {
        // Every line from the current one to this one.
        const int step = index >= current ? 1 : -1;
        for (int i = current; i != index + step; i += step) {
            QList<int>& lines = columnTitle ? m_pickedColumns : m_pickedRows;
            lines.removeAll(i + 1);
            lines.append(i + 1);
        }
    } else {
        pickLine(columnTitle, index + 1);
    }
    {
        const QSignalBlocker block(grid);
        // Makes this line the start of the next Shift click. NoUpdate leaves the grid's own
        // selection alone, and a missing row or column falls back to 0.
        if (columnTitle)
            grid->setCurrentCell(std::max(grid->currentRow(), 0), index,
                                 QItemSelectionModel::NoUpdate);
        else
            grid->setCurrentCell(index, std::max(grid->currentColumn(), 0),
                                 QItemSelectionModel::NoUpdate);
    }
    showSelection();
    return true;
}

void XlsSourcePage::pickCell(QTableWidget* grid, int column, int row,
                             Qt::KeyboardModifiers modifiers)
{
    enterSelection();
    const QPair<int, int> cell{column, row};
    if (modifiers & Qt::ControlModifier) {
        // Ends any Shift run. Cells count from 1, so {0, 0} stands for no anchor.
        m_shiftAnchor = {0, 0};
        // A toggle: removeAll returns how many it removed, and 0 means the cell wasn't picked yet.
        if (!m_pickedCells.removeAll(cell))
            m_pickedCells.append(cell);
    } else {
        // Shift: the cells from where the Shift run started to this one, along its column or
        // row; moving back towards the start shrinks the run.
        if (m_shiftAnchor.first < 1) {
            m_shiftAnchor = {grid->currentColumn() + 1, grid->currentRow() + 1};
            m_shiftCells.clear();
        }
        const auto [fromColumn, fromRow] = m_shiftAnchor;
        // A run must stay in one column or one row. Otherwise the picks stay as they were and the
        // anchor is dropped; the caller then makes the clicked cell current, so the next Shift
        // click starts from there.
        if (fromColumn < 1 || fromRow < 1 || (fromColumn != column && fromRow != row)) {
            m_shiftAnchor = {0, 0};
            return;
        }
        // Takes back what this run added before laying it out anew. From column 2, row 3, a Shift
        // click on row 6 picks rows 3 to 6; one on row 4 then leaves rows 3 and 4.
        for (const QPair<int, int>& c : std::as_const(m_shiftCells))
            m_pickedCells.removeAll(c);
        m_shiftCells.clear();
        const int length = std::max(std::abs(column - fromColumn), std::abs(row - fromRow));
        const int stepColumn = column > fromColumn ? 1 : column < fromColumn ? -1 : 0;
        const int stepRow = row > fromRow ? 1 : row < fromRow ? -1 : 0;
        for (int k = 0; k <= length; ++k) {
            const QPair<int, int> at{fromColumn + k * stepColumn, fromRow + k * stepRow};
            // Only cells the run itself adds are noted in m_shiftCells, so one picked earlier with
            // Ctrl stays picked when the run shrinks.
            if (!m_pickedCells.contains(at)) {
                m_pickedCells.append(at);
                m_shiftCells.append(at);
            }
        }
    }
    showSelection();
}

void XlsSourcePage::pickLine(bool column, int index)
{
    QList<int>& lines = column ? m_pickedColumns : m_pickedRows;
    if (!lines.removeAll(index))
        lines.append(index);
}

// Rebuilds m_selection from the picks: cells first, then columns, then rows. It may end up empty
// when the last pick is taken back, and picking mode still goes on.
void XlsSourcePage::showSelection()
{
    // Neighbouring cells of a column join into one range.
    QList<QPair<int, int>> cells = m_pickedCells;
    // Sorts by column and then row, which brings vertical neighbours together. Rows 3 and 4 of
    // column 2 plus row 3 of column 3 give two ranges; cells side by side in a row don't join. A
    // copy is sorted, so m_pickedCells keeps its order.
    std::sort(cells.begin(), cells.end());
    const QString caption = m_tabs->tabText(m_tabs->currentIndex());
    auto onSheet = [&caption](MapRange r) {
        r.sheet = xls::SheetRef::ByName;
        r.sheetName = caption;
        r.normalize();
        return r;
    };
    m_selection.clear();
    for (int k = 0; k < cells.size();) {
        int last = k;
        while (last + 1 < cells.size() && cells[last + 1].first == cells[k].first &&
               cells[last + 1].second == cells[last].second + 1)
            ++last;
        MapRange r;
        r.startCol = r.finishCol = cells[k].first;
        r.startRow = cells[k].second;
        r.finishRow = cells[last].second;
        // A single cell has no direction to run in, so only a range of two or more cells gets one.
        r.direction = last > k ? xls::RangeDirection::Ascending : xls::RangeDirection::None;
        m_selection.push_back(onSheet(r));
        k = last + 1;
    }
    for (int c : m_pickedColumns) {
        MapRange r;
        r.startCol = r.finishCol = c;
        r.direction = xls::RangeDirection::Ascending;
        m_selection.push_back(onSheet(r));
    }
    for (int row : m_pickedRows) {
        MapRange r;
        r.startRow = r.finishRow = row;
        r.direction = xls::RangeDirection::Ascending;
        m_selection.push_back(onSheet(r));
    }
    m_selectionList->clear();
    for (const MapRange& r : m_selection)
        m_selectionList->addTopLevelItem(new QTreeWidgetItem({r.text()}));
    if (m_selectionList->topLevelItemCount() > 0)
        m_selectionList->setCurrentItem(m_selectionList->topLevelItem(0));
    repaintGrid();
}

void XlsSourcePage::enterSelection()
{
    if (m_selecting)
        return;
    m_selecting = true;
    m_ranges->hide();
    m_rangeTools->hide();
    m_selectionList->show();
}

// Clears the picks in any case, but swaps the lists back only if picking was on, so it can be
// called at any time.
void XlsSourcePage::leaveSelection()
{
    m_shiftAnchor = {0, 0};
    m_shiftCells.clear();
    m_pickedCells.clear();
    m_pickedColumns.clear();
    m_pickedRows.clear();
    m_selection.clear();
    m_selectionList->clear();
    if (!m_selecting)
        return;
    m_selecting = false;
    m_selectionList->hide();
    m_ranges->show();
    m_rangeTools->show();
    repaintGrid();
}

void XlsSourcePage::applySelection()
{
    std::vector<MapRange>* ranges = currentRanges();
    if (!ranges || m_selection.empty())
        return;
    // The picked ranges take the place of the ranges selected in the list.
    for (int k = m_ranges->topLevelItemCount() - 1; k >= 0; --k) {
        if (m_ranges->topLevelItem(k)->isSelected())
            ranges->erase(ranges->begin() + k);
    }
    // Taken after the erasing, so it is the index of the first new range. With 4 ranges, 1 of them
    // selected and 2 picked, it is 3, and the new ones are 3 and 4, at the end of the list.
    const int first = int(ranges->size());
    ranges->insert(ranges->end(), m_selection.begin(), m_selection.end());
    // Only after the insert, since it empties m_selection.
    leaveSelection();
    showRanges(first);
}

void XlsSourcePage::updateButtons()
{
    const bool field = currentField() >= 0;
    // Edit and the move buttons work on the current item, Delete on the selected ones; the two can
    // differ, so each has its own test.
    const bool range = field && m_ranges->currentItem();
    const int k = range ? m_ranges->indexOfTopLevelItem(m_ranges->currentItem()) : -1;
    m_add->setEnabled(field);
    m_edit->setEnabled(range);
    m_delete->setEnabled(!m_ranges->selectedItems().isEmpty());
    m_up->setEnabled(range && k > 0);
    m_down->setEnabled(range && k < m_ranges->topLevelItemCount() - 1);
    m_clearField->setEnabled(field && m_ranges->topLevelItemCount() > 0);
    // Looks at the whole model, because Clear All can have work to do even when the current field
    // has no ranges.
    m_clearAll->setEnabled(m_model.excelHasRanges());
    m_autoFillCols->setEnabled(m_tabs->count() > 0 && m_fields->topLevelItemCount() > 0);
    m_autoFillRows->setEnabled(m_autoFillCols->isEnabled());
}

// Repaints only the grid in view; the handler for a tab change calls this for the grid that comes
// up.
void XlsSourcePage::repaintGrid()
{
    if (QTableWidget* grid = previewGrid(m_tabs->currentIndex()))
        grid->viewport()->update();
}

// Ends each change of ranges or skip counts. The buttons are brought up to date before the
// optional `changed` callback runs.
void XlsSourcePage::notify()
{
    updateButtons();
    if (changed)
        changed();
}

} // namespace calvenor::importer
