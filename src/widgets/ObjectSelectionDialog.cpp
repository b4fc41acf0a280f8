/*
 * Lists objects with tick boxes and runs a statement for each ticked one. Items come from addItem
 * or from readList, which fills the list once its background read ends. OK enters runTicked, which
 * may first read and ask a confirmation; runStatements then works through the items on a reader
 * and passes held ones to the session's queue, and finishRun closes the dialog and shows the
 * failures. The jobs work on copied values, and their result callbacks update the widgets.
 * m_listRead and m_work point at the current jobs, while m_busy spans confirmation and run.
 */
#include "widgets/ObjectSelectionDialog.h"

#include "widgets/CheckListFrame.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ListFillers.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/AppTexts.h"
#include "session/ReaderJob.h"
#include "session/ServerRoutines.h"
#include "session/Session.h"
#include "session/SessionQueue.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace calvenor::widgets {

namespace {

// Where addItem keeps the object's database and name beside the caption in column 0. tickedItems
// reads them back, so a prefix in the caption never reaches the statement.
constexpr int DatabaseRole = Qt::UserRole + 1;
constexpr int NameRole = Qt::UserRole + 2;
const QString ObjectMacro = QStringLiteral("&object");

} // namespace

ObjectSelectionDialog::ObjectSelectionDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_frame(new CheckListFrame(this)),
      m_checkAll(new QCheckBox(session::mainText("select.CheckAll"), this))
{
    setObjectName(QStringLiteral("forSelected"));
    m_frame->setObjectName(QStringLiteral("fraListViewData"));
    m_checkAll->setObjectName(QStringLiteral("chkCheckAll"));
    QTreeWidget* view = m_frame->liviData();
    view->setProperty("checkBoxes", true);
    // Sorting is on while items are added, so the list order, and with it the order in which
    // statements run, follows the sorted captions and not the order of adding.
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addWidget(m_checkAll);
    DialogButtons buttons =
        addOkCancelButtons(this, session::mainText("select.Close"), QStringLiteral("btnClose"));
    buttons.ok->setText(session::mainText("select.Ok"));
    layout->addLayout(buttons.row);
    m_ok = buttons.ok;
    connect(buttons.ok, &QPushButton::clicked, this, &ObjectSelectionDialog::runTicked);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_checkAll, &QCheckBox::toggled, this,
            [this](bool on) { checkAllListItems(list(), on); });
    resize(320, 400);
}

ObjectSelectionDialog::~ObjectSelectionDialog()
{
    // The work holds no reference to the dialog: stopped here, it is waited for with the
    // dialog's children.
    if (m_listRead)
        m_listRead->cancel();
    if (m_work)
        m_work->cancel();
}

QTreeWidget* ObjectSelectionDialog::list() const
{
    return m_frame->liviData();
}

void ObjectSelectionDialog::addColumn(const QString& caption, int width)
{
    addListColumn(list(), caption, width);
}

// A second call cancels the read before it and empties the list. The placeholder row has no flags,
// so it cannot be ticked, and OK stays off until one of the two result callbacks has run.
void ObjectSelectionDialog::readList(const QString& sql, const QString& fieldName,
                                     const QString& database, const QString& prefix,
                                     const QString& preselect)
{
    if (m_listRead)
        m_listRead->cancel();
    QTreeWidget* view = list();
    view->clear();
    auto* loading =
        new QTreeWidgetItem(QStringList{session::appText(session::AppText::ListLoading)});
    loading->setFlags(Qt::NoItemFlags);
    view->addTopLevelItem(loading);
    m_ok->setEnabled(false);
    m_checkAll->setEnabled(false);
    // Both callbacks start with this. It forgets the job, so that isLoading() turns false, and
    // removes the placeholder before real items arrive. A run still in progress keeps the buttons
    // off.
    auto listed = [this] {
        m_listRead = nullptr;
        list()->clear();
        m_ok->setEnabled(!m_busy);
        m_checkAll->setEnabled(!m_busy);
    };
    m_listRead = session::readOnReader<QStringList>(
        m_session.connection(), this,
        [sql, fieldName](db::Connection& reader, Job&) {
            db::Query query(&reader);
            query.setMacroCheck(false);
            query.setFetchAll(true);
            query.setSql(sql);
            query.open();
            QStringList names;
            if (query.isActive()) {
                for (query.first(); !query.eof(); query.next())
                    names.append(query.text(fieldName));
            }
            return names;
        },
        [this, listed, database, prefix, preselect](QStringList names) {
            listed();
            for (const QString& name : names)
                addItem(database, name, prefix + name);
            // Done last because it searches the items already listed. It is matched against the
            // caption, so it must include the prefix: with prefix "shop." and name "t1", preselect
            // has to be "shop.t1".
            if (!preselect.isEmpty())
                checkItemByCaption(preselect);
        },
        [this, listed](const QString& error) {
            listed();
            m_session.showError(error);
        });
}

