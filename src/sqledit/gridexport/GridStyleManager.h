#pragma once

#include "sqledit/gridexport/GridCellStyle.h"

#include <QString>

#include <vector>

namespace calvenor::sqledit {

// The registered cell styles of one output file; every writer for that file name shares it (a
// nested table writes into its parent's file with the parent's styles). The index of a style in
// the list is its style index everywhere.
class GridStyleManager
{
public:
    // The live manager of the file name with its count raised (and the default style
    // registered in it), or a new one with an empty style list.
    static GridStyleManager* acquire(const QString& fileName);
    // Lowers the count; at zero the manager goes.
    static void release(GridStyleManager* manager);

    // Index of the first registered style with the same bytes, or of the appended copy.
    int addStyle(const GridCellStyle& style);
    const GridCellStyle& style(int index) const; // index must be valid
    int styleCount() const { return int(m_styles.size()); }
    const QString& fileName() const { return m_fileName; }
    int references() const { return m_references; }

private:
    explicit GridStyleManager(QString fileName) : m_fileName(std::move(fileName)) {}

    QString m_fileName;
    std::vector<GridCellStyle> m_styles;
    int m_references = 1;
};

} // namespace calvenor::sqledit
