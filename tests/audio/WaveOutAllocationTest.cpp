// The wave-out device when its memory cannot be allocated: open gives a null
// Pointer and closes what it had opened. Fresh blocks are filled with a
// pattern, so that nothing may take them for zeros.
#include <vrex/Audio.h>

#include <mmsystem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Requests of this many bytes or more fail; 0 lets every request through.
std::atomic<std::size_t> refuseFrom{0};
std::atomic<int> refusals{0};

void* allocate(std::size_t size) noexcept {
    const std::size_t limit = refuseFrom.load();
    if (limit != 0 && size >= limit) {
        ++refusals;
        return nullptr;
    }
    void* block = std::malloc(size != 0 ? size : 1);
    if (block != nullptr)
        std::memset(block, 0xA5, size);
    return block;
}

void* allocateOrThrow(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

}  // namespace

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

namespace {

TEST(WaveOutAllocation, MissingSampleBlockGivesANullPointerAndClosesTheDevice) {
    win32::ManualWaveOutClock clock;
    win32::setWaveOutSink(win32::WaveOutSink::Null, &clock);
    const vrex::AudioFormat stereo = {vrex::PCM16, 2, 44100};

    // 4 buffers of 2^26 frames of 4 bytes: a 1 GiB block, refused.
    refuseFrom = std::size_t(1) << 30;
    EXPECT_FALSE(vrex::AudioDevice::open(stereo, 4, 1 << 26));
    refuseFrom = 0;
    EXPECT_EQ(refusals.load(), 1) << "only the sample block was refused";

    // The device that was opened is closed again: a new one works as usual.
    vrex::Pointer<vrex::AudioDevice> device = vrex::AudioDevice::open(stereo, 4, 16);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getState(), vrex::IODevice::Open);
    EXPECT_EQ(device->getWritableFrames(), 4 * 16);
    std::vector<char> frames(16 * 4, 1);
    EXPECT_EQ(device->writeData(frames.data(), frames.size()), 16 * 4);
    EXPECT_EQ(device->getState(), vrex::IODevice::Open | vrex::AudioDevice::Playing);
    device->close();
    EXPECT_EQ(device->getState(), 0);
    win32::setWaveOutSink(win32::WaveOutSink::Automatic);
}

}  // namespace
