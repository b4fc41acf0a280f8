#pragma once

#include "sqledit/gridexport/GridCellStyle.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

class QIODevice;

namespace calvenor::sqledit {

class GridStyleManager;

// The export types: the registry's keys.
enum class GridExportType
{
    Xls = 1,
    Html = 2,
    Xml = 3,
    Text = 4
};

class GridCellCache;
class GridSeparatorReceiver;

// The cell table every grid export writer fills. Cells are addressed (column, row), both 0-based.
// A walker first sets the table size, then fills cells in any order, then calls writeOutput()
// once.
class GridExportProvider
{
public:
    explicit GridExportProvider(QString fileName);
    virtual ~GridExportProvider();
    GridExportProvider(const GridExportProvider&) = delete;
    GridExportProvider& operator=(const GridExportProvider&) = delete;

    const QString& fileName() const { return m_fileName; }
    GridStyleManager& styles() const { return *m_styles; }

    virtual void writeOutput() = 0;
    // The style of a cell; null where the writer has none for it.
    virtual const GridCellStyle* cellStyleAt(int col, int row) = 0;
    virtual const GridCellStyle& styleAt(int index);
    virtual int addStyle(const GridCellStyle& style);
    virtual void putDouble(int col, int row, double value) = 0;
    virtual void putInteger(int col, int row, qint32 value) = 0;
    virtual void putText(int col, int row, const QByteArray& text) = 0;
    virtual void putWideText(int col, int row, const QString& text) = 0;
    virtual void applyStyleIndex(int col, int row, int index) = 0;
    virtual void copyCellStyle(int col, int row, int srcCol, int srcRow) = 0;
    virtual void applyStyle(int col, int row, const GridCellStyle& style)
    {
        applyStyleIndex(col, row, addStyle(style));
    }
    virtual void styleArea(int col, int row, int height, int width, int index) = 0;
    virtual void mergeArea(int col, int row, int height, int width) = 0;
    virtual void putValue(int col, int row, const QVariant& value) = 0;
    virtual void setColSize(int col, int width) = 0;
    virtual void setBaseStyle(const GridCellStyle& style) = 0;
    virtual void setTableSize(int cols, int rows, bool showLines) = 0;
    virtual void setRowSize(int row, int height) = 0;

    // The optional contracts: null when the writer does not take them.
    virtual GridCellCache* cellCache() { return nullptr; }
    virtual GridSeparatorReceiver* separatorReceiver() { return nullptr; }

private:
    QString m_fileName;
    GridStyleManager* m_styles;
};

// A writer whose cell may hold a whole nested table (a detail grid).
class GridCellCache
{
public:
    virtual ~GridCellCache() = default;
    virtual void writeBody(QIODevice& out) = 0;
    virtual void writeStyles(QIODevice& out) = 0;
    virtual void clearCellCache(int col, int row) = 0;
    virtual void setCellCache(int col, int row, std::shared_ptr<GridExportProvider> cache) = 0;
};

// A writer that takes separator texts (the text writer): called once per text, in order.
class GridSeparatorReceiver
{
public:
    virtual ~GridSeparatorReceiver() = default;
    virtual void addSeparator(const QString& text) = 0;
};

} // namespace calvenor::sqledit
