#pragma once

#include "export/XlsFormatLists.h"

#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace calvenor::exporter {

// The painted sample of an Excel cell format: fill, "Aa Zz" in the format's font and borders.
class XlsSampleCell : public QWidget
{
    Q_OBJECT
public:
    explicit XlsSampleCell(QWidget* parent = nullptr);
    // Shown until changed; null paints an empty box.
    void setFormat(const XlsFormat* format);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const XlsFormat* m_format = nullptr;
};

// The "Data format" tab of the Excel page: the Fields, Options and Styles lists with the
// strip-style toolbar, the font, border, fill and aggregate controls and the sample cell. It
// edits the lists of an XlsFormatLists; every control does nothing without a current format.
class XlsFormatEditor : public QWidget
{
    Q_OBJECT
public:
    // Opens the palette picker on a colour and returns the chosen one (the given one when
    // cancelled).
    using PaletteChooser = std::function<XlsColor(XlsColor current, QWidget* parent)>;
    // Asks for a style file: save or open, with the filter; empty when cancelled.
    using FileChooser = std::function<QString(bool save, const QString& filter)>;

    XlsFormatEditor(XlsFormatLists& lists, QWidget* parent = nullptr);
    void setPaletteChooser(PaletteChooser choose) { m_choosePalette = std::move(choose); }
    void setFileChooser(FileChooser choose) { m_chooseFile = std::move(choose); }
    // The reset-all question; returns true to reset. By default a message box.
    void setResetQuestion(std::function<bool()> ask) { m_askReset = std::move(ask); }

    // The Styles tab, under whose list the owner puts the strip-type choice.
    QWidget* stylesTab() const { return m_stylesTab; }
    XlsSampleCell* sample() const { return m_sample; }

    // Fills the lists and the controls again from the XlsFormatLists.
    void refresh();
    // Loads the controls from the current format of the XlsFormatLists.
    void showCurrent() { showFormat(); }
    // Moves the font, border and fill tabs into `tabs` (after its first tab) and the sample
    // into `sampleLayout`, for the extra cells' editor; takeBackFormatTabs returns them.
    void lendFormatTabs(QTabWidget* tabs, QBoxLayout* sampleLayout);
    void takeBackFormatTabs();

private:
    QWidget* createFontTab();
    QWidget* createBordersTab();
    QWidget* createFillTab();
    QWidget* createAggregateTab();
    QWidget* createStylesTab();
    void fillList(XlsFormatLists::List list);
    void takeSelection(XlsFormatLists::List list);
    void selectInWidget(XlsFormatLists::List list);
    void showFormat();
    void updateStyleToolbar();
    void changed();
    void pickColor(const std::function<XlsColor&(XlsFormat&)>& field);
    QToolButton* colorButton(QWidget* parent, const char* name,
                             std::function<XlsColor(const XlsFormat&)> field);
    QToolButton* toggle(QWidget* parent, const char* name, const QString& text);

    XlsFormatLists& m_lists;
    PaletteChooser m_choosePalette;
    FileChooser m_chooseFile;
    std::function<bool()> m_askReset;
    bool m_showing = false;

    QTabWidget* m_listTabs = nullptr;
    std::array<QTreeWidget*, 3> m_listWidgets{};
    QWidget* m_stylesTab = nullptr;
    QTabWidget* m_editTabs = nullptr;
    QBoxLayout* m_sampleHome = nullptr;
    std::array<QWidget*, 3> m_formatTabs{};
    QStringList m_formatTitles;
    int m_lastDataTab = 0;
    int m_lastCellTab = 1;
    QTabWidget* m_lentTo = nullptr;
    QWidget* m_aggregateTab = nullptr;
    XlsSampleCell* m_sample = nullptr;
    QComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QToolButton* m_bold = nullptr;
    QToolButton* m_italic = nullptr;
    QToolButton* m_strikeOut = nullptr;
    QList<QToolButton*> m_underline;  // single, single accounting, double, double accounting
    QList<QToolButton*> m_horizontal; // left, center, right, fill
    QList<QToolButton*> m_vertical;   // top, center, bottom
    std::array<QToolButton*, 4> m_borderToggles{};
    std::array<QComboBox*, 4> m_borderStyles{};
    QComboBox* m_pattern = nullptr;
    QButtonGroup* m_aggregate = nullptr;
    QList<std::pair<QToolButton*, std::function<XlsColor(const XlsFormat&)>>> m_swatches;
    QPushButton* m_resetItem = nullptr;
    QPushButton* m_resetAll = nullptr;
    QToolButton* m_addStyle = nullptr;
    QToolButton* m_delStyle = nullptr;
    QToolButton* m_upStyle = nullptr;
    QToolButton* m_downStyle = nullptr;
    QToolButton* m_loadStyle = nullptr;
    QToolButton* m_saveStyle = nullptr;
};

} // namespace calvenor::exporter
