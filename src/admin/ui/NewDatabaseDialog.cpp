/*
 * Builds a one-field form and turns the name typed there into a statement for the user's session.
 * OK leads to createDatabase, which hands the statement to applyInSession and closes the dialog
 * only from the callback, so the answer decides whether run returns true.
 */
#include "admin/ui/NewDatabaseDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ui/DesignerUi.h"
#include "db/SqlText.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::admin {

NewDatabaseDialog::NewDatabaseDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_edDatabaseName(new QLineEdit)
{
    setObjectName(QStringLiteral("formNewDataBase"));
    setWindowTitle(adminText("newdatabase.caption"));
    m_edDatabaseName->setObjectName(QStringLiteral("edDatabaseName"));
    auto* group = new QGroupBox(adminText("newdatabase.group"));
    group->setObjectName(QStringLiteral("grbParameters"));
    auto* form = new QFormLayout(group);
    form->addRow(adminText("newdatabase.name"), m_edDatabaseName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    widgets::DialogButtons buttons = widgets::addOkCancelButtons(
        this, adminText("newdatabase.close"), QStringLiteral("btnClose"));
    buttons.ok->setText(adminText("newdatabase.ok"));
    layout->addLayout(buttons.row);
    m_ok = buttons.ok;
    // OK isn't wired to accept: the dialog must outlast the click to keep the name if the server
    // refuses it.
    connect(buttons.ok, &QPushButton::clicked, this, &NewDatabaseDialog::createDatabase);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_edDatabaseName->setFocus();
}

QString NewDatabaseDialog::createStatement(const QString& name)
{
    // The prefix text has to end in a space, since nothing is put between it and the quoted name.
    return adminText("newdatabase.statement") + db::quoteIdentifier(name);
}

void NewDatabaseDialog::createDatabase()
{
    const QString name = m_edDatabaseName->text();
    if (name.isEmpty()) {
        widgets::showErrorMessage(adminText("newdatabase.emptyName"));
        return;
    }
    // The dialog and its OK button go along so that the button can be held back until the callback
    // runs with the outcome.
    applyInSession(m_session, this, m_ok, createStatement(name), [this](bool created) {
        if (created)
            accept();
    });
}

bool NewDatabaseDialog::run(session::Session& session, QWidget* parent)
{
    NewDatabaseDialog dialog(session, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace calvenor::admin
