#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace calvenor {
class Job;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::sqledit {
class SqlTextFrame;
}

namespace calvenor::admin {

// "UDF manager": registers a user-defined function from a shared library in the server's plugin
// folder, or changes the registration of an existing one. Names are back-quoted and the library
// is a string literal. An existing function is replaced with CREATE OR REPLACE where the server
// has it; under a new name the new one is created first and the old one dropped only after
// that worked. A statement the server refuses leaves the dialog open. GUI thread only.
class UdfManager : public QDialog
{
    Q_OBJECT
public:
    explicit UdfManager(session::Session& session, QWidget* parent = nullptr);

    // Shows the dialog modally: empty for "New UDF", on functionName for a UDF node.
    static int run(session::Session& session, QWidget* parent,
                   const QString& functionName = QString());

    // The function to change; empty: a new one. Read when the dialog shows.
    void setFunctionName(const QString& name) { m_functionName = name; }
    const QString& functionName() const { return m_functionName; }
    // Fills the fields from mysql.func, read in the background.
    void loadFunction();
    // The function is being read, or OK's statements are on their way (in the session's queue).
    bool isLoading() const { return !m_read.isNull(); }
    bool isRunning() const { return !m_apply.isNull(); }
    QString buildCreateFunction() const;
    // Whether an existing function may be replaced with CREATE OR REPLACE; by default from the
    // server's version. Off: it is dropped before it is created again.
    void setUseOrReplace(bool on) { m_useOrReplace = on; }

    QLineEdit* edName() const { return m_name; }
    QLineEdit* rxFilename() const { return m_library; }
    QComboBox* coboretuns() const { return m_returns; }
    QCheckBox* chkAggrgate() const { return m_aggregate; }
    QTabWidget* pacoUDF() const { return m_pages; }
    sqledit::SqlTextFrame* fraSQL() const { return m_fraSQL; }
    QPushButton* btnOK() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString createStatement(bool orReplace) const;
    void btnOKClick();
    void browseLibrary();

    session::Session& m_session;
    QString m_functionName;
    QTabWidget* m_pages;
    QLineEdit* m_name;
    QLineEdit* m_library;
    QToolButton* m_browse;
    QComboBox* m_returns;
    QCheckBox* m_aggregate;
    sqledit::SqlTextFrame* m_fraSQL;
    QPushButton* m_ok;
    bool m_loaded = false;
    QPointer<Job> m_read;
    QPointer<Job> m_apply;
    bool m_useOrReplace;
};

} // namespace calvenor::admin
