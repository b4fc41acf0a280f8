#pragma once

#include <QDialog>

class QLineEdit;

namespace calvenor::shell {

// Asks for the new password of an account whose password has expired, typed twice; OK only
// when both agree.
class ExpiredPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    ExpiredPasswordDialog(const QString& account, QWidget* parent = nullptr);

    QString password() const;

private:
    void check();

    QLineEdit* m_edPassword;
    QLineEdit* m_edRePassword;
};

} // namespace calvenor::shell
