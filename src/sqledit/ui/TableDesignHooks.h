#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace calvenor::session {
class Session;
}

namespace calvenor::sqledit {

// The column, index and constraint dialogs of the table window live in a layer above it; the
// program fills these at start-up. An empty function leaves its action disabled. Database and
// table are bare names; each function shows its dialog modally and returns when it closes.
struct TableDesignHooks
{
    std::function<void(session::Session&, const QString& database, const QString& table,
                       QWidget* parent)>
        addColumn;
    std::function<void(session::Session&, const QString& database, const QString& table,
                       const QString& column, QWidget* parent)>
        editColumn;
    std::function<void(session::Session&, const QString& database, const QString& table,
                       const QStringList& columns, QWidget* parent)>
        addIndex;
    std::function<void(session::Session&, const QString& database, const QString& table,
                       QWidget* parent)>
        addForeignKey;
};

void setTableDesignHooks(TableDesignHooks hooks);
const TableDesignHooks& tableDesignHooks();

} // namespace calvenor::sqledit
