#pragma once

#include <QDialog>

class QComboBox;

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {

// "Choose database": on show it lists the server's databases ("Show databases ") and selects
// the first; "&Ok" makes the chosen name the result, "&Cancel" leaves it empty.
class ChooseDatabaseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChooseDatabaseDialog(session::Session& session, QWidget* parent = nullptr);
    const QString& databaseName() const { return m_databaseName; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    session::Session& m_session;
    QComboBox* m_cobodb;
    QString m_databaseName;
    bool m_filled = false;
};

} // namespace calvenor::widgets
