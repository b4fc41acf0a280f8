#pragma once

#include "export/xls/XlsConstants.h"

#include <QDialog>
#include <QWidget>

namespace calvenor::exporter {

// The grid of swatches of the palette colour picker: the first 40 palette colours, eight to a
// row, each in a 22-pixel square; the chosen one sits in a sunken frame. A press selects, a
// double click selects and accepts the window, the hint names the colour under the pointer.
class XlsColorGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCell = 22;
    static constexpr int kColumns = 8;
    static constexpr int kShown = 40;
    static constexpr int kPaletteSize = 56;

    explicit XlsColorGrid(QWidget* parent = nullptr);
    int selected() const { return m_selected; }
    void setSelected(int index);
    // The cell at a point of the grid, or -1 outside the cells shown.
    static int cellAt(QPoint pos);
    // The hint of a cell: the colour's name.
    static QString colorName(int cell);

signals:
    void chosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_selected = 0;
    int m_hovered = -1;
};

// The modal "Choose a color" window.
class XlsColorPicker : public QDialog
{
    Q_OBJECT
public:
    explicit XlsColorPicker(XlsColor color, QWidget* parent = nullptr);
    XlsColor color() const;
    XlsColorGrid* grid() const { return m_grid; }

    // Shows the window modally; the chosen colour after OK, else `color` unchanged.
    static XlsColor choose(XlsColor color, QWidget* parent = nullptr);

private:
    XlsColorGrid* m_grid;
};

} // namespace calvenor::exporter
