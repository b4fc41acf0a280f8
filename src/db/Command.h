#pragma once

#include "db/Query.h"

namespace calvenor::db {

// A statement that returns no rows: the query's text, macros and parameters, run with execute().
class Command : public Query
{
    Q_OBJECT
public:
    using Query::Query;

    // Runs the statement; returns the rows affected.
    quint64 run()
    {
        execute();
        return rowsAffected();
    }
};

} // namespace calvenor::db
