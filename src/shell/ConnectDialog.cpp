/*
 * Collects the parameters of a connection, prefilled from kept fields, options and stored
 * accounts, and drives the connect through callbacks. OK leads straight to connectSession, or
 * first to startTunnel, whose callback tunnelStarted goes on to connectSession; the result arrives
 * in connectEnded, which closes the dialog on success alone. These steps share m_connecting: while
 * it is set, the fields and OK are disabled, and Cancel stops the attempt instead of closing. The
 * rows of the account list hold indexes into m_accounts, so fillAccounts renews both together.
 */
#include "shell/ConnectDialog.h"

#include "session/Session.h"

#include "session/AccountCipher.h"
#include "session/OptionsStore.h"
#include "session/MacroTemplate.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/TreeListHelpers.h"
#include "shell/AccountDialog.h"
#include "shell/MainWindow.h"
#include "db/Connection.h"
#include "db/ConnectionParams.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "session/ConnectTexts.h"
#include "session/ProjectStrings.h"
#include "session/SshTexts.h"
#include "session/SshTunnel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QPointer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

// The combo box lists the names in this order and starts on the first. "default" is no character
// set: connectSession leaves params.charset alone for it.
constexpr const char* Charsets[] = {
    "default", "big5",    "dec8",    "cp850",    "hp8",    "koi8r",    "latin1", "latin2",
    "swe7",    "ascii",   "ujis",    "sjis",     "hebrew", "tis620",   "euckr",  "koi8u",
    "gb2312",  "greek",   "cp1250",  "gbk",      "latin5", "armscii8", "utf8",   "ucs2",
    "cp866",   "keybcs2", "macce",   "macroman", "cp852",  "latin7",   "cp1251", "cp1256",
    "cp1257",  "binary",  "geostd8", "cp932",    "eucjpms"};
// Stops the build when an entry is added or lost without the count being changed as well.
static_assert(std::size(Charsets) == 37);

// Both the starting value and the lower bound of the spin box; connectSession passes on a timeout
// only when it is larger.
constexpr int DefaultTimeout = 15;
constexpr int MaxTimeout = 100;
// The item data, in column 0, that holds a row's index into m_accounts.
constexpr int AccountRole = Qt::UserRole;

// Where the dialog keeps its typed fields between runs, beside the options.
const QString FormStoreGroup = QStringLiteral("formConnect");

