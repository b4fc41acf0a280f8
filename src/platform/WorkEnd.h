#pragma once

#include <memory>
#include <vector>

class QThread;

namespace calvenor {

namespace detail {
struct WorkEndState;
}

// The end of a job's work as another thread waits for it: unlike the job's worker thread, which
// its owner may delete meanwhile, it can be waited for from any thread for as long as needed
// (a session that closes in the background waits there for every work that may still use its
// connections).
class WorkEnd
{
public:
    // An end that has come.
    WorkEnd() = default;
    explicit WorkEnd(std::shared_ptr<detail::WorkEndState> state) : m_state(std::move(state)) {}

    // Blocks until the work has returned (cancelled work returns soon).
    void wait() const;

    // The end of the work that runs on `worker` (a Job's worker()); one that has come when no
    // work runs there. On the thread that owns the worker, while it exists.
    static WorkEnd of(const QThread* worker);
    // The ends of every cancelled work that has not returned yet, the work of detachable jobs
    // destroyed while it ran among them. Any thread.
    static std::vector<WorkEnd> ofCancelled();

private:
    std::shared_ptr<detail::WorkEndState> m_state;
};

} // namespace calvenor
