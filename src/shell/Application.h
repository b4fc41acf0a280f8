#pragma once

#include <QApplication>

namespace calvenor::shell {

// The application object: an error that no user action caught reaches showErrorMessage here,
// and the program goes on.
class CalvenorApplication : public QApplication
{
    Q_OBJECT
public:
    CalvenorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace calvenor::shell
