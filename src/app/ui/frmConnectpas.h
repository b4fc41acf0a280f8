#pragma once

#include <QDialog>

class QLineEdit;

namespace calvenor::app {

class Tformppal;

// "Connection Manager", for now its plain form: login, password, server, database and port.
// OK connects through the main window and closes on success; on failure the error has been
// shown and the dialog stays open with what was typed.
class TformConnect : public QDialog
{
    Q_OBJECT
public:
    explicit TformConnect(Tformppal* main);

private:
    void btnOkClick();

    Tformppal* m_main;
    QLineEdit* m_edLogin;
    QLineEdit* m_edPassword;
    QLineEdit* m_cobohost;
    QLineEdit* m_cobodb;
    QLineEdit* m_edPort;
};

} // namespace calvenor::app
