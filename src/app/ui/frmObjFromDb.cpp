/*
 * Lets the user pick one database from a list and hands the name back. The constructor builds the
 * controls, each show refills the box from m_databases, and DatabaseName() reads the choice.
 */
#include "app/ui/frmObjFromDb.h"

#include "app/ui/DialogButtons.h"
#include "resources/app/ConnectTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::app {

TformObjFromDb::TformObjFromDb(QWidget* parent) : QDialog(parent), m_cboDatabase(new QComboBox)
{
    setObjectName(QStringLiteral("formObjFromDb"));
    setWindowTitle(connectText(ConnectText::ObjFromDbCaption));
    m_cboDatabase->setObjectName(QStringLiteral("cboDatabase"));

    auto* group = new QGroupBox(connectText(ConnectText::ObjFromDbGroup), this);
    auto* form = new QFormLayout(group);
    form->addRow(connectText(ConnectText::ObjFromDbDatabase), m_cboDatabase);

    const DialogButtons buttons = AddOkCancelButtons(this);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
    m_cboDatabase->setFocus();
}

// Gives an empty string when the list was empty, since the box then has no current entry.
QString TformObjFromDb::DatabaseName() const
{
    return m_cboDatabase->currentText();
}

void TformObjFromDb::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Clearing first keeps a second show from doubling the entries; it also puts the choice back
    // on the first database.
    m_cboDatabase->clear();
    m_cboDatabase->addItems(m_databases);
    m_cboDatabase->setCurrentIndex(m_databases.isEmpty() ? -1 : 0);
}

} // namespace calvenor::app
