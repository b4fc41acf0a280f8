#pragma once

#include "platform/Error.h"

namespace calvenor::sqledit {

// A writer or the style manager could not do what it was asked (bad cell, bad style, bad size).
class GridExportDataError : public Error
{
public:
    using Error::Error;
};

// The export of a grid view could not start or run (no view, no output file).
class GridExportViewError : public Error
{
public:
    using Error::Error;
};

} // namespace calvenor::sqledit
