#pragma once

#include "export/StripStyleList.h"
#include "export/writers/RtfExporter.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace calvenor::exporter {

// The two style lists of the RTF "Data Styles" tab without widgets: the four base styles
// (header lines, caption row, data rows, footer lines; several may be selected) and the strip
// styles (one at a time), with the row being edited. An edit goes into the current row's style
// and, when several rows are selected, the same property into every other selected row.
class RtfStyleLists
{
public:
    enum List
    {
        Base,
        Strips,
    };
    static constexpr int kBaseCount = 4;
    static constexpr int kCaptionRow = 1;

    void setOptions(const RtfOptions& options);
    // Takes other styles keeping the selection (the strip list is filled anew when the
    // number of strip styles differs).
    void assignData(const RtfOptions& options);
    // The base and strip styles into the writer's options.
    void applyTo(RtfOptions& options) const;
    // "HEADER", "CAPTION", "DATA", "FOOTER".
    static QString baseCaption(int row);

    RtfStripStyleList& strips() { return m_strips; }
    const RtfStripStyleList& strips() const { return m_strips; }

    int rowCount(List list) const;
    QString caption(List list, int row) const;
    RtfStyle& style(List list, int row);
    const RtfStyle& style(List list, int row) const;
    bool isSelected(List list, int row) const;
    QList<int> selectedRows(List list) const;
    // Selecting a row makes it current; deselecting the current one makes the first selected
    // row current.
    void setSelected(List list, int row, bool selected);
    void selectOnly(List list, int row);

    List currentList() const { return m_list; }
    void setCurrentList(List list) { m_list = list; }
    int currentRow() const { return currentRow(m_list); }
    int currentRow(List list) const;
    RtfStyle* currentStyle();
    const RtfStyle* currentStyle() const;

    // The value of `get` on the current row when every selected row has it, else nothing.
    template <typename T>
    std::optional<T> shared(const std::function<T(const RtfStyle&)>& get) const
    {
        const RtfStyle* cur = currentStyle();
        if (!cur)
            return std::nullopt;
        const T value = get(*cur);
        for (int r : selectedRows(m_list))
            if (!(get(style(m_list, r)) == value))
                return std::nullopt;
        return value;
    }
    std::optional<QString> sharedFontName() const;

    // --- editing (nothing happens without a current row) ---
    void edit(const std::function<void(RtfStyle&)>& change);
    // The size box's text: a number, else 10.
    void setFontSizeText(const QString& text);
    // An alignment button: left always gives left; center, right and fill give their value
    // when pressed down and left when released.
    void pressAlignment(RtfTextAlignment button, bool down);
    // The selected rows to their defaults (the CAPTION base row bold and centred).
    void resetItem();
    // Every row of the current list; the row at the current row's place is selected again.
    void resetAll();
    // Every row of both lists, without asking.
    void resetAllLists();

private:
    void resetRow(List list, int row);
    std::array<RtfStyle, kBaseCount> m_base;
    std::array<bool, kBaseCount> m_baseSelected{};
    int m_baseCurrent = -1;
    RtfStripStyleList m_strips;
    List m_list = Base;
};

} // namespace calvenor::exporter
