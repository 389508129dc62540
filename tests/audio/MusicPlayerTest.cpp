// MusicPlayer streaming generated music into the wave-out device over the
// null sink: what the device plays is the decoded stream, in order, nothing
// lost, then silence up to the last buffer's end.
#include "AudioTestSupport.h"
#include "MusicPlayer.h"

#include <vrex/Exception.h>

#include <mmsystem.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using audiotest::TempDir;

// The device clock counts nanoseconds, so one millisecond is 1000000 of its units.
constexpr int64_t ms = 1000000;
// One device buffer holds 4096 frames of 4 bytes (16-bit stereo), 16384 bytes, about 93 ms at
// 44100 Hz.
constexpr size_t deviceBufferBytes = 4096 * 4;

class MusicPlayerTest : public ::testing::Test {
protected:
    // The files are made once for the whole suite; exact.ogg is 163840 bytes of PCM, which is 20 ×
    // 8192 and 10 × 16384.
    static void SetUpTestSuite() {
        dir = new TempDir;
        audiotest::makeMusic(dir->file("short.ogg"), 1.5);
        // 40960 frames: exactly 20 pieces of 8192 bytes and 10 device buffers.
        audiotest::makeMusic(dir->file("exact.ogg"), 40960 / 44100.0);
        audiotest::makeMusic(dir->file("other.ogg"), 0.5);
    }
    static void TearDownTestSuite() { delete dir; }

    // Every test plays into the null sink, which is driven only by `clock` and appends what it
    // plays to `played`; TearDown puts the automatic choice back for later tests.
    void SetUp() override { win32::setWaveOutSink(win32::WaveOutSink::Null, &clock, &played); }
    void TearDown() override { win32::setWaveOutSink(win32::WaveOutSink::Automatic); }

    // oggdec's raw output is the reference that the played bytes are compared with.
    static std::vector<char> decoded(const std::string& name) {
        return audiotest::oggdecRaw(dir->file(name), dir->file(name + ".raw"));
    }

    // Pumps once every 5 ms of device time until the stream has ended.
    void playToEnd(MusicPlayer& player) {
        // The frame cap ends the test, through the failed ASSERT, if the player never reports the
        // end.
        for (int frame = 0; player.isPlaying(); ++frame) {
            player.pump();
            clock.advance(5 * ms);
            ASSERT_LT(frame, 100000);
        }
    }

    // The stream followed by the silence that pads the last device buffer.
    static void expectPlayed(const std::vector<char>& played, const std::vector<char>& stream) {
        // Rounds up to whole device buffers, for example 1.5 s is 66150 frames, 264600 bytes,
        // which takes 17 buffers, 278528 bytes.
        size_t padded = (stream.size() + deviceBufferBytes - 1) / deviceBufferBytes * deviceBufferBytes;
        ASSERT_EQ(played.size(), padded);
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), played.begin()));
        EXPECT_TRUE(std::all_of(played.begin() + stream.size(), played.end(),
                                [](char c) { return c == 0; }));
    }

    static TempDir* dir;
    win32::ManualWaveOutClock clock{5 * ms};
    std::vector<char> played;
};

TempDir* MusicPlayerTest::dir;

TEST_F(MusicPlayerTest, DoesNothingBeforeOpen) {
    MusicPlayer player;
    EXPECT_FALSE(player.isPlaying());
    player.pump();
    player.close();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.getOutput());
}

TEST_F(MusicPlayerTest, PlaysAShortFileToItsEndThroughTheDevice) {
    std::vector<char> stream = decoded("short.ogg");
    MusicPlayer player;
    ASSERT_TRUE(player.open(dir->file("short.ogg")));
    ASSERT_TRUE(player.getOutput());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.getOutput()->getTime(), 0.0);
    player.pump();
    // No writable frames are left, which shows that the single pump queued every device buffer.
    EXPECT_EQ(player.getOutput()->getWritableFrames(), 0) << "the first pump fills the device";
    // Four buffers are 16384 frames, about 0.372 s, which is less than the 0.5 s that passed, so
    // the time stops at their end.
    clock.advance(500 * ms);
    EXPECT_NEAR(player.getOutput()->getTime(), 16384 / 44100.0, 1e-9)
        << "the device underran after its four buffers";

    playToEnd(player);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.getOutput()->getState() & vrex::IODevice::Open, vrex::IODevice::Open)
        << "the device plays out what it holds";
    player.pump();  // after the end: nothing
    // Two seconds let the device play out everything it still holds before the bytes are compared.
    clock.advance(2000 * ms);
    expectPlayed(played, stream);
    size_t frames = played.size() / 4;
    // The time counts the padding too, since it is the number of frames played divided by the
    // rate.
    EXPECT_DOUBLE_EQ(player.getOutput()->getTime(), frames / 44100.0);
    EXPECT_EQ(player.getOutput()->getState(), vrex::IODevice::Open);
    player.close();
    EXPECT_FALSE(player.getOutput());
}

