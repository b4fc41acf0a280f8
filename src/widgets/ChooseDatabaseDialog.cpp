#include "widgets/ChooseDatabaseDialog.h"

#include "widgets/DialogButtons.h"
#include "widgets/ListFillers.h"
#include "session/SessionQueries.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "session/AppTexts.h"
#include "session/ProjectStrings.h"
#include "session/SqlTemplates.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::widgets {

ChooseDatabaseDialog::ChooseDatabaseDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_cobodb(new QComboBox(this))
{
    setObjectName(QStringLiteral("formSelectDatabase"));
    setWindowTitle(session::appText(session::AppText::ChooseDatabaseCaption));
    m_cobodb->setObjectName(QStringLiteral("cobodb"));

    auto* group = new QGroupBox(session::appText(session::AppText::ChooseDatabaseGroup), this);
    auto* form = new QFormLayout(group);
    form->addRow(session::appText(session::AppText::ChooseDatabaseName), m_cobodb);

    const DialogButtons buttons = addOkCancelButtons(this);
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

void ChooseDatabaseDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_filled)
        return;
    m_filled = true;
    const auto query =
        session::openQuery(m_session, session::sqlTemplate(session::SQLTemplate::ShowDatabases));
    fillComboFromField(m_cobodb, *query,
                       session::projectString(session::ProjectString::FieldDatabase));
    m_cobodb->setCurrentIndex(m_cobodb->count() > 0 ? 0 : -1);
}

} // namespace calvenor::widgets
