#pragma once

#include "platform/Job.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QTabWidget;

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::sqledit {

class DataGridFrame;

// One panel of the master-detail browser: a table, its key field, the reference field the next
// panel follows, "Create relation", and the rows in a data grid frame.
class MasterDetailPanel : public QWidget
{
    Q_OBJECT
public:
    MasterDetailPanel(session::Session& session, QWidget* parent = nullptr);

    QComboBox* coboTable() const { return m_table; }
    QComboBox* coboKeyFields() const { return m_keyFields; }
    QComboBox* coboRef() const { return m_ref; }
    QAction* createRelationAction() const { return m_createRelation; }
    DataGridFrame* fraDataMaster() const { return m_frame; }
    // The SQL of the panel's last relation.
    QString relationSql() const { return m_relationSql; }
    void setRelationSql(const QString& sql) { m_relationSql = sql; }
    // The first key column of `table` as read with its fields; empty for another table.
    QString firstKeyOf(const QString& table) const
    {
        return table == m_keyTable ? m_firstKey : QString();
    }
    void setFirstKey(const QString& table, const QString& key)
    {
        m_keyTable = table;
        m_firstKey = key;
    }

signals:
    void tableChosen(MasterDetailPanel* panel);
    void createRelationRequested(MasterDetailPanel* panel);

private:
    QComboBox* m_table = nullptr;
    QComboBox* m_keyFields = nullptr;
    QComboBox* m_ref = nullptr;
    QAction* m_createRelation = nullptr;
    DataGridFrame* m_frame = nullptr;
    QString m_relationSql;
    QString m_keyTable;
    QString m_firstKey;
};

// "Master detail browser": panels on tab pages; panel 0 shows a master table, each further panel
// the rows of its table whose key field equals the reference field of the current row of the
// panel before it, and follows that row. The relation is
//     select * from `detail` where `key`=:reference
// with the reference value bound from the previous panel's current row.
class MasterDetailWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MasterDetailWindow(session::Session& session, QWidget* parent = nullptr);

    QTabWidget* pacoMasterDetail() const { return m_pages; }
    int panelCount() const;
    MasterDetailPanel* panel(int index) const;
    QMenu* pageMenu() const { return m_menu; }

    // "&New data panel": a page after the last one, following the last panel.
    MasterDetailPanel* addPanel();
    // "&Close data panel": the last page goes while more than two remain.
    void closePanel();
    // "Create relation" on a panel.
    void createRelation(MasterDetailPanel* panel);
    // Whether the table list or a table's fields are on their way (read on a reader in the
    // background).
    bool isReading() const { return m_tablesRead || m_fieldsRead; }

private:
    void tableChosen(MasterDetailPanel* panel);
    MasterDetailPanel* makePanel(const QString& caption);
    // Binds the panel's parameters from the previous panel's current row and reruns it.
    void follow(int index);
    void pageChanged();

    session::Session& m_session;
    QTabWidget* m_pages = nullptr;
    QMenu* m_menu = nullptr;
    QStringList m_tables;
    QPointer<Job> m_tablesRead;
    QPointer<Job> m_fieldsRead;
};

// Opens the master-detail browser as a maximized document window.
MasterDetailWindow* showMasterDetail(session::Session& session, widgets::DocumentHost& host);

} // namespace calvenor::sqledit
