#pragma once

#include "export/RtfStyleLists.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace calvenor::exporter {

// The painted sample of an RTF style: background, highlight and "Aa Zz" in the style's font.
class RtfSample : public QWidget
{
    Q_OBJECT
public:
    explicit RtfSample(QWidget* parent = nullptr);
    void setStyle(const RtfStyle* style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const RtfStyle* m_style = nullptr;
};

// The "Data Styles" tab of the RTF page: the base and strip style lists with the strip
// toolbar, the font, colour, flag and alignment controls and the sample. It edits the lists of
// an RtfStyleLists; every control does nothing without a current row.
class RtfStyleEditor : public QWidget
{
    Q_OBJECT
public:
    using ColorChooser = std::function<std::optional<QColor>(const QColor& current)>;
    using FileChooser = std::function<QString(bool save, const QString& filter)>;

    RtfStyleEditor(RtfStyleLists& lists, QWidget* parent = nullptr);
    void setColorChooser(ColorChooser choose) { m_chooseColor = std::move(choose); }
    void setFileChooser(FileChooser choose) { m_chooseFile = std::move(choose); }
    void setResetQuestion(std::function<bool()> ask) { m_askReset = std::move(ask); }

    // The Strip Styles tab, under whose list the owner puts the strip-type choice.
    QWidget* stripsTab() const { return m_stripsTab; }
    RtfSample* sample() const { return m_sample; }
    void refresh();

private:
    QWidget* createStripsTab();
    void fillList(RtfStyleLists::List list);
    void selectInWidget(RtfStyleLists::List list);
    void takeSelection(RtfStyleLists::List list);
    void showStyle();
    void changed();
    void pickColor(const std::function<ExportColor&(RtfStyle&)>& field);
    void updateStripToolbar();

    RtfStyleLists& m_lists;
    ColorChooser m_chooseColor;
    FileChooser m_chooseFile;
    std::function<bool()> m_askReset;
    bool m_showing = false;

    QTabWidget* m_listTabs = nullptr;
    std::array<QTreeWidget*, 2> m_listWidgets{};
    QWidget* m_stripsTab = nullptr;
    QWidget* m_controls = nullptr;
    RtfSample* m_sample = nullptr;
    QComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QToolButton* m_bold = nullptr;
    QToolButton* m_italic = nullptr;
    QToolButton* m_underline = nullptr;
    QToolButton* m_strikeOut = nullptr;
    std::array<QToolButton*, 4> m_align{}; // left, center, right, fill
    QCheckBox* m_allowBackground = nullptr;
    QCheckBox* m_allowHighlight = nullptr;
    QList<std::pair<QToolButton*, std::function<ExportColor(const RtfStyle&)>>> m_swatches;
    QPushButton* m_resetItem = nullptr;
    QPushButton* m_resetAll = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_del = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QToolButton* m_load = nullptr;
    QToolButton* m_save = nullptr;
};

} // namespace calvenor::exporter
