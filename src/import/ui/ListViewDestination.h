#pragma once

#include "import/ImportDestination.h"

#include <QPointer>

class QTreeWidget;
class QTreeWidgetItem;

namespace calvenor::importer {

// Imports into a list view: a column is named by its header caption (ignoring case), column 0
// is an item's caption and column k its k-th sub-item. Inserted rows are appended as items.
// The destination lives as long as its view.
class ListViewDestination : public Destination
{
    Q_OBJECT
public:
    explicit ListViewDestination(QTreeWidget* view);

    QTreeWidget* view() const;

    int columnIndex(const QString& name) const override;
    int columnCount() const override;
    QString columnName(int index) const override;
    void beginRun(const RunSettings& settings) override;
    void disableUpdates() override;
    void enableUpdates() override;
    bool locate(const QList<int>& columns, const QStringList& values, bool caseSensitive) override;
    void insertRow() override;
    void editRow() override {}
    void deleteRow() override;
    void writeValue(int column, const QString& text) override;
    PostResult postRow() override { return PostResult::Done; }
    void cancelRow() override {}

private:
    QPointer<QTreeWidget> m_view;
    QTreeWidgetItem* m_current = nullptr;
};

} // namespace calvenor::importer
