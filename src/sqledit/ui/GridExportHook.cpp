/*
 * Keeps one function for the whole program in a local static, created when it is first asked for.
 */
#include "sqledit/ui/GridExportHook.h"

namespace calvenor::sqledit {

namespace {

// Because the static is built inside the call, a setter running during static initialisation finds
// it already constructed.
GridExportFunction& hook()
{
    static GridExportFunction function;
    return function;
}

} // namespace

void setGridExport(GridExportFunction function)
{
    hook() = std::move(function);
}

const GridExportFunction& gridExport()
{
    return hook();
}

} // namespace calvenor::sqledit
