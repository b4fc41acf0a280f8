/*
 * Lets the user pick a table of the current database and copies it under a new name, with or
 * without its rows. Showing the dialog starts a background read that fills the list; OK then
 * queues the copy as a job on the session's own connection. Both jobs report back through
 * callbacks that clear their pointer and re-enable OK, and a successful copy closes the dialog.
 */
#include "admin/ui/CloneObjectDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ObjectStatements.h"
#include "admin/ui/RoutineDialogParts.h"
#include "admin/ui/BackgroundRead.h"
#include "admin/ui/LoadingState.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "db/SqlText.h"
#include "session/Session.h"
#include "session/SessionQueue.h"
#include "widgets/ListFillers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::admin {

CloneObjectDialog::CloneObjectDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_list(new QTreeWidget(this)),
      m_newName(new QLineEdit(this)), m_data(new QCheckBox(adminText("routines.includeData"), this))
{
    setObjectName(QStringLiteral("frmCloneObject"));
    setWindowTitle(adminText("routines.cloneCaption"));
    m_list->setObjectName(QStringLiteral("fraListView"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({adminText("routines.tables")});
    m_newName->setObjectName(QStringLiteral("ednewname"));
    m_data->setObjectName(QStringLiteral("chkdata"));
    m_data->setChecked(true);
    // Selecting another table replaces whatever name was typed. Clearing the list can report a
    // null item, which leaves the name as it is.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            m_newName->setText(item->text(0) + QStringLiteral("_new"));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    auto* form = new QFormLayout;
    form->addRow(adminText("routines.newTable"), m_newName);
    form->addRow(QString(), m_data);
    layout->addLayout(form);
    // m_ok gets its value here, not in the initialiser list; fillTables uses it and so must not
    // run earlier.
    m_ok = addOkCloseButtons(*this, *layout, "btnOk", "btnClose", adminText("routines.close"));
    connect(m_ok, &QPushButton::clicked, this, &CloneObjectDialog::btnOkClick);
    resize(360, 420);
}

int CloneObjectDialog::run(session::Session& session, QWidget* parent)
{
    CloneObjectDialog dialog(session, parent);
    return dialog.exec();
}

void CloneObjectDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog that is hidden and shown again keeps its list; a direct call to fillTables reads it
    // anew.
    if (!m_filled) {
        m_filled = true;
        fillTables();
    }
}

void CloneObjectDialog::fillTables()
{
    if (m_read)
        m_read->cancel();
    showLoadingRow(m_list);
    // OK stays off while the list holds the loading row, which is no table to clone. Both
    // callbacks turn it on again.
    m_ok->setEnabled(false);
    m_read = readInBackground<QStringList>(
        m_session.connection(), this,
        [](db::Connection& reader, Job&) {
            return db::queryFirstColumn(reader, QStringLiteral("show tables "));
        },
        [this](QStringList tables) {
            m_read = nullptr;
            m_list->clear();
            m_list->setEnabled(true);
            for (const QString& table : tables) {
                auto* item = new QTreeWidgetItem(m_list, {table});
                item->setIcon(0, widgets::imageIcon(widgets::img::Table));
            }
            m_ok->setEnabled(true);
        },
        [this](const QString& error) {
            m_read = nullptr;
            m_list->clear();
            m_list->setEnabled(true);
            m_ok->setEnabled(true);
            m_session.showError(error);
        });
}

void CloneObjectDialog::btnOkClick()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || m_clone)
        return;
    // The widgets are read here, before the job starts; the job works on these copies and touches
    // no widget.
    const QString table = item->text(0);
    const QString newName = m_newName->text();
    const bool withData = m_data->isChecked();
    // The copy is made in the user's session (its database), through the session's queue.
    m_ok->setEnabled(false);
    m_clone = m_session.queue().run(
        this,
        [table, newName, withData](db::Connection& main, Job&) {
            const QStringList columns =
                withData ? db::queryFirstColumn(main, copiedColumnsQuery(main.quoteString(table)))
                         : QStringList();
            const QStringList statements = cloneTableStatements(table, newName, columns);
            // This stands outside the try on purpose: if the create is refused, say because
            // newName already exists, the DROP below must not run, or it would remove a table this
            // job did not make.
            main.execute(statements.first());
            if (statements.size() < 2)
                return;
            try {
                main.execute(statements[1]);
            } catch (const Error&) {
                // The rows did not come over: no half-made copy stays behind.
                try {
                    // A failure of the DROP is swallowed so that the rethrow below reports the
                    // first error, the one that explains why the rows were not copied.
                    main.execute(QStringLiteral("DROP TABLE ") + db::quoteIdentifier(newName));
                } catch (const Error&) {
                }
                throw;
            }
        },
        [this](const QString& error) {
            // One callback serves both outcomes, with an empty error meaning success. After a
            // failure the dialog stays open with OK enabled, so the user can change the name and
            // try again.
            m_clone = nullptr;
            m_ok->setEnabled(true);
            if (!error.isEmpty()) {
                m_session.showError(error);
                return;
            }
            accept();
        });
}

} // namespace calvenor::admin