TEST_F(MusicPlayerTest, AStreamOfWholePiecesLosesNothing) {
    std::vector<char> stream = decoded("exact.ogg");
    ASSERT_EQ(stream.size(), 20u * 8192);
    MusicPlayer player;
    ASSERT_TRUE(player.open(dir->file("exact.ogg")));
    playToEnd(player);
    clock.advance(2000 * ms);
    // 163840 bytes fill exactly 10 device buffers, so the played bytes equal the stream with no
    // zeros added.
    EXPECT_EQ(played, stream) << "no padding: the last buffer was full";
}

TEST_F(MusicPlayerTest, OpeningAgainDropsTheFirstStreamAndDevice) {
    MusicPlayer player;
    ASSERT_TRUE(player.open(dir->file("short.ogg")));
    player.pump();
    vrex::Pointer<vrex::AudioDevice> first = player.getOutput();
    ASSERT_TRUE(player.open(dir->file("other.ogg")));
    // A state of 0 means that no flag is set, so the device is no longer open.
    EXPECT_EQ(first->getState(), 0) << "the first device is closed";
    EXPECT_NE(player.getOutput(), first);
    playToEnd(player);
    clock.advance(2000 * ms);
    expectPlayed(played, decoded("other.ogg"));
}

TEST_F(MusicPlayerTest, ClosingCutsTheSoundOff) {
    MusicPlayer player;
    ASSERT_TRUE(player.open(dir->file("short.ogg")));
    player.pump();
    // 100 ms is more than one buffer's 92.9 ms but less than two, so exactly one buffer is played
    // before close cuts the rest.
    clock.advance(100 * ms);  // the first buffer (93 ms) has played
    player.close();
    EXPECT_FALSE(player.isPlaying());
    clock.advance(2000 * ms);
    EXPECT_EQ(played.size(), deviceBufferBytes);
}

// A missing file throws FileException with FileNotFound, and 5000 bytes of text throw
// DataException. After each, the player has neither a stream nor a device, and a pump must do
// nothing.
TEST_F(MusicPlayerTest, FilesThatCannotPlayThrowAndLeaveThePlayerEmpty) {
    MusicPlayer player;
    try {
        player.open(dir->file("missing.ogg"));
        ADD_FAILURE() << "a missing file opened";
    } catch (const vrex::FileException& e) {
        EXPECT_EQ(e.reason, vrex::FileException::FileNotFound);
    }
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.getOutput());

    audiotest::writeBytes(dir->file("text.ogg"), std::vector<char>(5000, 'x'));
    EXPECT_THROW(player.open(dir->file("text.ogg")), vrex::DataException);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.getOutput());
    player.pump();
}

TEST_F(MusicPlayerTest, WithoutADeviceTheStreamIsKeptAndNothingIsFed) {
    // With no sink, open fails to get a device and returns false, but it keeps the decoded stream
    // open.
    win32::setWaveOutSink(win32::WaveOutSink::None);
    MusicPlayer player;
    EXPECT_FALSE(player.open(dir->file("short.ogg")));
    EXPECT_TRUE(player.isPlaying()) << "the stream stays open";
    EXPECT_FALSE(player.getOutput());
    // A device that appears now is not the player's: pump opens nothing and
    // feeds nothing, however often it runs.
    win32::setWaveOutSink(win32::WaveOutSink::Null, &clock, &played);
    for (int i = 0; i < 50; ++i) {
        player.pump();
        clock.advance(100 * ms);
    }
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(player.isPlaying()) << "nothing was read, so the end was not met";
    EXPECT_FALSE(player.getOutput());
    player.close();
    EXPECT_FALSE(player.isPlaying());

    // With the device back, the next open plays the whole stream again.
    ASSERT_TRUE(player.open(dir->file("short.ogg")));
    playToEnd(player);
    clock.advance(2000 * ms);
    expectPlayed(played, decoded("short.ogg"));
}

