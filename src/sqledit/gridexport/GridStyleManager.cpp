/*
 * Keeps one process-wide list of style managers, looked up by exact file name and counted by
 * reference, so that writers of the same file number their styles alike. Each acquire needs its
 * release, as the last one destroys the manager. Styles are compared by content and are not
 * removed or reordered, so an index from addStyle holds for the manager's life.
 */
#include "sqledit/gridexport/GridStyleManager.h"

#include "sqledit/gridexport/GridExportError.h"

#include <algorithm>
#include <memory>

namespace calvenor::sqledit {

namespace {

std::vector<std::unique_ptr<GridStyleManager>>& liveManagers()
{
    static std::vector<std::unique_ptr<GridStyleManager>> managers;
    return managers;
}

} // namespace

GridStyleManager* GridStyleManager::acquire(const QString& fileName)
{
    for (const auto& m : liveManagers()) {
        if (m->m_fileName == fileName) {
            m->addStyle(defaultCellStyle());
            ++m->m_references;
            return m.get();
        }
    }
    // The new manager starts with one reference; unique_ptr keeps its address fixed while the list
    // grows or shrinks.
    liveManagers().push_back(std::unique_ptr<GridStyleManager>(new GridStyleManager(fileName)));
    return liveManagers().back().get();
}

void GridStyleManager::release(GridStyleManager* manager)
{
    if (!manager || --manager->m_references > 0)
        return;
    auto& list = liveManagers();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [manager](const auto& m) { return m.get() == manager; }),
               list.end());
}

int GridStyleManager::addStyle(const GridCellStyle& style)
{
    GridCellStyle copy = style;
    copy.updateHash();
    const QByteArray bytes = copy.bytes();
    for (size_t i = 0; i < m_styles.size(); ++i) {
        if (m_styles[i].hash == copy.hash && m_styles[i].bytes() == bytes)
            return int(i);
    }
    m_styles.push_back(copy);
    return int(m_styles.size()) - 1;
}

const GridCellStyle& GridStyleManager::style(int index) const
{
    if (index < 0 || index >= styleCount())
        throw GridExportDataError(QStringLiteral("Invalid style index %1").arg(index));
    // The reference holds only until addStyle appends another style.
    return m_styles[size_t(index)];
}

} // namespace calvenor::sqledit
