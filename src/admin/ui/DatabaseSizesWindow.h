#pragma once

#include <QWidget>

class QChartView;
class QTreeWidget;

namespace calvenor::session {
class Session;
}
namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::admin {

// "Database status": every database with its table count, rows and size (data plus index,
// whole KB per table), and a bar chart of the sizes.
class DatabaseSizesWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DatabaseSizesWindow(session::Session& session, QWidget* parent = nullptr);

    static DatabaseSizesWindow* show(session::Session& session, widgets::DocumentHost& host);

    QTreeWidget* list() const { return m_list; }
    QChartView* chart() const { return m_chart; }

private:
    QTreeWidget* m_list;
    QChartView* m_chart = nullptr;
};

} // namespace calvenor::admin
