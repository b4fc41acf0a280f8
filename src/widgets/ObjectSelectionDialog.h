#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace calvenor {
class Job;
}

namespace calvenor::db {
class Connection;
}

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
// The list is read, and the statements run, on a reader connection of the session off the GUI
// thread: beside an editor's run, outside the user's transaction; a statement that a result
// the session still reads holds up runs through the session's queue after it. A failing item
// does not stop the others; the failures are listed once at the end. Closing the dialog while
// it reads or runs stops that work (the running statement is killed).
class ObjectSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    ObjectSelectionDialog(session::Session& session, QWidget* parent = nullptr);
    ~ObjectSelectionDialog() override;

    void setStatementTemplate(const QString& statementTemplate) { m_template = statementTemplate; }
    const QString& statementTemplate() const { return m_template; }
    // Asked before anything runs, with the names of the ticked objects: `read` runs on a reader
    // (off the GUI thread; literals made by that reader) and finds what the question names;
    // `ask` gets that on the GUI thread, and false runs nothing and leaves the dialog open.
    void setConfirmation(
        std::function<QStringList(db::Connection& reader, const QStringList& names)> read,
        std::function<bool(const QStringList& found)> ask)
    {
        m_confirmRead = std::move(read);
        m_confirmAsk = std::move(ask);
    }
    // The one column of the list, `width` pixels wide.
    void addColumn(const QString& caption, int width);
    // Lists `fieldName` of the rows of `sql`, read in the background ("Loading..." and OK off
    // until they came): each an item captioned `prefix` + name standing for the object of
    // `database`; then the item captioned `preselect` is ticked. A failed read is shown as the
    // session shows its errors.
    void readList(const QString& sql, const QString& fieldName, const QString& database,
                  const QString& prefix, const QString& preselect);
    // An item showing `caption`, standing for the object `name` of `database` (empty: the
    // current database's object, or a database or user).
    QTreeWidgetItem* addItem(const QString& database, const QString& name, const QString& caption);
    // Ticks the first item whose caption equals `caption` ignoring case.
    void checkItemByCaption(const QString& caption);

    QTreeWidget* list() const;
    QCheckBox* checkAllBox() const { return m_checkAll; }
    // The list is being read.
    bool isLoading() const { return !m_listRead.isNull(); }
    // The confirmation is read or asked, or the statements run.
    bool isRunning() const { return m_busy; }
    // The statement that runs for an object.
    static QString statementFor(const QString& statementTemplate, const QString& database,
                                const QString& name);
    // The failures of the last run, one "caption: message" each.
    const QStringList& failures() const { return m_failures; }

    // "&Ok": confirms, then runs the statement of every ticked item in list order, then closes.
    void runTicked();
    // Closes; work that runs is stopped.
    void reject() override;

private:
    struct Ticked
    {
        QString caption;
        QString database;
        QString name;
    };
    QVector<Ticked> tickedItems() const;
    void setBusy(bool busy);
    void runStatements(const QVector<Ticked>& items);
    void finishRun(const QStringList& failures);

    session::Session& m_session;
    QString m_template;
    std::function<QStringList(db::Connection&, const QStringList&)> m_confirmRead;
    std::function<bool(const QStringList&)> m_confirmAsk;
    CheckListFrame* m_frame;
    QCheckBox* m_checkAll;
    QPushButton* m_ok = nullptr;
    QPointer<Job> m_listRead;
    QPointer<Job> m_work;
    bool m_busy = false;
    QStringList m_failures;
};

} // namespace calvenor::widgets
