/*
 * Lets the user pick one name from a list of databases. The names wait in m_databases and enter
 * the combo box when the dialog is shown, so they must be set before that; the caller reads
 * databaseName() after the dialog was accepted.
 */
#include "shell/ChooseObjectDatabaseDialog.h"

#include "widgets/DialogButtons.h"
#include "session/ConnectTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::shell {

// The combo box is created without a parent; adding it to the form layout of the group hands it to
// the group, which then owns it.
ChooseObjectDatabaseDialog::ChooseObjectDatabaseDialog(QWidget* parent)
    : QDialog(parent), m_cboDatabase(new QComboBox)
{
    setObjectName(QStringLiteral("formObjFromDb"));
    setWindowTitle(session::connectText(session::ConnectText::ObjFromDbCaption));
    m_cboDatabase->setObjectName(QStringLiteral("cboDatabase"));

    auto* group = new QGroupBox(session::connectText(session::ConnectText::ObjFromDbGroup), this);
    auto* form = new QFormLayout(group);
    form->addRow(session::connectText(session::ConnectText::ObjFromDbDatabase), m_cboDatabase);

    const widgets::DialogButtons buttons = widgets::addOkCancelButtons(this);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
    m_cboDatabase->setFocus();
}

QString ChooseObjectDatabaseDialog::databaseName() const
{
    return m_cboDatabase->currentText();
}

void ChooseObjectDatabaseDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Cleared first, or a dialog shown a second time would list the earlier names too.
    m_cboDatabase->clear();
    m_cboDatabase->addItems(m_databases);
    // With no names the index is -1 and databaseName() returns an empty string.
    m_cboDatabase->setCurrentIndex(m_databases.isEmpty() ? -1 : 0);
}

} // namespace calvenor::shell
