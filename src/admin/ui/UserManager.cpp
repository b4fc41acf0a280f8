/*
 * Creates a server account, or edits the host, password, limits and privileges of an existing one.
 * An empty m_userName means a new account; once creation succeeds the name is stored and the same
 * dialog carries on in editing mode. Changes pass through send, a queue that starts each one only
 * after the previous was answered, and privilege lists are read when no change is on its way, so
 * they show its effect. Ticking a privilege box sends a GRANT or REVOKE at once, without OK.
 * m_filling marks check changes made by the code itself, and closing queues a last FLUSH
 * PRIVILEGES behind pending changes.
 */
#include "admin/ui/UserManager.h"

#include "admin/AccountSql.h"
#include "admin/AdminTexts.h"
#include "admin/ResultRows.h"
#include "admin/ui/LoadingState.h"
#include "db/Connection.h"
#include "platform/Job.h"
#include "admin/ui/BackgroundRead.h"
#include "session/Session.h"
#include "widgets/DialogButtons.h"
#include "widgets/PlainMessageBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::admin {

namespace {

// Global privileges in list order; the first 13 exist on every server, the rest from version 5.
struct GlobalPrivilege
{
    const char* name;
    const char* alias; // the name information_schema may give it instead
};
// The names are both the row texts and the words sent in GRANT and REVOKE, and they are compared
// with lower-cased server answers, so they must stay lower case. Older servers get only the
// leading part of the array, so a privilege new in version 5 belongs after "file".
constexpr GlobalPrivilege GlobalPrivileges[] = {
    {"select", nullptr},
    {"insert", nullptr},
    {"update", nullptr},
    {"delete", nullptr},
    {"index", nullptr},
    {"alter", nullptr},
    {"create", nullptr},
    {"drop", nullptr},
    {"references", nullptr},
    {"reload", nullptr},
    {"shutdown", nullptr},
    {"process", nullptr},
    {"file", nullptr},
    {"super", nullptr},
    {"show databases", nullptr},
    {"create view", nullptr},
    {"show view", nullptr},
    {"create temporary tables", nullptr},
    {"lock tables", nullptr},
    {"execute", nullptr},
    {"replication slave", nullptr},
    {"replication client", "binlog monitor"},
};
// Counts the entries from "select" to "file"; it must grow if a row is added among them.
constexpr int OldServerPrivilegeRows = 13;

// Column 0 of the tree is the name, so entry i is tree column i + 1: Update, at index 2, is column
// 3. Reading, ticking and sending all rely on this shift.
const QStringList& schemaColumns()
{
    static const QStringList columns{
        QStringLiteral("Select"),     QStringLiteral("Insert"), QStringLiteral("Update"),
        QStringLiteral("Delete"),     QStringLiteral("Create"), QStringLiteral("Drop"),
        QStringLiteral("References"), QStringLiteral("Index"),  QStringLiteral("Alter")};
    return columns;
}

// The order differs from schemaColumns: Index is entry 4 here but 7 there. A column number must
// therefore be looked up in the list of its own tree.
const QStringList& objectColumns()
{
    static const QStringList columns{
        QStringLiteral("Select"), QStringLiteral("Insert"), QStringLiteral("Update"),
        QStringLiteral("Delete"), QStringLiteral("Index"),  QStringLiteral("Alter"),
        QStringLiteral("Create"), QStringLiteral("Drop"),   QStringLiteral("References")};
    return columns;
}

// Index of a privilege word among the columns, ignoring case; -1 when it has none.
int columnOf(const QStringList& columns, const QString& word)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(word, Qt::CaseInsensitive) == 0)
            return i;
    // The server may report privileges that have no column here; callers skip them on -1.
    return -1;
}

// Both are stored on column 0. The row text "database.table" cannot be split reliably when a name
// contains a dot, so the parts are kept separately.
constexpr int DatabaseRole = Qt::UserRole;
constexpr int TableRole = Qt::UserRole + 1;

// Gives the page its layout, so it is meant to be called once for each page.
QTreeWidget* checkList(QWidget* page, const QString& name, const QStringList& headers)
{
    auto* list = new QTreeWidget(page);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(list);
    return list;
}

// Check boxes go into columns 1 to checkColumns. They are set before the item joins the list, so
// no itemChanged is sent for them.
QTreeWidgetItem* checkRow(QTreeWidget* list, const QString& text, int checkColumns)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    for (int c = 1; c <= checkColumns; ++c)
        item->setCheckState(c, Qt::Unchecked);
    list->addTopLevelItem(item);
    return item;
}

} // namespace

