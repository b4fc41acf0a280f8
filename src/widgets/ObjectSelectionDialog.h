#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {

class CheckListFrame;

// The modal check-list through which one statement runs on each of several objects: every
// ticked item's statement is the template with its "&object" macro replaced by the item's
// back-quoted name (qualified by its back-quoted database when the item has one); without a
// template the ticked users are deleted. Each item keeps its database and name apart from the
// caption it shows, so a name that holds a "." is never taken for another database's object.
// A failing item does not stop the others; the failures are listed once at the end.
// GUI thread only.
class ObjectSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    ObjectSelectionDialog(session::Session& session, QWidget* parent = nullptr);

    void setStatementTemplate(const QString& statementTemplate) { m_template = statementTemplate; }
    // Asked with the names of the ticked objects before anything runs; false runs nothing and
    // leaves the dialog open.
    void setConfirmation(std::function<bool(const QStringList&)> confirm)
    {
        m_confirm = std::move(confirm);
    }
    const QString& statementTemplate() const { return m_template; }
    // The one column of the list, `width` pixels wide.
    void addColumn(const QString& caption, int width);
    // An item showing `caption`, standing for the object `name` of `database` (empty: the
    // current database's object, or a database or user).
    QTreeWidgetItem* addItem(const QString& database, const QString& name, const QString& caption);
    // Ticks the first item whose caption equals `caption` ignoring case.
    void checkItemByCaption(const QString& caption);

    QTreeWidget* list() const;
    QCheckBox* checkAllBox() const { return m_checkAll; }
    // The statement that runs for an object.
    static QString statementFor(const QString& statementTemplate, const QString& database,
                                const QString& name);
    // The failures of the last run, one "caption: message" each.
    const QStringList& failures() const { return m_failures; }

    // "&Ok": runs the statement of every ticked item, in list order, then closes.
    void runTicked();

private:
    session::Session& m_session;
    QString m_template;
    std::function<bool(const QStringList&)> m_confirm;
    CheckListFrame* m_frame;
    QCheckBox* m_checkAll;
    QStringList m_failures;
};

} // namespace calvenor::widgets
