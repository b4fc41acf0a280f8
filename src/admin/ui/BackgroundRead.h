#pragma once

#include "session/ReaderJob.h"

#include <QPointer>

namespace calvenor::admin {

// A window's read of the server in the background: `read` runs on a Job's worker with a lent
// reader connection, `done` or `failed` comes on the context's thread; a window closed during
// the read stops it and no callback comes (session::readOnReader). A window that keeps the job to
// tell whether its read is on its way forgets it in `done` and `failed`: the job deletes itself
// only when control is back in an event loop, which a loop of processEvents() never gives.
template <typename Result>
Job* readInBackground(db::Connection& session, QObject* context,
                      std::function<Result(db::Connection& reader, Job& job)> read,
                      std::function<void(Result)> done,
                      std::function<void(const QString& error)> failed = {})
{
    return session::readOnReader<Result>(session, context, std::move(read), std::move(done),
                                         std::move(failed));
}

// A newer choice replaces the lists' read on its way: that read is cancelled, and the wider
// part it still had to bring (such as the list of databases above the chosen one's tables) is
// read with the new one. Returns whether the new read brings the wider part, and keeps that in
// `readingWider`.
inline bool replaceListsRead(QPointer<Job>& read, bool& readingWider, bool wider)
{
    if (read) {
        wider = wider || readingWider;
        read->cancel();
        read = nullptr;
    }
    readingWider = wider;
    return wider;
}

} // namespace calvenor::admin
