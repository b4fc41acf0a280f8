#pragma once

#include <QtGlobal>

namespace calvenor::exporter {

// What a progress window shows: the state of the run, the counts, and the time it has taken
// (a monotonic clock, so it is real time).
struct ExportProgress
{
    enum class State
    {
        Preparing,
        Fetching,
        Skipping,
        Exporting,
        Paused,
        Resumed,
        Aborted,
        Finished,
        Failed
    };
    State state = State::Preparing;
    int fetched = 0;
    int skipped = 0;
    int exported = 0;
    qint64 elapsedMs = 0;

    // Rows counted over fetched, skipped and exported per whole second; 0 in the first second.
    int rowsPerSecond() const;
};

} // namespace calvenor::exporter
