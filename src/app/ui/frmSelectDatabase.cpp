/*
 * Asks the server for its databases and lets the user choose one. The query waits until the first
 * show, so building the dialog costs no round trip. OK stores the chosen text in m_databaseName
 * and Cancel empties it, so a caller can judge the outcome by the name alone.
 */
#include "app/ui/frmSelectDatabase.h"

#include "app/ui/DialogButtons.h"
#include "app/ui/GUI.h"
#include "app/ui/MyDBAccess.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "resources/app/AppTexts.h"
#include "resources/app/ProjectStrings.h"
#include "resources/app/SQLTemplates.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::app {

TformSelectDatabase::TformSelectDatabase(QWidget* parent)
    : QDialog(parent), m_cobodb(new QComboBox(this))
{
    setObjectName(QStringLiteral("formSelectDatabase"));
    setWindowTitle(appText(AppText::ChooseDatabaseCaption));
    m_cobodb->setObjectName(QStringLiteral("cobodb"));

    auto* group = new QGroupBox(appText(AppText::ChooseDatabaseGroup), this);
    auto* form = new QFormLayout(group);
    form->addRow(appText(AppText::ChooseDatabaseName), m_cobodb);

    const DialogButtons buttons = AddOkCancelButtons(this);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        m_databaseName = m_cobodb->currentText();
        accept();
    });
    connect(buttons.cancel, &QPushButton::clicked, this, [this] {
        m_databaseName.clear();
        reject();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
    m_cobodb->setFocus();
}

void TformSelectDatabase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event every time the dialog appears; the flag keeps a later show from
    // querying again and resetting the user's choice.
    if (m_filled)
        return;
    m_filled = true;
    const auto query = OpenQuery(sqlTemplate(SQLTemplate::ShowDatabases));
    FillComboFromField(m_cobodb, *query, projectString(ProjectString::FieldDatabase));
    // An empty box gets index -1, no selection.
    m_cobodb->setCurrentIndex(m_cobodb->count() > 0 ? 0 : -1);
}

} // namespace calvenor::app