QTreeWidgetItem* ObjectSelectionDialog::addItem(const QString& database, const QString& name,
                                                const QString& caption)
{
    QTreeWidgetItem* item = addListItem(list(), caption, -1);
    item->setData(0, DatabaseRole, database);
    item->setData(0, NameRole, name);
    return item;
}

void ObjectSelectionDialog::checkItemByCaption(const QString& caption)
{
    checkListItemByCaption(list(), caption);
}

// Replaces the first "&object", in any letter case, and leaves later ones as they are. With
// template "DROP TABLE &Object", database "shop" and name "a.b", the macro becomes `shop`.`a.b`;
// with an empty database it becomes `a.b` alone. A template without the macro comes back
// unchanged, so every ticked item would run the same text.
QString ObjectSelectionDialog::statementFor(const QString& statementTemplate,
                                            const QString& database, const QString& name)
{
    const QString object =
        database.isEmpty() ? db::quoteIdentifier(name) : db::quoteQualified(database, name);
    QString statement = statementTemplate;
    const qsizetype at = statement.indexOf(ObjectMacro, 0, Qt::CaseInsensitive);
    if (at >= 0)
        statement.replace(at, ObjectMacro.size(), object);
    return statement;
}

// Copies the ticked rows into plain values in the order shown, so that the jobs need no list items
// on their threads.
QVector<ObjectSelectionDialog::Ticked> ObjectSelectionDialog::tickedItems() const
{
    QVector<Ticked> items;
    QTreeWidget* view = list();
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = view->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            items.append({item->text(0), item->data(0, DatabaseRole).toString(),
                          item->data(0, NameRole).toString()});
    }
    return items;
}

// The buttons come back only when neither a run nor a list read is in progress; the list itself
// depends on the run alone, so ticks cannot change under it.
void ObjectSelectionDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_ok->setEnabled(!busy && !isLoading());
    m_checkAll->setEnabled(!busy && !isLoading());
    list()->setEnabled(!busy);
}

// Ignored while a read or run is in progress. The ticked items are captured once, here, so the
// names that the confirmation asks about are the ones that run. With nothing ticked, or no
// confirmation set, it goes straight to runStatements.
void ObjectSelectionDialog::runTicked()
{
    if (m_busy || isLoading())
        return;
    const QVector<Ticked> items = tickedItems();
    if (items.isEmpty() || !m_confirmRead) {
        runStatements(items);
        return;
    }
    QStringList names;
    for (const Ticked& item : items)
        names.append(item.name);
    setBusy(true);
    m_work = session::readOnReader<QStringList>(
        m_session.connection(), this,
        [read = m_confirmRead, names](db::Connection& reader, Job&) { return read(reader, names); },
        [this, items](QStringList found) {
            // m_busy is still set while the question is open, so another OK does nothing. Without
            // an ask function the run goes ahead; a refusal only gives the controls back.
            m_work = nullptr;
            if (!m_confirmAsk || m_confirmAsk(found))
                runStatements(items);
            else
                setBusy(false);
        },
        [this](const QString& error) {
            m_work = nullptr;
            setBusy(false);
            m_session.showError(error);
        });
}

