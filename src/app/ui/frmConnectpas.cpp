/*
 * Asks for the login data and opens the session through the main window. The fields start from
 * stored options, btnOkClick turns them into connection parameters, and the dialog closes only
 * once the connection stands. Until then each failure leaves it open for another try.
 */
#include "app/ui/frmConnectpas.h"

#include "app/OptionsStore.h"
#include "app/StrFunc.h"
#include "app/ui/DialogButtons.h"
#include "app/ui/ErrorManager.h"
#include "app/ui/frmppal.h"
#include "db/ConnectionParams.h"
#include "platform/Error.h"
#include "resources/app/AppTexts.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::app {

namespace {

QLineEdit* field(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

TformConnect::TformConnect(Tformppal* main)
    : QDialog(main), m_main(main), m_edLogin(field("edLogin", this)),
      m_edPassword(field("edPassword", this)), m_cobohost(field("cobohost", this)),
      m_cobodb(field("cobodb", this)), m_edPort(field("edPort", this))
{
    setObjectName(QStringLiteral("formConnect"));
    setWindowTitle(appText(AppText::ConnectCaption));
    m_edPassword->setEchoMode(QLineEdit::Password);
    // Shows the port of the last successful connection, which btnOkClick stores, or 3306 when none
    // is stored.
    m_edPort->setText(ReadOptionString(opt::DefaultDataBasePort, QStringLiteral("3306")));
    // The stored host is filled in only when its option is switched on, which it is not by
    // default.
    if (ReadOptionBool(opt::DefaultHostOption, false))
        m_cobohost->setText(ReadOptionString(opt::DefaultDatabaseHost, QString()));

    auto* form = new QFormLayout;
    form->addRow(appText(AppText::ConnectLogin), m_edLogin);
    form->addRow(appText(AppText::ConnectPassword), m_edPassword);
    form->addRow(appText(AppText::ConnectServer), m_cobohost);
    form->addRow(appText(AppText::ConnectDatabase), m_cobodb);
    form->addRow(appText(AppText::ConnectPort), m_edPort);

    const DialogButtons buttons = AddOkCancelButtons(this);
    connect(buttons.ok, &QPushButton::clicked, this, &TformConnect::btnOkClick);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    m_edLogin->setFocus();
}

void TformConnect::btnOkClick()
{
    db::ConnectionParams params;
    // The port is converted first, so text that is no number ends the attempt before any
    // connection is tried.
    try {
        params.port = unsigned(StrToInt(m_edPort->text()));
    } catch (const Error& e) {
        ShowErrorMessage(e);
        return;
    }
    // Blanks around server and database names are removed, while user and password are passed on
    // exactly as typed, since blanks can belong to them.
    params.server = m_cobohost->text().trimmed();
    params.user = m_edLogin->text();
    params.password = m_edPassword->text();
    params.database = m_cobodb->text().trimmed();
    if (!m_main->ConnectSession(params))
        return;
    // Reached only after a successful connection, so a port that did not work never becomes the
    // next default.
    WriteOptionString(opt::DefaultDataBasePort, QString::number(params.port));
    accept();
}

} // namespace calvenor::app
