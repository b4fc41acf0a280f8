/*
 * Keeps one handler for the whole program in a local static, created when it is first asked for.
 */
#include "sqledit/ui/GridImportHook.h"

namespace calvenor::sqledit {

namespace {

// Setter and getter share this one object, so a later registration replaces the earlier one.
GridImportHandler& handlerSlot()
{
    static GridImportHandler handler;
    return handler;
}

} // namespace

void setGridImportHandler(GridImportHandler handler)
{
    handlerSlot() = std::move(handler);
}

const GridImportHandler& gridImportHandler()
{
    return handlerSlot();
}

} // namespace calvenor::sqledit
