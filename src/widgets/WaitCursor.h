#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace calvenor::widgets {

// The wait cursor while the server answers, for the life of a scope; restored on every way out.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace calvenor::widgets