// Builds the four tabs and wires them. currentChanged is connected only after the tabs were added,
// because adding the first tab already changes the current index.
UserManager::UserManager(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_pages(new QTabWidget(this))
{
    setObjectName(QStringLiteral("formCreateUser"));
    setWindowTitle(adminText("users.captionNew"));
    m_pages->setObjectName(QStringLiteral("pacoUser"));

    m_tabUser = new QWidget;
    m_tabUser->setObjectName(QStringLiteral("tabUser"));
    buildUserTab(m_tabUser);
    m_tabSchemaPrivs = new QWidget;
    m_tabSchemaPrivs->setObjectName(QStringLiteral("tabSchemaPrivs"));
    m_schemaPrivs = checkList(m_tabSchemaPrivs, QStringLiteral("dxtrSchemaPrivs"),
                              QStringList{adminText("users.colDatabase")} + schemaColumns());
    m_tabServerPrivs = new QWidget;
    m_tabServerPrivs->setObjectName(QStringLiteral("tabServerPrivs"));
    m_globalPrivs =
        checkList(m_tabServerPrivs, QStringLiteral("dxtrGlobalPrivs"),
                  QStringList{adminText("users.colPrivilege"), adminText("users.colStatus")});
    m_tabPrivileges = new QWidget;
    m_tabPrivileges->setObjectName(QStringLiteral("tabPrivileges"));
    m_objects = checkList(m_tabPrivileges, QStringLiteral("dxtrObjects"),
                          QStringList{adminText("users.colObject")} + objectColumns());

    m_pages->addTab(m_tabUser, adminText("users.tabUser"));
    m_pages->addTab(m_tabSchemaPrivs, adminText("users.tabSchema"));
    m_pages->addTab(m_tabServerPrivs, adminText("users.tabGlobal"));
    m_pages->addTab(m_tabPrivileges, adminText("users.tabObjects"));

    const widgets::DialogButtons row =
        widgets::addOkCancelButtons(this, adminText("users.close"), QStringLiteral("btnClose"));
    m_btnOk = row.ok;
    m_btnOk->setText(adminText("users.ok"));
    m_btnClose = row.cancel;
    QHBoxLayout* buttons = row.row;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    connect(m_btnOk, &QPushButton::clicked, this, &UserManager::applyOk);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pages, &QTabWidget::currentChanged, this, &UserManager::fillTabOnDemand);
    // The three lists share one handler; the captured list tells it which kind of target the row
    // stands for.
    for (QTreeWidget* list : {m_schemaPrivs, m_globalPrivs, m_objects})
        connect(list, &QTreeWidget::itemChanged, this,
                [this, list](QTreeWidgetItem* item, int column) {
                    privilegeToggled(list, item, column);
                });

    // Servers up to version 3 get no resource limits: the group is hidden, and createUser then
    // skips reading its fields.
    if (m_session.serverMajorVersion() <= 3)
        m_grboResources->hide();
}

UserManager::~UserManager() = default;

