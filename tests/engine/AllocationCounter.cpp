/*
 * Replaces the global operator new and delete so a test can count allocations between a start and
 * a stop call, and can make requests at or above a size limit fail. Each replaced new form goes
 * through allocate, which bumps the call counter only while counting is on, applies the limit and
 * takes memory from malloc. Each delete form hands the pointer to free. The four counters are
 * atomics used with relaxed order.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> newCalls{0};
std::atomic<bool> counting{false};
// 0 means no limit; a limit of 4096 refuses 4096 and 5000 bytes but lets 4095 through.
std::atomic<std::size_t> refuseFrom{0};
std::atomic<long> refusals{0};
} // namespace

// Every unaligned form is replaced, so that each allocation and its release
// meet the same pair of functions.
namespace {

void* allocate(std::size_t size) noexcept
{
    if (counting.load(std::memory_order_relaxed))
        newCalls.fetch_add(1, std::memory_order_relaxed);
    const std::size_t limit = refuseFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit) {
        refusals.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    // A zero-byte request still asks malloc for one byte.
    return std::malloc(size != 0 ? size : 1);
}

void* allocateOrThrow(std::size_t size)
{
    void* p = allocate(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace enginetest {

void startCountingAllocations()
{
    // Reset before switching on, so the count covers only calls made after this point.
    newCalls = 0;
    counting = true;
}

long stopCountingAllocations()
{
    counting = false;
    return newCalls.load();
}

void refuseAllocationsFrom(std::size_t bytes)
{
    refuseFrom = bytes;
}

long refusedAllocations()
{
    return refusals.load();
}

} // namespace enginetest
