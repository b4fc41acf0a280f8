/*
 * Keeps one plain pointer to the main window's services, which it never deletes.
 */
#include "widgets/MainWindowServices.h"

namespace calvenor::widgets {

namespace {
MainWindowServices* g_formppal = nullptr;
}

MainWindowServices* formppal()
{
    return g_formppal;
}

void setFormppal(MainWindowServices* window)
{
    g_formppal = window;
}

} // namespace calvenor::widgets
