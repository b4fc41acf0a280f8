/*
 * The program's main window, a QMainWindow that may have a parent.
 */
#pragma once

#include <QMainWindow>

namespace calvenor::app {

class Tformppal : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tformppal(QWidget* parent = nullptr);
};

} // namespace calvenor::app
