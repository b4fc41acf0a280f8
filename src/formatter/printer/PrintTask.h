#pragma once
// The printer's handlers that print children are coroutines. A handler that prints a child
// suspends until the child is done; the printer keeps the suspended handlers on a list of its
// own and resumes the innermost one, so however deep the tree, printing needs no more of the
// thread's stack than a single handler does. Their frames come from a small pool of recycled
// blocks, as the printer starts one for nearly every node.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

namespace calvenor::formatter {

// Raised when a handler asks for a child its node does not have; the node's handler stops there
// and the printer goes on with the rest of the tree.
struct ShortNode
{
};

namespace framepool {
void* take(std::size_t size);
void give(void* block, std::size_t size) noexcept;
} // namespace framepool

class PrintTask
{
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;
    using Running = std::vector<std::coroutine_handle<>>;

    struct promise_type
    {
        PrintTask get_return_object() { return PrintTask(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception()
        {
            try {
                throw;
            } catch (const ShortNode&) {
                if (!endsShortNodes)
                    error = std::current_exception();
            } catch (...) {
                error = std::current_exception();
            }
        }
        static void* operator new(std::size_t size) { return framepool::take(size); }
        static void operator delete(void* block, std::size_t size) noexcept
        {
            framepool::give(block, size);
        }

        Running* running = nullptr; // where the printer keeps the suspended handlers
        std::exception_ptr error;
        bool endsShortNodes = false; // a node's handler: a missing child ends it, no more
    };

    // A task with nothing to do, already done.
    PrintTask() = default;
    PrintTask(PrintTask&& other) noexcept : m_handle(other.m_handle) { other.m_handle = {}; }
    PrintTask& operator=(PrintTask&& other) noexcept
    {
        if (this != &other) {
            if (m_handle)
                m_handle.destroy();
            m_handle = other.m_handle;
            other.m_handle = {};
        }
        return *this;
    }
    PrintTask(const PrintTask&) = delete;
    PrintTask& operator=(const PrintTask&) = delete;
    ~PrintTask()
    {
        if (m_handle)
            m_handle.destroy();
    }

    // The handler of a node: a missing child stops it without stopping its caller.
    PrintTask endingShortNodes() &&
    {
        if (m_handle)
            m_handle.promise().endsShortNodes = true;
        return std::move(*this);
    }

    // Awaited by another task: runs as the innermost handler until it is done.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    void await_suspend(Handle caller)
    {
        Running& running = *caller.promise().running;
        m_handle.promise().running = &running;
        running.push_back(m_handle);
    }
    void await_resume() const
    {
        if (m_handle && m_handle.promise().error)
            std::rethrow_exception(m_handle.promise().error);
    }

    // Runs the task to its end from outside any task, keeping the suspended ones on the list.
    void runToEnd(Running& running)
    {
        if (!m_handle)
            return;
        running.clear();
        m_handle.promise().running = &running;
        running.push_back(m_handle);
        while (!running.empty()) {
            const std::coroutine_handle<> top = running.back();
            top.resume();
            if (top.done())
                running.pop_back();
        }
        await_resume();
    }

private:
    explicit PrintTask(Handle handle) : m_handle(handle) {}

    Handle m_handle;
};

} // namespace calvenor::formatter