// The null sink on CLOCK_MONOTONIC: the position follows real time.
TEST(MusicPlayerRealTime, PositionAdvancesWithTheWallClock) {
    TempDir dir;
    audiotest::makeMusic(dir.file("music.ogg"), 1.0);
    // No clock is given, so the null sink runs on CLOCK_MONOTONIC and the test really waits.
    win32::setWaveOutSink(win32::WaveOutSink::Null);
    MusicPlayer player;
    ASSERT_TRUE(player.open(dir.file("music.ogg")));
    auto start = std::chrono::steady_clock::now();
    double last = 0.0;
    while (player.isPlaying()) {
        double t = player.getOutput()->getTime();
        EXPECT_GE(t, last) << "the clock never runs backwards";
        last = t;
        player.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    vrex::Pointer<vrex::AudioDevice> output = player.getOutput();
    // Waits at most about 10 s for the device to finish playing what it holds.
    for (int i = 0; i < 1000 && (output->getState() & vrex::AudioDevice::Playing); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 44100 frames fill 11 buffers of 4096.
    EXPECT_DOUBLE_EQ(output->getTime(), 11 * 4096 / 44100.0);
    // The 2 ms tolerance allows for rounding between the two clocks.
    EXPECT_GE(elapsed, output->getTime() - 0.002) << "never faster than real time";
    EXPECT_GT(last, 0.0);
    win32::setWaveOutSink(win32::WaveOutSink::Automatic);
}

// True when ALSA's PCM device (VREX_ALSA_DEVICE) opens as the wave-out device.
bool alsaOpens() {
    // 16-bit stereo PCM at 44100 Hz: 4 bytes per frame and 176400 bytes per second.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    HWAVEOUT waveOut = nullptr;
    if (waveOutOpen(&waveOut, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return false;
    bool alsa = !win32::isNullWaveOut(waveOut);
    waveOutClose(waveOut);
    return alsa;
}

// Over a whole file, read as often as a fast frame loop would: the device's
// time never decreases, and Playing lasts until the last buffer has played.
TEST(MusicPlayerBackEnds, TimeNeverDecreasesAndPlayingLastsToTheEnd) {
    TempDir dir;
    audiotest::makeMusic(dir.file("music.ogg"), 1.0);
    struct BackEnd {
        const char* name;
        const char* alsaDevice;  // null: the null sink on CLOCK_MONOTONIC
    };
    const BackEnd backEnds[] = {{"null sink", nullptr},
                                {"ALSA's file device, which takes sound at once",
                                 "file:/dev/null"}};
    for (const BackEnd& b : backEnds) {
        SCOPED_TRACE(b.name);
        if (b.alsaDevice != nullptr) {
            // The variable is set before the switch to Automatic, so that the next open picks that
            // ALSA device.
            setenv("VREX_ALSA_DEVICE", b.alsaDevice, 1);
            win32::setWaveOutSink(win32::WaveOutSink::Automatic);
            // When ALSA cannot open the device here, this back end is skipped and the variable is
            // removed again.
            if (!alsaOpens()) {
                std::printf("skipped: %s does not open here\n", b.name);
                unsetenv("VREX_ALSA_DEVICE");
                continue;
            }
        } else {
            win32::setWaveOutSink(win32::WaveOutSink::Null);
        }
        MusicPlayer player;
        ASSERT_TRUE(player.open(dir.file("music.ogg")));
        vrex::Pointer<vrex::AudioDevice> output = player.getOutput();
        double last = 0.0;
        long readings = 0;
        // Every reading must be no earlier than the one before, across pumps and across the wait
        // afterwards.
        auto read = [&] {
            double t = output->getTime();
            EXPECT_GE(t, last) << "reading " << readings;
            last = t;
            ++readings;
        };
        // The 500 µs sleeps and the readings on both sides of each pump stand for a fast frame
        // loop.
        for (int i = 0; i < 100000 && player.isPlaying(); ++i) {
            read();
            player.pump();
            read();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        EXPECT_FALSE(player.isPlaying());
        for (int i = 0; i < 100000 && (output->getState() & vrex::AudioDevice::Playing); ++i) {
            read();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // 44100 frames fill 11 buffers of 4096; once Playing clears all have played.
        EXPECT_EQ(output->getState(), vrex::IODevice::Open);
        EXPECT_DOUBLE_EQ(output->getTime(), 11 * 4096 / 44100.0);
        player.close();
        // Removed so that the next back end and later tests get the default device choice.
        unsetenv("VREX_ALSA_DEVICE");
    }
    win32::setWaveOutSink(win32::WaveOutSink::Automatic);
}

}  // namespace
