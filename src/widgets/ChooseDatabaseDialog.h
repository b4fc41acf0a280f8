#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QPushButton;

namespace calvenor {
class Job;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {

// "Choose database": on show it lists the server's databases ("Show databases ") and selects
// the first; "&Ok" makes the chosen name the result, "&Cancel" leaves it empty. The list is read
// in the background on a reader connection: until it came the box is off and says so, and
// "&Ok" waits; closing the dialog stops the read.
class ChooseDatabaseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChooseDatabaseDialog(session::Session& session, QWidget* parent = nullptr);
    const QString& databaseName() const { return m_databaseName; }
    // The list of databases is still being read.
    bool isLoading() const { return !m_read.isNull(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    session::Session& m_session;
    QComboBox* m_cobodb;
    QPushButton* m_ok = nullptr;
    QPointer<Job> m_read;
    QString m_databaseName;
    bool m_filled = false;
};

} // namespace calvenor::widgets