// Creates the account fields and their mutual rules. It runs before m_globalPrivs exists, which
// works because the lambda using that list runs only when the box is toggled.
void UserManager::buildUserTab(QWidget* page)
{
    m_edName = new QLineEdit(page);
    m_edName->setObjectName(QStringLiteral("edName"));
    m_edHost = new QLineEdit(page);
    m_edHost->setObjectName(QStringLiteral("edHost"));
    m_edPassword = new QLineEdit(page);
    m_edPassword->setObjectName(QStringLiteral("edpassword"));
    m_edPassword->setEchoMode(QLineEdit::Password);
    m_edRePassword = new QLineEdit(page);
    m_edRePassword->setObjectName(QStringLiteral("edRePassword"));
    m_edRePassword->setEchoMode(QLineEdit::Password);
    m_chkPassword = new QCheckBox(adminText("users.noPassword"), page);
    m_chkPassword->setObjectName(QStringLiteral("chkPassword"));
    m_chkFullPrivs = new QCheckBox(adminText("users.allPrivileges"), page);
    m_chkFullPrivs->setObjectName(QStringLiteral("chkFullPrivs"));
    m_chkHostReq = new QCheckBox(adminText("users.noHost"), page);
    m_chkHostReq->setObjectName(QStringLiteral("chkHostReq"));
    m_chkGrantOptions = new QCheckBox(adminText("users.grantOption"), page);
    m_chkGrantOptions->setObjectName(QStringLiteral("chkGrantOptions"));

    m_grboResources = new QGroupBox(adminText("users.resources"), page);
    m_grboResources->setObjectName(QStringLiteral("grboResources"));
    // The pattern accepts an empty field and any number of digits, so readLimit still has to deal
    // with empty and oversized input.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto limitEdit = [&](const char* name) {
        auto* edit = new QLineEdit(QStringLiteral("0"), m_grboResources);
        edit->setObjectName(QLatin1String(name));
        edit->setValidator(digits);
        return edit;
    };
    m_edMaxq = limitEdit("edMaxq");
    m_edMaxu = limitEdit("edMaxu");
    m_edMaxc = limitEdit("edMaxc");
    auto* limits = new QFormLayout(m_grboResources);
    limits->addRow(adminText("users.maxQuestions"), m_edMaxq);
    limits->addRow(adminText("users.maxUpdates"), m_edMaxu);
    limits->addRow(adminText("users.maxConnections"), m_edMaxc);

    auto* form = new QFormLayout;
    form->addRow(adminText("users.name"), m_edName);
    form->addRow(adminText("users.host"), m_edHost);
    form->addRow(adminText("users.password"), m_edPassword);
    form->addRow(adminText("users.confirmPassword"), m_edRePassword);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(m_chkPassword);
    layout->addWidget(m_chkFullPrivs);
    layout->addWidget(m_chkHostReq);
    layout->addWidget(m_chkGrantOptions);
    layout->addWidget(m_grboResources);
    layout->addStretch();

    // Clearing both fields as well as disabling them keeps a half-typed password from surviving
    // the choice of no password.
    connect(m_chkPassword, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            m_edPassword->clear();
            m_edRePassword->clear();
        }
        m_edPassword->setEnabled(!on);
        m_edRePassword->setEnabled(!on);
    });
    connect(m_chkHostReq, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_edHost->clear();
        m_edHost->setEnabled(!on);
    });
    // With all privileges chosen the single ticks are moot, so the list is locked.
    connect(m_chkFullPrivs, &QCheckBox::toggled, this,
            [this](bool on) { m_globalPrivs->setEnabled(!on); });
    // textEdited comes only from typing, not from setText, so filling the fields from the server
    // leaves OK off while a real edit turns it on.
    for (QLineEdit* edit : {m_edHost, m_edPassword, m_edRePassword, m_edMaxq, m_edMaxu, m_edMaxc})
        connect(edit, &QLineEdit::textEdited, this, [this] { m_btnOk->setEnabled(true); });
}

// A new account starts without the privilege tabs, as there is nothing to grant to yet;
// afterCreate brings them back. For an existing user the name must be set before exec, because
// showEvent reads it.
int UserManager::run(session::Session& session, QWidget* parent, const QString& user,
                     const QString& host)
{
    UserManager dialog(session, parent);
    if (user.isEmpty())
        dialog.setPrivilegeTabsVisible(false);
    else {
        dialog.setUserName(user, host);
        dialog.setWindowTitle(adminText("users.captionEdit") + user);
    }
    return dialog.exec();
}

// An empty host is allowed: showUser then asks which account is meant if the name has several.
void UserManager::setUserName(const QString& user, const QString& host)
{
    m_userName = user;
    m_requestedHost = host;
}

void UserManager::setPrivilegeTabsVisible(bool visible)
{
    for (QWidget* tab : {m_tabSchemaPrivs, m_tabServerPrivs, m_tabPrivileges})
        m_pages->setTabVisible(m_pages->indexOf(tab), visible);
}

void UserManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    // Set before the fields are filled, so a later show does not reset the host or read the
    // account again.
    m_shown = true;
    // A new account may log in from anywhere, or from this computer when the program reaches
    // the server through its local socket: the server's own address would let it in from the
    // server alone.
    const QString server = m_session.connection().params().server;
    // Examples: a connection to "localhost" or with no server name proposes localhost; one to
    // "db1" proposes %. For an existing account loadUser's answer overwrites this.
    m_edHost->setText(server.isEmpty() || server == QLatin1String("localhost")
                          ? QStringLiteral("localhost")
                          : QStringLiteral("%"));
    if (!m_userName.isEmpty()) {
        loadUser();
        // An existing account has nothing to save until a field is edited.
        m_btnOk->setEnabled(false);
    }
}

