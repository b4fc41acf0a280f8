#pragma once

#include <QDialog>
#include <QPointer>

#include "admin/ui/UserAccounts.h"

#include <deque>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace calvenor {
class Job;
}
namespace calvenor::db {
class Connection;
}
namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

struct ResultRows;

// "New User" / "Edit <name>": creates one account or edits an existing one (host, limits,
// password) and grants or revokes its global, database and table privileges. Every change goes
// to the server the moment it is made; closing sends FLUSH PRIVILEGES and closes once the server
// answered.
//
// The changes run beside the user's session on a reader connection (changeAccounts), one after
// the other in the order the user made them: OK is off until its change is answered, a refused
// change is shown and leaves the dialog open as it was (a refused grant or revoke unticks or
// ticks its box again). A privilege page asked for while a change is on its way is read after
// it.
//
// What it shows of an account (its row, its privileges) is read in the background on a reader
// connection: the user page stays disabled and a privilege list shows "Loading..." until its
// rows arrive, and closing the dialog stops the read.
class UserManager : public QDialog
{
    Q_OBJECT
public:
    explicit UserManager(session::Session& session, QWidget* parent = nullptr);
    ~UserManager() override;

    // The account to edit: user name and, where known, its host (else the first host the user
    // name has). Never called: a new account.
    void setUserName(const QString& user, const QString& host = {});
    const QString& userName() const { return m_userName; }
    const QString& storedHost() const { return m_storedHost; }

    // Opens the dialog modally: a new account when user is empty (privilege tabs hidden until
    // it exists), else that account with the caption "Edit <user>".
    static int run(session::Session& session, QWidget* parent, const QString& user = {},
                   const QString& host = {});

    void done(int result) override;
    // A read is on its way or waits for a change.
    bool isLoading() const { return m_reads > 0 || !m_readsAfterChanges.empty(); }
    // A change is on its way to the server (or waits for the one before it).
    bool isRunning() const { return m_sending; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUserTab(QWidget* page);
    void loadUser();
    void showUser(const ResultRows& accounts);
    // Runs `read` on a reader (with account SQL quoted by it), then `apply` here.
    using Read = std::function<QList<ResultRows>(db::Connection&, const AccountSql&)>;
    void readThen(Read read, std::function<void(const QList<ResultRows>&)> apply);
    // Queues a change of the account after those on their way; `answered` comes on the GUI
    // thread after a refusal was shown.
    void send(AccountWork work, std::function<void(const AccountChange&)> answered);
    void sendNext();
    // Runs `load` now, or after the changes on their way when there are any.
    void readAfterChanges(std::function<void()> load);
    void applyOk();
    void createUser();
    void saveUser();
    bool readLimit(QLineEdit* edit, qint64& value, bool emptyIsZero);
    void afterCreate();
    void setPrivilegeTabsVisible(bool visible);
    void fillTabOnDemand(int index);
    void loadGlobalPrivileges();
    void loadSchemaPrivileges();
    void loadObjectPrivileges();
    void privilegeToggled(QTreeWidget* list, QTreeWidgetItem* item, int column);
    void warnRetype();

    session::Session& m_session;
    QString m_userName;
    QString m_requestedHost;
    QString m_storedHost;
    struct LimitValues
    {
        QString q, u, c;
    } m_savedLimits;
    bool m_filling = false;
    int m_reads = 0;
    bool m_shown = false;
    std::deque<std::function<void()>> m_changes; // waiting to start
    bool m_sending = false;
    std::vector<std::function<void()>> m_readsAfterChanges;
    bool m_closing = false;

    QTabWidget* m_pages;
    QWidget* m_tabUser;
    QWidget* m_tabSchemaPrivs;
    QWidget* m_tabServerPrivs;
    QWidget* m_tabPrivileges;
    QLineEdit* m_edName;
    QLineEdit* m_edHost;
    QLineEdit* m_edPassword;
    QLineEdit* m_edRePassword;
    QCheckBox* m_chkPassword;
    QCheckBox* m_chkFullPrivs;
    QCheckBox* m_chkHostReq;
    QCheckBox* m_chkGrantOptions;
    QGroupBox* m_grboResources;
    QLineEdit* m_edMaxq;
    QLineEdit* m_edMaxu;
    QLineEdit* m_edMaxc;
    QTreeWidget* m_schemaPrivs;
    QTreeWidget* m_globalPrivs;
    QTreeWidget* m_objects;
    QPushButton* m_btnOk;
    QPushButton* m_btnClose;
};

} // namespace calvenor::admin
