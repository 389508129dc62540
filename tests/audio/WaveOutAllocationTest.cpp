// The wave-out device when its memory cannot be allocated: open gives a null
// Pointer and closes what it had opened.
#include <vrex/Audio.h>

#include <mmsystem.h>

#include <gtest/gtest.h>

#include "AllocationCounter.h"

#include <vector>

namespace {

TEST(WaveOutAllocation, MissingSampleBlockGivesANullPointerAndClosesTheDevice) {
    win32::ManualWaveOutClock clock;
    win32::setWaveOutSink(win32::WaveOutSink::Null, &clock);
    const vrex::AudioFormat stereo = {vrex::PCM16, 2, 44100};

    // 4 buffers of 2^26 frames of 4 bytes: a 1 GiB block, refused.
    enginetest::refuseAllocationsFrom(std::size_t(1) << 30);
    EXPECT_FALSE(vrex::AudioDevice::open(stereo, 4, 1 << 26));
    enginetest::refuseAllocationsFrom(0);
    EXPECT_EQ(enginetest::refusedAllocations(), 1) << "only the sample block was refused";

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