// Runs `read` in the background and hands its results to `apply`, which is called on success only;
// an error is shown instead. m_reads counts the reads on their way and goes down first in either
// callback.
void UserManager::readThen(Read read, std::function<void(const QList<ResultRows>&)> apply)
{
    ++m_reads;
    readInBackground<QList<ResultRows>>(
        m_session.connection(), this,
        [read = std::move(read)](db::Connection& reader, Job&) {
            // Literals are quoted by the connection that will send them, since quoting depends on
            // its settings.
            const AccountSql sql([&reader](const QString& v) { return reader.quoteString(v); });
            return read(reader, sql);
        },
        [this, apply = std::move(apply)](QList<ResultRows> rows) {
            --m_reads;
            apply(rows);
        },
        [this](const QString& error) {
            --m_reads;
            m_session.showError(error);
        });
}

void UserManager::loadUser()
{
    const bool roles = m_session.dialect().rolesInUserTable();
    m_edName->setText(m_userName);
    // The tab is locked during the read, because showUser would overwrite whatever was typed in
    // the meantime.
    m_tabUser->setEnabled(false);
    readThen(
        [user = m_userName, roles](db::Connection& reader, const AccountSql& sql) {
            return QList<ResultRows>{readRows(reader, sql.selectAccounts(user, roles))};
        },
        [this](const QList<ResultRows>& rows) {
            m_tabUser->setEnabled(true);
            showUser(rows.value(0));
        });
}

// Picks the account to edit from the rows read, then records its host and limits as the stored
// state against which saveUser later detects changes.
void UserManager::showUser(const ResultRows& accounts)
{
    const ResultRows* query = &accounts;
    // Asked only when no host was given and there is a real choice; a single row is taken as it
    // is.
    if (m_requestedHost.isEmpty() && query->rowCount() > 1) {
        // A user name with several hosts names several accounts: the user chooses one.
        QStringList hosts;
        for (int r = 0; r < query->rowCount(); ++r)
            hosts.append(query->text(r, 0));
        bool ok = false;
        m_requestedHost = widgets::choosePlainItem(this, adminText("users.chooseHostCaption"),
                                                   m_userName + QLatin1Char('@'), hosts, &ok);
        // Without a chosen host there is no account to edit, so cancelling the question closes the
        // whole dialog.
        if (!ok) {
            reject();
            return;
        }
    }
    // The first row is the fallback and an exact host match replaces it. With rows % and localhost
    // and "localhost" requested, row is 0 and then 1; with a host not in the list it stays 0. Only
    // an empty result leaves -1.
    int row = -1;
    for (int r = 0; r < query->rowCount(); ++r) {
        if (row < 0 || query->text(r, 0) == m_requestedHost)
            row = r;
        if (query->text(r, 0) == m_requestedHost)
            break;
    }
    m_edName->setText(m_userName);
    m_edName->setReadOnly(true);
    m_edPassword->clear();
    m_edRePassword->clear();
    // These options matter only when an account is created; saveUser does not look at them.
    m_chkPassword->setEnabled(false);
    m_chkHostReq->setEnabled(false);
    m_chkFullPrivs->setEnabled(false);
    // The account was not found: the requested host is kept as the stored one, so the later
    // statements still name it.
    if (row < 0) {
        m_storedHost = m_requestedHost;
        m_edHost->setText(m_requestedHost);
        return;
    }
    m_storedHost = query->text(row, 0);
    m_edHost->setText(m_storedHost);
    // Columns 1 to 3 hold the limits, in the order questions, updates, connections; they are used
    // from server version 4 on.
    if (m_session.serverMajorVersion() >= 4) {
        m_edMaxq->setText(query->text(row, 1));
        m_edMaxu->setText(query->text(row, 2));
        m_edMaxc->setText(query->text(row, 3));
    }
    // Taken from the fields and not from the row, so saveUser compares text that came the same
    // way.
    m_savedLimits = {m_edMaxq->text(), m_edMaxu->text(), m_edMaxc->text()};
}

// Queues a change and starts it if none is on its way. Each change runs in a background job, so
// two sent together could reach the server in either order; a quick tick and untick of one box
// must arrive as GRANT, then REVOKE.
void UserManager::send(AccountWork work, std::function<void(const AccountChange&)> answered)
{
    m_changes.push_back([this, work = std::move(work), answered = std::move(answered)] {
        changeAccounts(m_session, this, work, [this, answered](const AccountChange& change) {
            // Cleared before `answered` runs, so a read that it asks for starts at once and a
            // change that it sends is started by send itself.
            m_sending = false;
            if (!change.error.isEmpty())
                m_session.showError(change.error);
            answered(change);
            if (!m_sending) // `answered` may have queued and started the next change
                sendNext();
        });
    });
    if (!m_sending)
        sendNext();
}

