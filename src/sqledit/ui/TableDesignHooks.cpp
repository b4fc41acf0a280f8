/*
 * Keeps the one program-wide set of table design dialogs; setTableDesignHooks replaces it whole,
 * and tableDesignHooks hands out a reference to it.
 */
#include "sqledit/ui/TableDesignHooks.h"

namespace calvenor::sqledit {

namespace {

TableDesignHooks& hooks()
{
    static TableDesignHooks instance;
    return instance;
}

} // namespace

void setTableDesignHooks(TableDesignHooks value)
{
    hooks() = std::move(value);
}

const TableDesignHooks& tableDesignHooks()
{
    return hooks();
}

} // namespace calvenor::sqledit
