#include "widgets/ChooseDatabaseDialog.h"

#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"
#include "session/ReaderJob.h"
#include "session/Session.h"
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
    m_ok = buttons.ok;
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
    m_cobodb->setEnabled(false);
    m_cobodb->setPlaceholderText(session::appText(session::AppText::ListLoading));
    m_ok->setEnabled(false);
    const QString sql = session::sqlTemplate(session::SQLTemplate::ShowDatabases);
    const auto fill = [this](const QStringList& names) {
        m_read = nullptr;
        m_cobodb->addItems(names);
        m_cobodb->setCurrentIndex(m_cobodb->count() > 0 ? 0 : -1);
        m_cobodb->setEnabled(true);
        m_ok->setEnabled(true);
        m_cobodb->setFocus();
    };
    m_read = session::readOnReader<QStringList>(
        m_session.connection(), this,
        [sql](db::Connection& reader, Job&) { return db::queryFirstColumn(reader, sql); }, fill,
        [fill](const QString& error) {
            fill({});
            showErrorMessage(error);
        });
}

} // namespace calvenor::widgets