// Starts the oldest waiting change, or, when none is left, the reads that were held back.
void UserManager::sendNext()
{
    if (!m_changes.empty()) {
        m_sending = true;
        // The closure is moved out before the entry is removed, so it stays alive while it runs.
        const std::function<void()> start = std::move(m_changes.front());
        m_changes.pop_front();
        start();
        return;
    }
    // A closing dialog has no use for fresh lists, so the waiting reads are not started.
    if (m_closing)
        return;
    // exchange empties the member before the loop, so a load that puts itself back in the list
    // does not change the one being walked.
    for (const std::function<void()>& load : std::exchange(m_readsAfterChanges, {}))
        load();
}

// A read beside a running change could return the state before it, and the list would then show an
// outdated tick. The load is therefore held until the queue is empty.
void UserManager::readAfterChanges(std::function<void()> load)
{
    if (m_sending)
        m_readsAfterChanges.push_back(std::move(load));
    else
        load();
}

void UserManager::warnRetype()
{
    QMessageBox::warning(this, adminText("users.warningCaption"),
                         adminText("users.retypePassword"));
}

// Turns a limit field into a number that is not negative, or shows an error and returns false. "
// 25 " gives 25. An empty field gives 0 only with emptyIsZero and is an error otherwise; a number
// too large for 64 bits is refused too, since toLongLong fails on it.
bool UserManager::readLimit(QLineEdit* edit, qint64& value, bool emptyIsZero)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty() && emptyIsZero) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = text.toLongLong(&ok);
    if (!ok || value < 0) {
        m_session.showError(adminText("users.notInteger").replace(QLatin1String("%s"), text));
        return false;
    }
    return true;
}

// The stored user name, not the name field, decides between saving and creating, so a second OK
// after a successful creation saves.
void UserManager::applyOk()
{
    if (!m_userName.isEmpty()) {
        saveUser();
        return;
    }
    if (!m_chkPassword->isChecked() && m_edPassword->text() != m_edRePassword->text()) {
        warnRetype();
        return;
    }
    createUser();
}

void UserManager::createUser()
{
    AccountSql::Limits limits;
    // The || chain stops at the first bad field, so only one message appears and nothing is sent.
    if (m_grboResources->isVisibleTo(this) && (!readLimit(m_edMaxq, limits.questions, true) ||
                                               !readLimit(m_edMaxu, limits.updates, true) ||
                                               !readLimit(m_edMaxc, limits.connections, true)))
        return;
    // The values are copied out of the widgets here because the work runs in the background, where
    // widgets must not be touched.
    const QString user = m_edName->text();
    const QString host = m_edHost->text();
    const QString password = m_chkPassword->isChecked() ? QString() : m_edPassword->text();
    QStringList privileges;
    for (int r = 0; r < m_globalPrivs->topLevelItemCount(); ++r)
        if (m_globalPrivs->topLevelItem(r)->checkState(1) == Qt::Checked)
            privileges.append(m_globalPrivs->topLevelItem(r)->text(0));
    const bool all = m_chkFullPrivs->isChecked();
    const bool grantOption = m_chkGrantOptions->isChecked();
    // Off while the creation is on its way, so a second click cannot create the account twice.
    m_btnOk->setEnabled(false);
    send(
        [=](db::Connection& reader, const AccountSql& sql, AccountChange& change) {
            // A password is the bytes a login sends: its UTF-8 form, whatever the session's
            // character set.
            reader.executeInUtf8([&] { return sql.createUser(user, host, password, limits); });
            ++change.ran;
            reader.execute(sql.grantGlobal(privileges, all, user, host, grantOption));
            ++change.ran;
        },
        [this, user, host](const AccountChange& change) {
            // The count tells the two failures apart: 0 means that the account was not created and
            // OK comes back for another try; 1 means that it was created but the grant was
            // refused.
            if (change.ran == 0) {
                m_btnOk->setEnabled(true);
                return;
            }
            // The account exists from here on, also when the grant failed.
            m_storedHost = host;
            // From here on the dialog edits: OK saves, and ticks are sent. Name and host must be
            // set before afterCreate, whose reads look up this account.
            m_userName = user;
            afterCreate();
        });
}

// Switches the dialog from creating to editing: the current limits become the saved ones, the
// passwords are cleared so that they do not count as a change, and the options for creation are
// locked.
void UserManager::afterCreate()
{
    m_savedLimits = {m_edMaxq->text(), m_edMaxu->text(), m_edMaxc->text()};
    m_edPassword->clear();
    m_edRePassword->clear();
    loadSchemaPrivileges();
    loadGlobalPrivileges();
    loadObjectPrivileges();
    // Shown only after the three loads were requested, so the tabs do not appear before their
    // lists are being filled.
    setPrivilegeTabsVisible(true);
    m_btnOk->setEnabled(false);
    m_chkPassword->setEnabled(false);
    m_chkFullPrivs->setEnabled(false);
    m_chkHostReq->setEnabled(false);
    m_edName->setReadOnly(true);
}

