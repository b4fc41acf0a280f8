#include "admin/ui/CloneObjectDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ObjectStatements.h"
#include "admin/ui/RoutineDialogParts.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "widgets/ListFillers.h"
#include "widgets/WaitCursor.h"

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
    if (!m_filled) {
        m_filled = true;
        fillTables();
    }
}

void CloneObjectDialog::fillTables()
{
    widgets::WaitCursor wait;
    m_list->clear();
    auto query = session::openQuery(m_session, QStringLiteral("show tables "));
    if (!query || !query->isActive())
        return;
    for (query->first(); !query->eof(); query->next()) {
        auto* item = new QTreeWidgetItem(m_list, {query->text(0)});
        item->setIcon(0, widgets::imageIcon(widgets::img::Table));
    }
}

void CloneObjectDialog::btnOkClick()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString table = item->text(0);
    const QString newName = m_newName->text();
    const QStringList statements = cloneTableStatements(table, newName, m_data->isChecked());
    widgets::WaitCursor wait;
    if (!session::executeSQL(m_session, statements.first()))
        return;
    if (statements.size() > 1 && !session::executeSQL(m_session, statements[1])) {
        // The rows did not come over: no half-made copy stays behind.
        session::executeSQL(m_session,
                            QStringLiteral("DROP TABLE ") + db::quoteIdentifier(newName));
        return;
    }
    accept();
}

} // namespace calvenor::admin
