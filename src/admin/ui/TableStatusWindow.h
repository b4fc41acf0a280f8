#pragma once

#include <QWidget>

class QChartView;
class QLabel;
class QTreeWidget;

namespace calvenor::session {
class Session;
}
namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::admin {

// "Table Status": the tables of one database with type, rows, data and index sizes (whole KB),
// dates and comments; five status panels with the totals; a bar chart of each table's data
// plus index size.
class TableStatusWindow : public QWidget
{
    Q_OBJECT
public:
    // An empty database name lists the connection's current database.
    TableStatusWindow(session::Session& session, const QString& databaseName,
                      QWidget* parent = nullptr);

    static TableStatusWindow* show(session::Session& session, widgets::DocumentHost& host,
                                   const QString& databaseName);

    QTreeWidget* list() const { return m_list; }
    QChartView* chart() const { return m_chart; }
    QStringList panelTexts() const;

private:
    QTreeWidget* m_list;
    QChartView* m_chart = nullptr;
    QList<QLabel*> m_panels;
};

} // namespace calvenor::admin