// Sends only what differs from the stored state, as up to three steps: host, limits, password.
// Input is checked before anything is sent, so a typing error leaves the account untouched.
void UserManager::saveUser()
{
    const QString user = m_userName;
    const QString oldHost = m_storedHost;
    const QString host = m_edHost->text();
    const LimitValues typed{m_edMaxq->text(), m_edMaxu->text(), m_edMaxc->text()};
    // Compared as text, so "00" in place of "0" counts as a change.
    const bool limitsChanged =
        m_session.serverMajorVersion() >= 4 &&
        (typed.q != m_savedLimits.q || typed.u != m_savedLimits.u || typed.c != m_savedLimits.c);
    AccountSql::Limits limits;
    // An empty limit is an error here, unlike on creation where it means 0. Unchanged limits are
    // not checked at all.
    if (limitsChanged && (!readLimit(m_edMaxq, limits.questions, false) ||
                          !readLimit(m_edMaxu, limits.updates, false) ||
                          !readLimit(m_edMaxc, limits.connections, false)))
        return;
    const QString password = m_edPassword->text();
    // Text in either field counts, so filling only the confirmation leads to the retype warning
    // and is not ignored.
    const bool passwordChanged = !password.isEmpty() || !m_edRePassword->text().isEmpty();
    if (passwordChanged && password != m_edRePassword->text()) {
        warnRetype();
        return;
    }
    const bool renamed = host != oldHost;
    // Comes before the test for no changes, so OK goes off in that case too and returns with the
    // next edit.
    m_btnOk->setEnabled(false);
    if (!renamed && !limitsChanged && !passwordChanged)
        return;
    // The steps in order; the answer says how many of them the server took.
    send(
        [=](db::Connection& reader, const AccountSql& sql, AccountChange& change) {
            // The rename has to be first, because the later statements address the account by its
            // new host. A refusal throws, so the steps after it are not sent.
            if (renamed) {
                reader.execute(sql.renameUser(user, oldHost, host));
                ++change.ran;
            }
            if (limitsChanged) {
                reader.execute(sql.alterLimits(user, host, limits));
                ++change.ran;
            }
            if (passwordChanged) {
                reader.executeInUtf8([&] { return sql.alterPassword(user, host, password); });
                ++change.ran;
            }
        },
        [=, this](const AccountChange& change) {
            // Walks the steps in the order they were sent; step++ is evaluated only for steps that
            // were part of this save. Example: rename and password, with ran = 1. The rename sees
            // 1 > 0 and stores the host, the limits are skipped without counting, and the password
            // sees 1 > 1, so its fields stay filled.
            int step = 0;
            if (renamed && change.ran > step++)
                m_storedHost = host;
            if (limitsChanged && change.ran > step++)
                m_savedLimits = typed;
            if (passwordChanged && change.ran > step++) {
                m_edPassword->clear();
                m_edRePassword->clear();
            }
            // After an error OK is available again. The finished steps are already recorded as
            // stored, so the next click sends only the rest.
            m_btnOk->setEnabled(!change.error.isEmpty());
        });
}

// Loads a privilege list when its tab is first opened, recognised by the list having no rows. For
// a new account nothing is loaded, since there is no grantee to ask about.
void UserManager::fillTabOnDemand(int index)
{
    QWidget* page = m_pages->widget(index);
    if (m_userName.isEmpty())
        return;
    if (page == m_tabSchemaPrivs && m_schemaPrivs->topLevelItemCount() == 0)
        loadSchemaPrivileges();
    else if (page == m_tabServerPrivs && m_globalPrivs->topLevelItemCount() == 0)
        loadGlobalPrivileges();
    else if (page == m_tabPrivileges && m_objects->topLevelItemCount() == 0)
        loadObjectPrivileges();
}

