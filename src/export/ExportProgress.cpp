/*
 * Averages the speed over whole seconds: 300 rows in 2,900 ms give 150.
 */
#include "export/ExportProgress.h"

namespace calvenor::exporter {

int ExportProgress::rowsPerSecond() const
{
    const qint64 seconds = elapsedMs / 1000;
    if (seconds <= 0)
        return 0;
    return int(qRound64(double(fetched + skipped + exported) / double(seconds)));
}

} // namespace calvenor::exporter
