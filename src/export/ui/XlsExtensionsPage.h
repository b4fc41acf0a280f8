#pragma once

#include "export/XlsExtensionTree.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace calvenor::exporter {

// The "Extensions" tab of the Excel page: the tree of hyperlinks, notes, charts with their series,
// extra cells and merged ranges with its Add and Delete buttons, and beside it the editor page of
// the selected node, which writes every change straight into the node's item.
class XlsExtensionsPage : public QWidget
{
    Q_OBJECT
    using Kind = XlsExtensionTree::Kind;

public:
    using PaletteChooser = std::function<XlsColor(XlsColor current, QWidget* parent)>;
    using ColorChooser = std::function<std::optional<QColor>(const QColor& current)>;

    XlsExtensionsPage(XlsExtensionTree& tree, QWidget* parent = nullptr);
    void setPaletteChooser(PaletteChooser choose) { m_choosePalette = std::move(choose); }
    void setColorChooser(ColorChooser choose) { m_chooseColor = std::move(choose); }

    // Builds the tree again from the XlsExtensionTree and shows the selected node.
    void refresh();
    // The names the chart's category box and the series' column box offer.
    void setColumnNames(const QStringList& names);
    // The extra cell's editor: the cell format tabs join it after its "Base" tab.
    QTabWidget* cellTabs() const { return m_cellTabs; }
    QBoxLayout* cellSampleLayout() const { return m_cellSample; }
    // The format of the selected extra cell, or null.
    XlsFormat* selectedCellFormat();

signals:
    // Another node was selected (the cell format editor follows it).
    void selectionChanged();

private:
    QWidget* createHyperlinkPage();
    QWidget* createNotePage();
    QWidget* createCellPage();
    QWidget* createMergedPage();
    QWidget* createChartPage();
    QWidget* createSeriesPage();
    // The chart of the selected chart node (not of its series folder or a series), or null.
    XlsChart* selectedChart();
    // The tree item of folder `kind`.
    QTreeWidgetItem* folderItem(Kind kind) const;
    // A whole-number edit: read on leaving it (and on Enter), kept to the field's `bits` low
    // bits, shown again when the stored value reads differently.
    QLineEdit* wholeNumberEdit(QWidget* parent, const char* name, int bits,
                               std::function<int&()> field);
    void takeSelection();
    void showSelected();
    void updateCaption();
    template <typename T> T* selectedItem();

    XlsExtensionTree& m_tree;
    PaletteChooser m_choosePalette;
    ColorChooser m_chooseColor;
    bool m_showing = false;
    QList<std::function<void()>> m_loaders;

    QTreeWidget* m_view = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_del = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTabWidget* m_cellTabs = nullptr;
    QBoxLayout* m_cellSample = nullptr;
    QList<QWidget*> m_pageWidgets;
    // Note controls with enabling rules.
    QList<QRadioButton*> m_gradientKinds;
    // The note's underline, horizontal and vertical buttons.
    std::array<QList<QToolButton*>, 3> m_noteButtons;
    QLabel* m_transparencyLabel = nullptr;
    QLineEdit* m_cellDateFormat = nullptr;
    QLineEdit* m_cellNumericFormat = nullptr;
    QComboBox* m_categoryColumn = nullptr;
    QComboBox* m_seriesColumn = nullptr;
};

} // namespace calvenor::exporter