// The object name also serves as the key in the form store, so renaming an edit that restoreFields
// handles loses its kept value.
QLineEdit* lineEdit(const char* name, QWidget* parent, const QString& text = {})
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox* checkBox(const char* name, session::ConnectText caption, QWidget* parent)
{
    auto* box = new QCheckBox(session::connectText(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QComboBox* mruEdit(const char* name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // Enter must not add the typed text to the list: a server enters it through addMRUItem, once a
    // connection has succeeded.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// A file-name edit: the edit and a button that picks the file.
QWidget* withBrowseButton(QLineEdit* edit, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The edit moves from the page into the box, so that the box, which goes into the form as one
    // row, owns both widgets.
    edit->setParent(box);
    auto* browse = new QToolButton(box);
    browse->setText(session::connectText(session::ConnectText::Browse));
    // The edit is the context of the connection, so the lambda that captures it is not called
    // after the edit is gone.
    QObject::connect(browse, &QToolButton::clicked, edit, [edit] {
        const QString path = QFileDialog::getOpenFileName(edit, QString(), edit->text());
        // An empty path means that the file dialog was cancelled; the old text stays.
        if (!path.isEmpty())
            edit->setText(path);
    });
    row->addWidget(edit, 1);
    row->addWidget(browse);
    return box;
}

// The INI format keeps the fields in a plain file on every platform, whose name saveFields needs
// to set its permissions.
QSettings formStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Drovane"),
                     QStringLiteral("MySQL Calvenor"));
}

QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

// No value means no filter at all. An empty database with showAll off still returns a value, the
// empty string, so callers must tell the two apart.
std::optional<QString> databaseFilterFor(bool showAll, const QString& database)
{
    if (showAll)
        return std::nullopt;
    return database;
}

// The create functions assign the member widgets, so all of them must have run before the fields
// are filled at the end.
ConnectDialog::ConnectDialog(MainWindow* main) : QDialog(main), m_main(main)
{
    setObjectName(QStringLiteral("formConnect"));
    setWindowTitle(session::appText(session::AppText::ConnectCaption));

    auto* header = new QLabel(session::projectString(session::ProjectString::ProductTitle) +
                                  session::projectString(session::ProjectString::ProductVersion),
                              this);
    header->setObjectName(QStringLiteral("lblProduct"));
    QFont font = header->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    header->setFont(font);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pgConnection"));
    tabs->addTab(createConnectionTab(), session::connectText(session::ConnectText::TabConnection));
    tabs->addTab(createTunnelTab(), session::connectText(session::ConnectText::TabSshTunnel));
    tabs->addTab(createSslTab(), session::connectText(session::ConnectText::TabSsl));
    tabs->addTab(createAdvancedTab(), session::connectText(session::ConnectText::TabAdvanced));

    const widgets::DialogButtons buttons = widgets::addOkCancelButtons(this);
    m_ok = buttons.ok;
    connect(buttons.ok, &QPushButton::clicked, this, &ConnectDialog::btnOkClick);
    connect(buttons.cancel, &QPushButton::clicked, this, &ConnectDialog::reject);
    auto* connecting = new QLabel(session::connectText(session::ConnectText::Connecting), this);
    connecting->setObjectName(QStringLiteral("lblConnecting"));
    connecting->hide();
    m_connectingLabel = connecting;
    buttons.row->insertWidget(0, connecting);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    // Holds the tabs and the accounts, so that setConnecting can disable them in one call. The OK
    // and Cancel row stays outside, which keeps Cancel usable during a connect.
    m_fields = new QWidget(this);
    auto* body = new QHBoxLayout(m_fields);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(tabs, 3);
    body->addWidget(createAccountsGroup(), 2);
    layout->addWidget(m_fields);
    layout->addLayout(buttons.row);

    // The order decides which value wins: the kept fields come first, options override them, and
    // an account that matches the result overrides both. The accounts must be listed before
    // selectKeptAccount can search them.
    restoreFields();
    applyOptions();
    fillAccounts();
    selectKeptAccount();
    m_edLogin->setFocus();
}

ConnectDialog::~ConnectDialog()
{
    try {
        // Runs however the dialog was closed, Cancel included. The child widgets still exist here,
        // since QWidget's destructor deletes them after this body. An exception leaving a
        // destructor would end the program.
        saveFields();
    } catch (...) {
        // keeping the typed fields is a convenience; closing never fails for it
    }
}

QWidget* ConnectDialog::createConnectionTab()
{
    // The page has no parent until addTab takes it over; the same holds for the other tabs.
    auto* page = new QWidget;
    m_edLogin = lineEdit("edLogin", page);
    m_edPassword = lineEdit("edPassword", page);
    m_edPassword->setEchoMode(QLineEdit::Password);
    m_cobohost = mruEdit("cobohost", page);
    m_cobodb = mruEdit("cobodb", page);
    m_edPort = lineEdit("edPort", page, QStringLiteral("3306"));
    m_chkAlldb = checkBox("chkAlldb", session::ConnectText::ShowAllDatabases, page);
    m_chkDirect = checkBox("chkDirect", session::ConnectText::Direct, page);
    m_chkDirect->setChecked(true);

    auto* form = new QFormLayout(page);
    form->addRow(session::connectText(session::ConnectText::Login), m_edLogin);
    form->addRow(session::connectText(session::ConnectText::Password), m_edPassword);
    form->addRow(session::connectText(session::ConnectText::Server), m_cobohost);
    form->addRow(session::connectText(session::ConnectText::Database), m_cobodb);
    form->addRow(session::connectText(session::ConnectText::Port), m_edPort);
    form->addRow(QString(), m_chkAlldb);
    form->addRow(QString(), m_chkDirect);
    return page;
}

QWidget* ConnectDialog::createTunnelTab()
{
    auto* page = new QWidget;
    m_chktunnel = checkBox("chktunnel", session::ConnectText::ConnectThroughSsh, page);
    m_edSSHServer = lineEdit("edSSHServer", page);
    m_edSSHUsername = lineEdit("edSSHUsername", page);
    m_edSSHPass = lineEdit("edSSHPass", page);
    m_edSSHPass->setEchoMode(QLineEdit::Password);
    m_edSSHPort = lineEdit("edSSHPort", page, QStringLiteral("22"));
    // startTunnel takes this edit as the local port the tunnel listens on, and edForwardPort as
    // the port on the target host.
    m_edToPort = lineEdit("edToPort", page, QStringLiteral("3306"));
    m_edForwardPort = lineEdit("edForwardPort", page, QStringLiteral("3306"));

    auto* form = new QFormLayout(page);
    form->addRow(QString(), m_chktunnel);
    form->addRow(session::connectText(session::ConnectText::Server), m_edSSHServer);
    form->addRow(session::connectText(session::ConnectText::Login), m_edSSHUsername);
    form->addRow(session::connectText(session::ConnectText::Password), m_edSSHPass);
    form->addRow(session::connectText(session::ConnectText::Port), m_edSSHPort);
    form->addRow(session::connectText(session::ConnectText::SshToPort), m_edToPort);
    form->addRow(session::connectText(session::ConnectText::SshForward), m_edForwardPort);
    return page;
}

QWidget* ConnectDialog::createSslTab()
{
    auto* page = new QWidget;
    m_chkSSL = checkBox("chkSSL", session::ConnectText::UseSsl, page);
    m_JvFeditCACert = lineEdit("JvFeditCACert", page);
    m_JvFeditCert = lineEdit("JvFeditCert", page);
    m_JvFeditChipherList = lineEdit("JvFeditChipherList", page); // a list of ciphers, no file
    m_edClientKey = lineEdit("edClientKey", page);

    auto* form = new QFormLayout(page);
    form->addRow(QString(), m_chkSSL);
    form->addRow(session::connectText(session::ConnectText::CaFile),
                 withBrowseButton(m_JvFeditCACert, page));
    form->addRow(session::connectText(session::ConnectText::CertFile),
                 withBrowseButton(m_JvFeditCert, page));
    form->addRow(session::connectText(session::ConnectText::CipherList), m_JvFeditChipherList);
    form->addRow(session::connectText(session::ConnectText::ClientKey), m_edClientKey);
    return page;
}

QWidget* ConnectDialog::createAdvancedTab()
{
    auto* page = new QWidget;
    m_chkCompression = checkBox("chkCompression", session::ConnectText::Compression, page);
    m_chkUnicode = checkBox("chkUnicode", session::ConnectText::Unicode, page);
    m_coboCharset = new QComboBox(page);
    m_coboCharset->setObjectName(QStringLiteral("coboCharset"));
    for (const char* name : Charsets)
        m_coboCharset->addItem(QString::fromLatin1(name));
    m_JvSpEditTimeout = new QSpinBox(page);
    m_JvSpEditTimeout->setObjectName(QStringLiteral("JvSpEditTimeout"));
    // The range is 15 to 100, so a timeout shorter than the default cannot be chosen.
    m_JvSpEditTimeout->setRange(DefaultTimeout, MaxTimeout);
    m_JvSpEditTimeout->setValue(DefaultTimeout);

    auto* form = new QFormLayout(page);
    form->addRow(QString(), m_chkCompression);
    form->addRow(QString(), m_chkUnicode);
    form->addRow(session::connectText(session::ConnectText::Charset), m_coboCharset);
    form->addRow(session::connectText(session::ConnectText::ConnectionTimeout), m_JvSpEditTimeout);
    return page;
}

QWidget* ConnectDialog::createAccountsGroup()
{
    auto* group = new QGroupBox(session::connectText(session::ConnectText::Accounts), this);
    m_dxtrAccounts = new QTreeWidget(group);
    m_dxtrAccounts->setObjectName(QStringLiteral("dxtrAccounts"));
    m_dxtrAccounts->setRootIsDecorated(false);
    m_dxtrAccounts->setHeaderLabels({session::connectText(session::ConnectText::Name),
                                     session::connectText(session::ConnectText::Login),
                                     session::connectText(session::ConnectText::Server),
                                     session::connectText(session::ConnectText::Database)});
    // Needed beside currentItemChanged, which is not sent when the row clicked is already the
    // current one; the click then fills the fields again after they were edited.
    connect(m_dxtrAccounts, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { accountClicked(item); });
    // Moving through the list with the keys fills the fields as a click does.
    connect(m_dxtrAccounts, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The focus test leaves out changes made by the code, such as the refill in fillAccounts,
        // which would otherwise overwrite typed fields. The item is null when the list is emptied.
        if (item && m_dxtrAccounts->hasFocus())
            accountClicked(item);
    });

    auto button = [group](const char* name, session::ConnectText caption) {
        auto* b = new QPushButton(session::connectText(caption), group);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, so Enter on a focused one would press it
        // rather than the dialog's default button.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = button("btnAdd", session::ConnectText::Add);
    QPushButton* edit = button("btnEdit", session::ConnectText::Edit);
    QPushButton* remove = button("btnDelete", session::ConnectText::Delete);
    connect(add, &QPushButton::clicked, this, &ConnectDialog::btnAddClick);
    connect(edit, &QPushButton::clicked, this, &ConnectDialog::btnEditClick);
    connect(remove, &QPushButton::clicked, this, &ConnectDialog::btnDeleteClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(m_dxtrAccounts);
    layout->addLayout(buttons);
    return group;
}

// Reads what saveFields wrote, under the same group and keys. The password of the database login
// is not among these fields; it comes from an option or an account.
void ConnectDialog::restoreFields()
{
    QSettings store = formStore();
    store.beginGroup(FormStoreGroup);
    auto restore = [&store](QLineEdit* edit) {
        // The present text is the fallback, so on a first run the ports set by the create
        // functions, such as 22 for SSH, stay.
        edit->setText(store.value(edit->objectName(), edit->text()).toString());
    };
    auto restoreMru = [&store](QComboBox* combo) {
        // The list goes in before the text, because adding items to an empty combo box selects the
        // first one and would replace the text.
        combo->addItems(store.value(combo->objectName() + QStringLiteral("Items")).toStringList());
        combo->setEditText(store.value(combo->objectName()).toString());
    };
    for (QLineEdit* edit : {m_edSSHPort, m_edSSHServer, m_edSSHUsername, m_edLogin, m_edPort,
                            m_edToPort, m_edForwardPort})
        restore(edit);
    restoreMru(m_cobohost);
    restoreMru(m_cobodb);
    m_chkAlldb->setChecked(store.value(m_chkAlldb->objectName(), false).toBool());
    const QString sshPassword = store.value(m_edSSHPass->objectName()).toString();
    try {
        m_edSSHPass->setText(session::decipherPassword(sshPassword));
    } catch (const Error&) {
        // a password kept under another key is not restored
    }
}

void ConnectDialog::saveFields() const
{
    // Enciphered before the store is touched, so that a failure here leaves all the kept values as
    // they were.
    const QString sshPassword = session::encipherPassword(m_edSSHPass->text());
    QSettings store = formStore();
    store.beginGroup(FormStoreGroup);
    for (const QLineEdit* edit : {m_edSSHPort, m_edSSHServer, m_edSSHUsername, m_edLogin, m_edPort,
                                  m_edToPort, m_edForwardPort})
        store.setValue(edit->objectName(), edit->text());
    for (const QComboBox* combo : {m_cobohost, m_cobodb}) {
        store.setValue(combo->objectName(), combo->currentText());
        store.setValue(combo->objectName() + QStringLiteral("Items"), comboItems(combo));
    }
    store.setValue(m_chkAlldb->objectName(), m_chkAlldb->isChecked());
    store.setValue(m_edSSHPass->objectName(), sshPassword);
    store.endGroup();
    // Writes the file now, so that the permissions below are set on a file that exists. They limit
    // it to its owner, as it holds logins and the enciphered SSH password.
    store.sync();
    QFile::setPermissions(store.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

void ConnectDialog::applyOptions()
{
    // The password has its own try block: when it cannot be deciphered, the host, the port and the
    // check box are still taken from the options.
    try {
        if (session::readOptionBool(session::opt::SavePassword, false))
            m_edPassword->setText(session::decipherPassword(
                session::readOptionString(session::opt::DefaultPassword, {})));
    } catch (const Error&) {
        // a password kept in another form is not offered
    }
    try {
        if (session::readOptionBool(session::opt::DefaultHostOption, false))
            m_cobohost->setEditText(
                session::readOptionString(session::opt::DefaultDatabaseHost, QString()));
        // The fallback is the current text, so the restored port stays when no option is stored.
        m_edPort->setText(
            session::readOptionString(session::opt::DefaultDataBasePort, m_edPort->text()));
        // Without an option of its own the box keeps what the form store restored.
        m_chkAlldb->setChecked(
            session::readOptionBool(session::opt::ShowAllDatabases, m_chkAlldb->isChecked()));
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

// Rereads the stored accounts and rebuilds the list. Pointers that focusedAccount returned earlier
// are invalid afterwards, because m_accounts is replaced.
void ConnectDialog::fillAccounts()
{
    m_dxtrAccounts->clear();
    m_accounts = session::readAccounts();
    for (std::size_t i = 0; i < m_accounts.size(); ++i) {
        const session::StoredAccount& a = m_accounts[i];
        auto* row = new QTreeWidgetItem(m_dxtrAccounts, {a.name, a.login, a.server, a.database});
        // An index is kept rather than a pointer; the readers compare it with the size of
        // m_accounts before using it.
        row->setData(0, AccountRole, qulonglong(i));
    }
}

// Looks for the account that the restored fields came from and fills the fields from it, which
// also brings back the password that saveFields does not keep.
void ConnectDialog::selectKeptAccount()
{
    const QString login = m_edLogin->text();
    const QString server = m_cobohost->currentText().trimmed();
    const QString database = m_cobodb->currentText().trimmed();
    // Nothing was kept, as on a first run, so an account with an empty login and server must not
    // match by chance.
    if (login.isEmpty() && server.isEmpty())
        return;
    for (int i = 0; i < m_dxtrAccounts->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_dxtrAccounts->topLevelItem(i);
        const auto index = std::size_t(item->data(0, AccountRole).toULongLong());
        if (index >= m_accounts.size())
            continue;
        const session::StoredAccount& a = m_accounts[index];
        // Login and database must match exactly, the server without regard to case: "DBHOST" finds
        // "dbhost". The first match in list order wins.
        if (a.login == login && a.server.trimmed().compare(server, Qt::CaseInsensitive) == 0 &&
            a.database.trimmed() == database) {
            m_dxtrAccounts->setCurrentItem(item);
            // Called directly, since the list lacks the focus while the constructor runs and
            // setCurrentItem alone would fill nothing.
            accountClicked(item);
            return;
        }
    }
}

// Returns null when no row is current or its index is out of range. The pointer goes into
// m_accounts and is good until the next fillAccounts.
const session::StoredAccount* ConnectDialog::focusedAccount() const
{
    const QTreeWidgetItem* item = m_dxtrAccounts->currentItem();
    if (!item)
        return nullptr;
    const auto index = std::size_t(item->data(0, AccountRole).toULongLong());
    return index < m_accounts.size() ? &m_accounts[index] : nullptr;
}

// Copies the account of a row into the connection fields; the tunnel, SSL and advanced settings
// stay as they are.
void ConnectDialog::accountClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const auto index = std::size_t(item->data(0, AccountRole).toULongLong());
    if (index >= m_accounts.size())
        return;
    const session::StoredAccount& a = m_accounts[index];
    QString password;
    // When the password cannot be deciphered, the error is shown, the password is left empty and
    // the other fields are still filled.
    try {
        password = session::decipherPassword(a.password);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
    m_edLogin->setText(a.login);
    m_edPassword->setText(password);
    m_cobohost->setEditText(a.server);
    m_edPort->setText(a.port);
    // The list is updated first and the text set last, so the account's database is what the box
    // shows in the end.
    widgets::addMRUItem(m_cobodb, a.database);
    m_cobodb->setEditText(a.database);
    m_chkAlldb->setChecked(a.showAll);
}

// Offers the current connection fields as a new account, with the name left empty for the user to
// type. The list is reread even after a cancel.
void ConnectDialog::btnAddClick()
{
    AccountDialog form(AccountDialog::Mode::New, this);
    session::StoredAccount fields;
    fields.login = m_edLogin->text();
    fields.password = m_edPassword->text();
    fields.server = m_cobohost->currentText();
    fields.database = m_cobodb->currentText();
    fields.port = m_edPort->text();
    fields.showAll = m_chkAlldb->isChecked();
    form.setFields(fields);
    form.exec();
    fillAccounts();
}

void ConnectDialog::btnEditClick()
{
    const session::StoredAccount* focused = focusedAccount();
    if (!focused)
        return;
    // A copy, so that deciphering the password below does not change the entry in m_accounts.
    session::StoredAccount fields = *focused;
    try {
        fields.password = session::decipherPassword(fields.password);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        // Without this the enciphered text would appear as the password and be stored as such on
        // OK.
        fields.password.clear();
    }
    AccountDialog form(AccountDialog::Mode::Edit, this);
    form.setFields(fields);
    form.exec();
    fillAccounts();
}

void ConnectDialog::btnDeleteClick()
{
    const session::StoredAccount* focused = focusedAccount();
    if (!focused || focused->name.isEmpty())
        return;
    // The name lives in m_accounts, so the deletion has to come before fillAccounts replaces that
    // list.
    session::deleteAccount(focused->name);
    fillAccounts();
}

void ConnectDialog::btnOkClick()
{
    // A second start would replace m_startingTunnel while the first attempt is still waiting for
    // its callback.
    if (m_connecting)
        return;
    if (m_chktunnel->isChecked())
        startTunnel(); // the connect follows once the tunnel forwards
    else
        connectSession();
}

// Reached by Cancel and Escape. During a connect the first call stops the attempt and leaves the
// dialog open with its fields; the next one closes it.
void ConnectDialog::reject()
{
    if (m_connecting) {
        stopConnecting();
        return;
    }
    QDialog::reject();
}

void ConnectDialog::closeEvent(QCloseEvent* event)
{
    // The attempt is stopped first because QDialog::closeEvent calls reject(), which with
    // m_connecting still set would stop the attempt and keep the window open.
    if (m_connecting)
        stopConnecting();
    QDialog::closeEvent(event);
}

// Switches between editing and waiting. The flag, the fields, OK and the "connecting" label change
// together here, so code that starts or ends an attempt should go through this method.
void ConnectDialog::setConnecting(bool connecting)
{
    m_connecting = connecting;
    m_fields->setEnabled(!connecting);
    m_ok->setEnabled(!connecting);
    m_connectingLabel->setVisible(connecting);
}

// Abandons the attempt at whichever stage it is: a tunnel still starting, an open host key
// question, or the connect itself. Steps that were not reached have nothing to undo, and the
// fields become editable again at the end.
void ConnectDialog::stopConnecting()
{
    m_startingTunnel.reset(); // its worker ends on its own
    // The question belongs to the tunnel just given up; deleting a null pointer does nothing.
    delete m_hostKeyQuestion;
    m_main->cancelConnect();
    if (m_chktunnel->isChecked())
        m_main->session().closeTunnel();
    setConnecting(false);
}

// Returns true once the start is under way, not when the tunnel is ready; that is reported to
// tunnelStarted. False means that nothing was started and the dialog remains editable.
bool ConnectDialog::startTunnel()
{
    session::Session& current = m_main->session();
    // A running tunnel holds the local port: its connection ends first.
    if (current.tunnel()) {
        m_main->closeConnection();
        // Still connected after the close means that the connection was not given up, so its
        // tunnel must stay and no new one is started.
        if (current.isConnected())
            return false;
        current.closeTunnel();
    }
    session::SshTunnelSettings settings;
    // All three ports are converted before anything starts, so a text that is no number shows its
    // error and leaves the dialog as it was.
    try {
        settings.sshPort = unsigned(session::strToInt(m_edSSHPort->text()));
        settings.localPort = unsigned(session::strToInt(m_edToPort->text()));
        settings.targetPort = unsigned(session::strToInt(m_edForwardPort->text()));
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return false;
    }
    settings.sshHost = m_edSSHServer->text().trimmed();
    settings.user = m_edSSHUsername->text();
    settings.password = m_edSSHPass->text();
    settings.targetHost = m_cobohost->currentText().trimmed();
    settings.timeoutSeconds = m_JvSpEditTimeout->value();
    // Kept in a member until tunnelStarted takes it, so that stopConnecting can drop a tunnel that
    // is still starting.
    m_startingTunnel = std::make_unique<session::SshTunnel>();
    // Set before start(), so that the setConnecting(false) of a failed start cannot come first and
    // leave the dialog waiting.
    setConnecting(true);
    m_startingTunnel->start(
        settings,
        [this](const QString& host, const QString& fingerprint,
               const session::SshTunnel::HostKeyAnswer& answer) {
            askHostKey(host, fingerprint, answer);
        },
        [this](const session::SshError* error) { tunnelStarted(error); });
    return true;
}

// Returns at once: show() does not wait, and the answer is passed on when the box finishes. The
// tunnel start stays pending until then.
void ConnectDialog::askHostKey(const QString& host, const QString& fingerprint,
                               const std::function<void(bool)>& answer)
{
    auto* question = new QMessageBox(
        QMessageBox::Question, session::sshText(session::SshText::HostKeyQuestionCaption),
        session::sshText(session::SshText::HostKeyQuestion).arg(host, fingerprint),
        QMessageBox::Yes | QMessageBox::No, this);
    question->setObjectName(QStringLiteral("sshHostKeyQuestion"));
    // The host and the fingerprint are shown literally, so markup in them has no effect.
    question->setTextFormat(Qt::PlainText);
    // Enter pressed without reading refuses the key.
    question->setDefaultButton(QMessageBox::No);
    // The box deletes itself once closed, as nobody waits for it to return.
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::ApplicationModal);
    connect(question, &QMessageBox::finished, question, [question, answer] {
        // Yes alone gives true; closing the box in another way counts as a refusal.
        answer(question->clickedButton() == question->button(QMessageBox::Yes));
    });
    m_hostKeyQuestion = question;
    question->show();
}

// Second stage of a connect through SSH; error is null when the tunnel forwards.
void ConnectDialog::tunnelStarted(const session::SshError* error)
{
    delete m_hostKeyQuestion;
    // The member is emptied before anything else can start. After an error the local pointer keeps
    // the tunnel until the message has been shown, then destroys it on return.
    std::unique_ptr<session::SshTunnel> tunnel = std::move(m_startingTunnel);
    if (error) {
        setConnecting(false);
        widgets::showErrorMessage(*error);
        return;
    }
    // The session takes the tunnel over before the connect, so from here on it is ended with
    // closeTunnel().
    m_main->session().setPendingTunnel(std::move(tunnel));
    // A tunnel that no connection took is not left listening.
    if (!connectSession()) {
        setConnecting(false);
        m_main->session().closeTunnel();
    }
}

// Gathers the fields into the parameters and starts the connect. The return value tells whether it
// was started; whether it succeeded is reported to connectEnded.
bool ConnectDialog::connectSession()
{
    db::ConnectionParams params;
    try {
        params.port = unsigned(session::strToInt(m_edPort->text()));
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return false;
    }
    params.user = m_edLogin->text();
    params.password = m_edPassword->text();
    params.server = m_cobohost->currentText().trimmed();
    // Through the tunnel "localhost" means its listener on 127.0.0.1, never the local socket.
    if (m_chktunnel->isChecked() &&
        params.server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        params.server = QStringLiteral("127.0.0.1");
    params.database = m_cobodb->currentText().trimmed();
    params.unicode = m_chkUnicode->isChecked();
    params.compress = m_chkCompression->isChecked();
    if (m_coboCharset->currentText() != QLatin1String("default"))
        params.charset = m_coboCharset->currentText();
    // At 15 the timeout of ConnectionParams stays as it is; 16 to 100 are passed on.
    if (m_JvSpEditTimeout->value() > DefaultTimeout)
        params.connectTimeout = m_JvSpEditTimeout->value();
    // The SSL fields are passed on only with the box checked, so text left in them has no effect
    // on a plain connection.
    if (m_chkSSL->isChecked()) {
        params.ssl.enabled = true;
        params.ssl.ca = m_JvFeditCACert->text();
        params.ssl.cert = m_JvFeditCert->text();
        params.ssl.cipher = m_JvFeditChipherList->text();
        params.ssl.key = m_edClientKey->text();
    }
    m_main->session().setDatabaseFilter(
        databaseFilterFor(m_chkAlldb->isChecked(), params.database));
    // The callback can arrive after the dialog has been destroyed; the QPointer is null then and
    // the result is ignored.
    QPointer<ConnectDialog> self(this);
    // Port, server and database are captured by value, so connectEnded records what was used for
    // this attempt and not what the fields hold later.
    const bool started =
        m_main->startConnect(params, [self, port = m_edPort->text(), server = params.server,
                                      database = params.database](bool connected) {
            if (self)
                self->connectEnded(connected, port, server, database);
        });
    if (started)
        setConnecting(true);
    return started;
}

// Last stage, for direct and tunnelled connects alike. A failure closes the tunnel and leaves the
// dialog open for another try; a success remembers the values and accepts.
void ConnectDialog::connectEnded(bool connected, const QString& port, const QString& server,
                                 const QString& database)
{
    setConnecting(false);
    m_main->session().setTunnelActive(m_chktunnel->isChecked());
    // A failure's error has been shown by the connection's error event.
    if (!connected || !m_main->session().isConnected()) {
        if (m_chktunnel->isChecked())
            m_main->session().closeTunnel();
        return;
    }
    // Written after a success alone, so a mistyped port or server does not become the default or
    // enter the lists.
    session::writeOptionString(session::opt::DefaultDataBasePort, port);
    widgets::addMRUItem(m_cobohost, server);
    // A connection made without a database adds no blank entry to the list.
    if (!database.isEmpty())
        widgets::addMRUItem(m_cobodb, database);
    accept();
}

} // namespace calvenor::shell
