#include "widgets/ObjectSelectionDialog.h"

#include "widgets/CheckListFrame.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ListFillers.h"
#include "widgets/WaitCursor.h"
#include "db/Connection.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "session/ServerRoutines.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::widgets {

namespace {

constexpr int DatabaseRole = Qt::UserRole + 1;
constexpr int NameRole = Qt::UserRole + 2;
const QString ObjectMacro = QStringLiteral("&object");

// Gives the connection's error handler back its state on every way out.
class QuietErrors
{
public:
    explicit QuietErrors(db::Connection& connection)
        : m_connection(connection), m_paused(connection.isErrorHandlerPaused())
    {
        m_connection.setErrorHandlerPaused(true);
    }
    ~QuietErrors() { m_connection.setErrorHandlerPaused(m_paused); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    db::Connection& m_connection;
    bool m_paused;
};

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
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addWidget(m_checkAll);
    DialogButtons buttons =
        addOkCancelButtons(this, session::mainText("select.Close"), QStringLiteral("btnClose"));
    buttons.ok->setText(session::mainText("select.Ok"));
    layout->addLayout(buttons.row);
    connect(buttons.ok, &QPushButton::clicked, this, &ObjectSelectionDialog::runTicked);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_checkAll, &QCheckBox::toggled, this,
            [this](bool on) { checkAllListItems(list(), on); });
    resize(320, 400);
}

QTreeWidget* ObjectSelectionDialog::list() const
{
    return m_frame->liviData();
}

void ObjectSelectionDialog::addColumn(const QString& caption, int width)
{
    addListColumn(list(), caption, width);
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

void ObjectSelectionDialog::runTicked()
{
    if (m_confirm) {
        QStringList names;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->checkState(0) == Qt::Checked)
                names.append(list()->topLevelItem(i)->data(0, NameRole).toString());
        if (!names.isEmpty() && !m_confirm(names))
            return;
    }
    m_failures.clear();
    {
        WaitCursor wait;
        db::Connection& connection = m_session.connection();
        QuietErrors quiet(connection);
        QTreeWidget* view = list();
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view->topLevelItem(i);
            if (item->checkState(0) != Qt::Checked)
                continue;
            const QString database = item->data(0, DatabaseRole).toString();
            const QString name = item->data(0, NameRole).toString();
            try {
                if (m_template.isEmpty()) {
                    if (!session::DeleteUser(connection, connection.quoteString(name)))
                        m_failures.append(item->text(0));
                } else {
                    session::executeBesideStreams(connection,
                                                  statementFor(m_template, database, name));
                }
            } catch (const Error& e) {
                m_failures.append(item->text(0) + QStringLiteral(": ") + e.message());
            }
        }
    }
    accept();
    if (!m_failures.isEmpty())
        showErrorMessage(session::mainText("select.Failures") + QLatin1Char('\n') +
                         m_failures.join(QLatin1Char('\n')));
}

} // namespace calvenor::widgets
