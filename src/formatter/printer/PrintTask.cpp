#include "formatter/printer/PrintTask.h"

#include <new>

namespace calvenor::formatter::framepool {

namespace {

constexpr std::size_t Step = 64;
constexpr std::size_t Classes = 32; // frames up to 2 KB are recycled; larger ones are rare

struct FreeBlock
{
    FreeBlock* next;
};

// Blocks given back on this thread, by size class; freed when the thread ends.
struct Pool
{
    FreeBlock* free[Classes] = {};
    ~Pool()
    {
        for (FreeBlock*& list : free)
            while (list) {
                FreeBlock* next = list->next;
                ::operator delete(list);
                list = next;
            }
    }
};

thread_local Pool pool;

std::size_t sizeClass(std::size_t size)
{
    return (size + Step - 1) / Step;
}

} // namespace

void* take(std::size_t size)
{
    const std::size_t c = sizeClass(size);
    if (c >= Classes)
        return ::operator new(size);
    if (FreeBlock* block = pool.free[c]) {
        pool.free[c] = block->next;
        return block;
    }
    const std::size_t bytes = c * Step;
    return ::operator new(bytes);
}

void give(void* block, std::size_t size) noexcept
{
    const std::size_t c = sizeClass(size);
    if (c >= Classes) {
        ::operator delete(block);
        return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = pool.free[c];
    pool.free[c] = freed;
}

} // namespace calvenor::formatter::framepool
