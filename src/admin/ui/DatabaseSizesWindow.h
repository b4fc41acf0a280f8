#pragma once

#include <QPointer>
#include <QWidget>

class QChartView;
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

// "Database status": every database with its table count, rows and size (data plus index,
// whole KB per table), and a bar chart of the sizes. The statement runs in the background on a
// reader connection: the list shows "Loading..." until its rows arrive, and closing the window
// stops it.
class DatabaseSizesWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DatabaseSizesWindow(session::Session& session, QWidget* parent = nullptr);

    static DatabaseSizesWindow* show(session::Session& session, widgets::DocumentHost& host);

    QTreeWidget* list() const { return m_list; }
    QChartView* chart() const { return m_chart; }
    // The rows are still being read.
    bool isLoading() const { return !m_read.isNull(); }

private:
    QTreeWidget* m_list;
    QChartView* m_chart = nullptr;
    QPointer<Job> m_read;
};

} // namespace calvenor::admin
