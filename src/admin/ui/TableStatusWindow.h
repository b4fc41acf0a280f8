#pragma once

#include <QWidget>

class QChartView;
class QLabel;
class QSplitter;
class QTreeWidget;

namespace calvenor::session {
class Session;
}
namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::admin {

struct TableStatus;

// "Table Status": the tables of one database with type, rows, data and index sizes (whole KB),
// dates and comments; five status panels with the totals; a bar chart of each table's data
// plus index size (the 20 largest tables and one bar for the others when there are more).
class TableStatusWindow : public QWidget
{
    Q_OBJECT
public:
    // An empty database name lists the connection's current database; the window reads it
    // (readTableStatus) and shows it.
    TableStatusWindow(session::Session& session, const QString& databaseName,
                      QWidget* parent = nullptr);

    // Shows a status read by readTableStatus (on any thread) in the list, chart and panels.
    void showStatus(const TableStatus& status);

    static TableStatusWindow* show(session::Session& session, widgets::DocumentHost& host,
                                   const QString& databaseName);

    QTreeWidget* list() const { return m_list; }
    QChartView* chart() const { return m_chart; }
    QStringList panelTexts() const;

private:
    QTreeWidget* m_list;
    QSplitter* m_splitter = nullptr;
    QChartView* m_chart = nullptr;
    QString m_database;
    QList<QLabel*> m_panels;
};

} // namespace calvenor::admin
