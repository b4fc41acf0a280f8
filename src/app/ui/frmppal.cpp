#include "app/ui/frmppal.h"

#include <QMdiArea>

namespace calvenor::app {

Tformppal::Tformppal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("formppal"));
    setWindowTitle(QStringLiteral("MySQL Calvenor  3.4 "));
    setCentralWidget(new QMdiArea(this));
}

} // namespace calvenor::app