// Lists the known privileges for the server's version and ticks those granted globally. Rows come
// from the fixed table, so a granted privilege that is not in it does not appear.
void UserManager::loadGlobalPrivileges()
{
    // Changes to the rows would otherwise arrive in privilegeToggled as if the user had made them.
    m_filling = true;
    showLoadingRow(m_globalPrivs);
    m_filling = false;
    readAfterChanges([this] {
        readThen(
            [user = m_userName, host = m_storedHost](db::Connection& reader,
                                                     const AccountSql& sql) {
                // Without an account there is nothing to look up; the empty result still lists
                // each privilege, unticked.
                if (user.isEmpty())
                    return QList<ResultRows>{ResultRows()};
                return QList<ResultRows>{readRows(
                    reader, QStringLiteral("SELECT PRIVILEGE_TYPE FROM "
                                           "information_schema.USER_PRIVILEGES WHERE GRANTEE = ") +
                                sql.granteeLiteral(user, host))};
            },
            [this](const QList<ResultRows>& read) {
                const ResultRows query = read.value(0);
                m_filling = true;
                // With sorting on, rows would move while they are being added; switching it on
                // again sorts them once at the end.
                m_globalPrivs->setSortingEnabled(false);
                m_globalPrivs->clear();
                const int rows = m_session.serverMajorVersion() >= 5
                                     ? int(std::size(GlobalPrivileges))
                                     : OldServerPrivilegeRows;
                QSet<QString> granted;
                // Lower-cased to match the names in the table, as information_schema reports them
                // in capitals.
                for (int r = 0; r < query.rowCount(); ++r)
                    granted.insert(query.text(r, 0).toLower());
                for (int r = 0; r < rows; ++r) {
                    const GlobalPrivilege& p = GlobalPrivileges[r];
                    QTreeWidgetItem* item = checkRow(m_globalPrivs, QLatin1String(p.name), 1);
                    // A server that reports BINLOG MONITOR thus ticks the "replication client"
                    // row, which keeps its usual name in the list.
                    const bool on = granted.contains(QLatin1String(p.name)) ||
                                    (p.alias && granted.contains(QLatin1String(p.alias)));
                    item->setCheckState(1, on ? Qt::Checked : Qt::Unchecked);
                }
                m_globalPrivs->setSortingEnabled(true);
                m_filling = false;
            });
    });
}

// Lists the databases, then ticks the privileges granted on each. The two results come back in the
// order of the queries: value(0) is the databases, value(1) the grants.
void UserManager::loadSchemaPrivileges()
{
    m_filling = true;
    showLoadingRow(m_schemaPrivs);
    m_filling = false;
    readAfterChanges([this] {
        readThen(
            [user = m_userName, host = m_storedHost](db::Connection& reader,
                                                     const AccountSql& sql) {
                return QList<ResultRows>{
                    readRows(reader, QStringLiteral("SHOW DATABASES")),
                    readRows(reader, QStringLiteral(
                                         "SELECT TABLE_SCHEMA, PRIVILEGE_TYPE FROM "
                                         "information_schema.SCHEMA_PRIVILEGES WHERE GRANTEE = ") +
                                         sql.granteeLiteral(user, host))};
            },
            [this](const QList<ResultRows>& read) {
                const ResultRows databases = read.value(0);
                const ResultRows grants = read.value(1);
                m_filling = true;
                m_schemaPrivs->setSortingEnabled(false);
                m_schemaPrivs->clear();
                QHash<QString, QTreeWidgetItem*> rows;
                for (int r = 0; r < databases.rowCount(); ++r) {
                    const QString name = databases.text(r, 0);
                    QTreeWidgetItem* item =
                        checkRow(m_schemaPrivs, name, int(schemaColumns().size()));
                    item->setData(0, DatabaseRole, name);
                    rows.insert(name, item);
                }
                for (int r = 0; r < grants.rowCount(); ++r) {
                    const auto database = AccountSql::literalDatabase(grants.text(r, 0));
                    // A grant for which literalDatabase gives no name, or whose database is not
                    // listed, has no row and is skipped.
                    QTreeWidgetItem* item = database ? rows.value(*database) : nullptr;
                    const int column = columnOf(schemaColumns(), grants.text(r, 1));
                    if (item && column >= 0)
                        item->setCheckState(column + 1, Qt::Checked);
                }
                m_schemaPrivs->setSortingEnabled(true);
                m_filling = false;
            });
    });
}

