#pragma once

#include <QPointer>
#include <QWidget>

class QChartView;
class QLabel;
class QTreeWidget;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}
namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::admin {

// "Table Status": the tables of one database with type, rows, data and index sizes (whole KB),
// dates and comments; five status panels with the totals; a bar chart of each table's data
// plus index size. The statement runs in the background on a reader connection: the list shows
// "Loading..." until its rows arrive, and closing the window stops it.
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
    // The rows are still being read.
    bool isLoading() const { return !m_read.isNull(); }

private:
    QTreeWidget* m_list;
    QChartView* m_chart = nullptr;
    QList<QLabel*> m_panels;
    QPointer<Job> m_read;
};

} // namespace calvenor::admin