namespace {

// What became of each ticked item: its failure ("" when it went), and the statements that a
// result the session still reads held up.
struct RunOutcome
{
    // Same index as the ticked items, but shorter when a cancel ended the loop early.
    QStringList failures;
    // Indexes into the ticked items; each has its slot in failures already.
    QVector<int> held;
};

} // namespace

// Runs in up to two stages: first every item on a reader, then, on the session's own connection,
// those the reader could not get through. With no items it closes the dialog at once without
// starting a job.
void ObjectSelectionDialog::runStatements(const QVector<Ticked>& items)
{
    if (items.isEmpty()) {
        finishRun({});
        return;
    }
    setBusy(true);
    QStringList statements;
    // An empty statement marks an item that is a user to delete; the job tests for it below.
    for (const Ticked& item : items)
        statements.append(
            m_template.isEmpty() ? QString() : statementFor(m_template, item.database, item.name));
    m_work = session::readOnReader<RunOutcome>(
        m_session.connection(), this,
        [items, statements](db::Connection& reader, Job& job) {
            RunOutcome outcome;
            for (qsizetype i = 0; i < items.size(); ++i) {
                // The slot is added before anything can fail, so failures[i] is valid in the catch
                // block and for a held item.
                outcome.failures.append(QString());
                if (job.isCancelled())
                    break;
                // Caught per item, so that the loop goes on to the next one.
                try {
                    if (statements[i].isEmpty()) {
                        if (!session::DeleteUser(reader, reader.quoteString(items[i].name)))
                            outcome.failures[i] = items[i].caption;
                    } else if (!session::executeOnReader(reader, statements[i])) {
                        // False means held up, not failed: the item's failure stays empty and its
                        // index goes to the second stage.
                        outcome.held.append(int(i));
                    }
                } catch (const Error& e) {
                    outcome.failures[i] = items[i].caption + QStringLiteral(": ") + e.message();
                }
            }
            return outcome;
        },
        [this, items, statements](RunOutcome outcome) {
            m_work = nullptr;
            if (outcome.held.isEmpty()) {
                finishRun(outcome.failures);
                return;
            }
            // After the session's result was read to its end, in the session itself.
            auto failures = std::make_shared<QStringList>(outcome.failures);
            // The failures are shared because the queued work fills in the slots of the held items
            // and the final callback reads them afterwards. The held items run in their original
            // order.
            m_work = m_session.queue().run(
                this,
                [failures, held = outcome.held, items, statements](db::Connection& main, Job& job) {
                    for (int i : held) {
                        if (job.isCancelled())
                            return;
                        try {
                            main.execute(statements[i]);
                        } catch (const Error& e) {
                            (*failures)[i] = items[i].caption + QStringLiteral(": ") + e.message();
                        }
                    }
                },
                [this, failures](const QString& error) {
                    m_work = nullptr;
                    // A failure of the queued job as a whole belongs to no single item, so it goes
                    // at the end, after the items' own slots.
                    if (!error.isEmpty())
                        failures->append(error);
                    finishRun(*failures);
                });
        },
        [this](const QString& error) {
            m_work = nullptr;
            finishRun({error});
        });
}

// Drops the empty slots of items that succeeded: {"", "t2: denied", ""} leaves one line. The
// dialog is closed before the message is shown, and m_failures stays readable through failures().
void ObjectSelectionDialog::finishRun(const QStringList& failures)
{
    m_failures.clear();
    for (const QString& failure : failures)
        if (!failure.isEmpty())
            m_failures.append(failure);
    setBusy(false);
    accept();
    if (!m_failures.isEmpty())
        showErrorMessage(session::mainText("select.Failures") + QLatin1Char('\n') +
                         m_failures.join(QLatin1Char('\n')));
}

// Both jobs are told to stop before the dialog closes, and the state is reset at once, so
// isLoading() and isRunning() are false without waiting for them to end.
void ObjectSelectionDialog::reject()
{
    if (m_listRead)
        m_listRead->cancel();
    if (m_work)
        m_work->cancel();
    m_listRead = nullptr;
    m_work = nullptr;
    m_busy = false;
    QDialog::reject();
}

} // namespace calvenor::widgets
