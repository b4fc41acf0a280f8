#pragma once

#include "import/ImportWizardModel.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;
class QTreeWidget;

namespace calvenor::importer {

// A wizard page that maps destination columns to source fields by name: the unmapped destination
// columns, the fields of the source, the map (column, "=", field) and the Add, Auto fill, Remove
// and Clear buttons, over the SourceFieldMap of the model.
class FieldMapPage : public QWidget
{
    Q_OBJECT
public:
    // Object names of the page's controls.
    struct Names
    {
        const char* page;
        const char* dataSet;
        const char* source;
        const char* map;
        const char* mapCaptionId; // string-table id of the map's third column
        const char* add;
        const char* autoFill;
        const char* remove;
        const char* clear;
    };
    FieldMapPage(const Names& names, SourceFieldMap& lists, QStringList columns,
                 QWidget* parent = nullptr);

    QLabel* stepLabel() const { return m_step; }
    QTreeWidget* dataSetList() const { return m_dataSet; }
    QTreeWidget* sourceList() const { return m_source; }
    QTreeWidget* mapList() const { return m_map; }
    // The page's option check box (created on first call).
    QCheckBox* addOption(const char* name, const QString& caption);

    // New source fields (the caption of their column: the file's name without folder); the map
    // is kept.
    void setSourceFields(const QStringList& fields, const QString& caption);
    // The lists as the model holds them.
    void showLists();
    // Called after every change of the lists or of their selection.
    std::function<void()> changed;

private:
    void updateButtons();
    void added();
    void autoFilled();
    void removed();
    void cleared();
    void notify();

    SourceFieldMap& m_lists;
    QStringList m_columns;
    QLabel* m_step = nullptr;
    QTreeWidget* m_dataSet = nullptr;
    QTreeWidget* m_source = nullptr;
    QTreeWidget* m_map = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_autoFill = nullptr;
    QToolButton* m_remove = nullptr;
    QToolButton* m_clear = nullptr;
    QCheckBox* m_option = nullptr;
};

} // namespace calvenor::importer