// Works as the database list does, with one row for each table of the server and grants looked up
// by database and table together.
void UserManager::loadObjectPrivileges()
{
    m_filling = true;
    showLoadingRow(m_objects);
    m_filling = false;
    readAfterChanges([this] {
        readThen(
            [user = m_userName, host = m_storedHost](db::Connection& reader,
                                                     const AccountSql& sql) {
                return QList<ResultRows>{
                    readRows(reader,
                             QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME FROM "
                                            "information_schema.TABLES ORDER BY TABLE_SCHEMA, "
                                            "TABLE_NAME")),
                    readRows(reader,
                             QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME, PRIVILEGE_TYPE "
                                            "FROM information_schema.TABLE_PRIVILEGES WHERE "
                                            "GRANTEE = ") +
                                 sql.granteeLiteral(user, host))};
            },
            [this](const QList<ResultRows>& read) {
                const ResultRows tables = read.value(0);
                const ResultRows grants = read.value(1);
                m_filling = true;
                m_objects->setSortingEnabled(false);
                m_objects->clear();
                QHash<QString, QTreeWidgetItem*> rows;
                const auto key = [](const QString& d, const QString& t) {
                    // The null character keeps the parts apart, since it cannot occur in a name.
                    // Plain joining would give "a" + "bc" and "ab" + "c" the same key.
                    return d + QChar(0) + t;
                };
                for (int r = 0; r < tables.rowCount(); ++r) {
                    const QString database = tables.text(r, 0);
                    const QString table = tables.text(r, 1);
                    QTreeWidgetItem* item = checkRow(m_objects, database + QLatin1Char('.') + table,
                                                     int(objectColumns().size()));
                    item->setData(0, DatabaseRole, database);
                    item->setData(0, TableRole, table);
                    rows.insert(key(database, table), item);
                }
                for (int r = 0; r < grants.rowCount(); ++r) {
                    QTreeWidgetItem* item = rows.value(key(grants.text(r, 0), grants.text(r, 1)));
                    const int column = columnOf(objectColumns(), grants.text(r, 2));
                    // A grant can outlive its table, so a missing row is normal here and not an
                    // error.
                    if (item && column >= 0)
                        item->setCheckState(column + 1, Qt::Checked);
                }
                m_objects->setSortingEnabled(true);
                m_filling = false;
            });
    });
}

// Sends the GRANT or REVOKE for a box the user toggled, and sets the box back if the server
// refuses.
void UserManager::privilegeToggled(QTreeWidget* list, QTreeWidgetItem* item, int column)
{
    // Ignores changes made by the code, a dialog without an account yet, and the name column,
    // which carries no privilege.
    if (m_filling || m_userName.isEmpty() || column < 1)
        return;
    const bool on = item->checkState(column) == Qt::Checked;
    QString privilege;
    QString target;
    bool grantOption = m_chkGrantOptions->isChecked();
    if (list == m_globalPrivs) {
        privilege = item->text(0);
        target = AccountSql::globalTarget();
        // The grant option box applies to database and table grants only; a single global
        // privilege is granted without it.
        grantOption = false;
    } else if (list == m_schemaPrivs) {
        privilege = schemaColumns().value(column - 1);
        // The stored names are used, not the row text, so dots in a name do no harm.
        target = AccountSql::databaseTarget(item->data(0, DatabaseRole).toString());
    } else {
        privilege = objectColumns().value(column - 1);
        target = AccountSql::tableTarget(item->data(0, DatabaseRole).toString(),
                                         item->data(0, TableRole).toString());
    }
    send(
        [=, user = m_userName, host = m_storedHost](db::Connection& reader, const AccountSql& sql,
                                                    AccountChange& change) {
            reader.execute(on ? sql.grant(privilege, target, user, host, grantOption)
                              : sql.revoke(privilege, target, user, host));
            ++change.ran;
        },
        [this, list, item, column, on](const AccountChange& change) {
            // The list may have been refilled while the answer was on its way, which deletes its
            // rows. The pointer is therefore looked up in the list before it is used.
            if (change.error.isEmpty() || list->indexOfTopLevelItem(item) < 0)
                return;
            // The server kept the privilege as it was: so does the list.
            m_filling = true;
            item->setCheckState(column, on ? Qt::Unchecked : Qt::Checked);
            m_filling = false;
        });
}

// accept and reject both end here. The actual closing waits until the changes still queued and a
// final FLUSH PRIVILEGES were answered, so nothing the user ticked is lost by closing quickly.
void UserManager::done(int result)
{
    // The dialog stays open until the last answer, so a further attempt to close must not queue a
    // second flush.
    if (m_closing)
        return;
    m_closing = true;
    m_btnOk->setEnabled(false);
    m_btnClose->setEnabled(false);
    send(
        [](db::Connection& reader, const AccountSql&, AccountChange& change) {
            reader.execute(QStringLiteral("FLUSH PRIVILEGES"));
            ++change.ran;
        },
        [this, result](const AccountChange&) { QDialog::done(result); });
}

} // namespace calvenor::admin
