// The production binary end to end under a private Xvfb: its window, its
// ways out (Escape, the close button, the window destroyed by another client),
// each with exit code 0, also under hostile input and sizes. A counter
// preloaded into it (FrameCounterShim.cpp) counts its frames and records the
// viewport it draws to.
#include <gtest/gtest.h>

#include "FrameRecord.h"
#include "ProductionProcess.h"
#include "XProbe.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The show reads its data file and music before its first frame: links to
// files generated once per test program (a minute of music outlasts every
// test here).
ProductionFiles& showFiles() {
    static ProductionFiles files;
    return files;
}

// The production with the frame counter preloaded, in a folder of its own.
class Production {
public:
    explicit Production(std::vector<std::string> args,
                        std::vector<testsupport::SpawnOptions::Variable> environment = {}) {
        folder.linkFile("torvelquinde.dat", showFiles().dataPath());
        folder.linkFile("OSPRAIN-4_VREX.ogg", showFiles().musicPath(60.0));
        std::string recordPath = folder.path + "/.frames";
        std::string zeros(sizeof(FrameRecord), '\0');
        writeBytes(recordPath, zeros);
        FILE* file = std::fopen(recordPath.c_str(), "r+");
        if (file != nullptr) {
            void* mapped = mmap(nullptr, sizeof(FrameRecord), PROT_READ | PROT_WRITE, MAP_SHARED,
                                fileno(file), 0);
            std::fclose(file);
            if (mapped != MAP_FAILED)
                record = static_cast<FrameRecord*>(mapped);
        }
        testsupport::SpawnOptions options;
        options.environment = {{"LD_PRELOAD", FRAME_COUNTER_PATH},
                               {"VREX_FRAME_RECORD", recordPath}};
        // A sanitizer runtime wants to come first; the counter comes before it.
        const char* asan = getenv("ASAN_OPTIONS");
        options.environment.push_back(
            {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"});
        options.environment.insert(options.environment.end(), environment.begin(),
                                   environment.end());
        process.reset(new ProductionProcess(folder.path, std::move(args), options));
        pid = process->pid;
    }
    ~Production() {
        process.reset();
        if (record != nullptr)
            munmap(record, sizeof(FrameRecord));
    }

    // The exit status, or -1 when it has not ended within the timeout. A
    // sanitizer build under a full ctest -j run can take seconds per frame at
    // full screen, so the wait is generous.
    int waitForExit(std::chrono::milliseconds timeout = 40s) { return process->waitForExit(timeout); }
    bool running() { return process->running(); }

    // Frames presented so far.
    uint64_t frames() const { return record != nullptr ? record->swaps.load() : 0; }
    bool waitForFrames(uint64_t count, std::chrono::milliseconds timeout = 30s) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (frames() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return frames() >= count;
    }
    // The last viewport the production set: the client size it read.
    std::pair<int, int> viewport() const {
        if (record == nullptr)
            return {-1, -1};
        return {record->viewportWidth.load(), record->viewportHeight.load()};
    }

    std::string out() const { return process->out(); }
    std::string err() const { return process->err(); }

    pid_t pid = -1;

private:
    RunFolder folder;
    FrameRecord* record = nullptr;
    std::unique_ptr<ProductionProcess> process;
};

class ProductionRun : public ::testing::Test {
protected:
    // Waits until no window of the production is left on the server (an ended
    // client's windows go when the server reads its connection's end).
    bool waitForNoWindow(std::chrono::milliseconds timeout = 5s) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!probe.findWindows("Vrex").empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return probe.findWindows("Vrex").empty();
    }

    XProbe probe;
};

TEST_F(ProductionRun, WindowedEndsOnEscapeWithExitCode0) {
    Production run({"-w", "320", "-h", "240"});
    ASSERT_GT(run.pid, 0);
    Window window = probe.waitForWindow("Vrex", 10s);
    ASSERT_NE(window, 0u);
    XProbe::Geometry g = probe.geometry(window);
    EXPECT_EQ(g.width, 320u);
    EXPECT_EQ(g.height, 240u);
    EXPECT_EQ(probe.utf8Property(window, "_NET_WM_NAME"), "Vrex Engine");
    ASSERT_TRUE(probe.waitForFocus(window, 10s));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(run.running());

    probe.tap(XK_Escape);
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_TRUE(probe.findWindows("Vrex").empty());
}

TEST_F(ProductionRun, CloseButtonEndsItWithExitCode0) {
    Production run({"-w", "200", "-h", "100"});
    Window window = probe.waitForWindow("Vrex", 10s);
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(100ms);
    probe.pressCloseButton(window);
    EXPECT_EQ(run.waitForExit(), 0);
}

TEST_F(ProductionRun, WithoutOptionsItIsFullScreenWithTheCursorHidden) {
    Production run({"-w", "640"});  // one option alone: full screen
    Window window = probe.waitForWindow("Vrex", 10s);
    ASSERT_NE(window, 0u);
    XProbe::Geometry g = probe.geometry(window);
    EXPECT_EQ(static_cast<int>(g.width), probe.screenWidth());
    EXPECT_EQ(static_cast<int>(g.height), probe.screenHeight());
    ASSERT_TRUE(probe.waitForFocus(window, 10s));
    probe.moveMouse(probe.screenWidth() / 2, probe.screenHeight() / 2);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(probe.cursorInvisible());
    probe.tap(XK_Escape);
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_FALSE(probe.cursorInvisible());
}

// Moves the pointer over an area of the screen from a client of its own, as
// fast as the server takes it (far faster than frames), until destroyed.
class PointerMover {
public:
    PointerMover(int x, int y, int width, int height)
        : thread([=] {
              XProbe mover;
              for (int i = 0; !stop; ++i) {
                  XTestFakeMotionEvent(mover.display, DefaultScreen(mover.display),
                                       x + i % width, y + i / width % height, CurrentTime);
                  if (i % 50 == 0)
                      XSync(mover.display, False);
              }
          }) {}
    ~PointerMover() {
        stop = true;
        thread.join();
    }

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Escape and the close button behind pointer motion: either thousands of
// motions queued at once (the production is stopped while they, then the key
// or the close button, are sent) or motion that goes on all the while. Either
// way the production presents a handful of frames more and ends.
TEST_F(ProductionRun, PointerMotionDelaysNeitherEscapeNorTheCloseButton) {
    const int queuedMotions = 5000;
    const uint64_t frameBound = 10;
    const struct {
        const char* name;
        bool closeButton;
        bool continuous;
    } cases[] = {
        {"Escape behind queued motion", false, false},
        {"close button behind queued motion", true, false},
        {"Escape during motion", false, true},
        {"close button during motion", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(waitForNoWindow());
        Production run({"-w", "200", "-h", "150"});
        Window window = probe.waitForWindow("Vrex", 10s);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(probe.waitForFocus(window, 10s));
        ASSERT_TRUE(run.waitForFrames(3));
        XProbe::Geometry g = probe.geometry(window);

        std::unique_ptr<PointerMover> mover;
        if (c.continuous) {
            mover.reset(new PointerMover(g.x + 10, g.y + 10, 180, 130));
            std::this_thread::sleep_for(200ms);
        } else {
            ASSERT_EQ(kill(run.pid, SIGSTOP), 0);
            for (int i = 0; i < queuedMotions; ++i)
                XTestFakeMotionEvent(probe.display, DefaultScreen(probe.display),
                                     g.x + 10 + i % 180, g.y + 10 + i % 130, CurrentTime);
            XSync(probe.display, False);
        }
        if (c.closeButton)
            probe.pressCloseButton(window);
        else
            probe.tap(XK_Escape);
        uint64_t before = run.frames();
        auto start = std::chrono::steady_clock::now();
        if (!c.continuous) {
            ASSERT_EQ(kill(run.pid, SIGCONT), 0);
        }

        EXPECT_EQ(run.waitForExit(), 0);
        uint64_t frames = run.frames() - before;
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mover.reset();
        EXPECT_LE(frames, frameBound);
        RecordProperty(std::string(c.name) + ": frames", std::to_string(frames));
        RecordProperty(std::string(c.name) + ": seconds", std::to_string(seconds));
        EXPECT_EQ(run.out(), "");
    }
}

// Sizes no window can have: the window is still made, bounded to what the
// server can show (the client area at most the screen); never a signal,
// always exit 0 and nothing on the console.
TEST_F(ProductionRun, OutsizedAndOddSizesNeverCrash) {
    const struct {
        const char* width;
        const char* height;
    } cases[] = {
        {"2147483647", "2147483647"}, {"32767", "32767"}, {"65536", "65536"},
        {"2147483647", "48"},         {"0", "0"},         {"-1", "-1"},
        {"-2147483648", "600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("-w ") + c.width + " -h " + c.height);
        ASSERT_TRUE(waitForNoWindow());
        Production run({"-w", c.width, "-h", c.height});
        Window window = probe.waitForWindow("Vrex", 15s);
        ASSERT_NE(window, 0u) << run.err();
        ASSERT_TRUE(run.waitForFrames(2));
        long long width = std::atoll(c.width), height = std::atoll(c.height);
        bool windowed = width >= 1 && height >= 1;
        XProbe::Geometry g = probe.geometry(window);
        EXPECT_EQ(g.width, unsigned(windowed ? std::min<long long>(width, probe.screenWidth())
                                              : probe.screenWidth()));
        EXPECT_EQ(g.height, unsigned(windowed ? std::min<long long>(height, probe.screenHeight())
                                               : probe.screenHeight()));
        EXPECT_EQ(run.viewport(), std::make_pair(int(g.width), int(g.height)));
        probe.pressCloseButton(window);
        EXPECT_EQ(run.waitForExit(), 0);
        EXPECT_EQ(run.out(), "");
    }
}

TEST_F(ProductionRun, WindowDestroyedByAnotherClientEndsTheRun) {
    Production run({"-w", "200", "-h", "150"});
    Window window = probe.waitForWindow("Vrex", 10s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(run.waitForFrames(3));
    XDestroyWindow(probe.display, window);
    XSync(probe.display, False);
    uint64_t before = run.frames();
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_LE(run.frames() - before, 10u);
    EXPECT_EQ(run.out(), "");
}

TEST_F(ProductionRun, WithoutAnXServerItShowsTheWarningAndExitsWith0) {
    // A display that does not exist: no window, the message box, exit code 0.
    Production run({}, {{"DISPLAY", "", true}});
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_NE(run.err().find("Can't create a GL window"), std::string::npos) << run.err();
    EXPECT_EQ(run.out(), "");
}

}  // namespace
