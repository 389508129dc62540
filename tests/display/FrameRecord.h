// What the frame counter (FrameCounterShim.cpp, preloaded into the production)
// keeps in a shared file named by VREX_FRAME_RECORD: how many frames the
// production has presented and the last viewport it set, so that a test can
// count frames and read the client size the production drew to.
#pragma once

#include <atomic>
#include <cstdint>

struct FrameRecord {
    std::atomic<uint64_t> swaps;
    std::atomic<int32_t> viewportWidth;
    std::atomic<int32_t> viewportHeight;
};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "shared between processes");
