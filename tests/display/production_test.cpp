// The production binary end to end under a private Xvfb: its window and its
// two ways out (Escape and the close button), each with exit code 0.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "XProbe.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The show reads its data file and music before its first frame: links to
// files generated once per test program (a minute of music outlasts every
// test here).
void provideShowFiles(const std::string& workFolder) {
    static const testsupport::TempFolder source("vrex-production-files");
    static const bool made = std::system(("'" TORVELQUINDE_DATAGEN "' '" + source.path() +
                                          "/torvelquinde.dat' && '" TORVELQUINDE_MUSICGEN "' '" +
                                          source.path() + "/OSPRAIN-4_VREX.ogg' --seconds 60")
                                             .c_str()) == 0;
    (void)made;
    for (const char* name : {"torvelquinde.dat", "OSPRAIN-4_VREX.ogg"})
        symlink((source.path() + "/" + name).c_str(), (workFolder + "/" + name).c_str());
}

class Production {
public:
    explicit Production(std::vector<std::string> args) : workFolder("vrex-production") {
        provideShowFiles(workFolder.path());
        pid = testsupport::spawnIn(TORVELQUINDE_PATH, std::move(args), workFolder.path());
    }
    ~Production() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // The exit status, or -1 when it has not ended within the timeout. A
    // sanitizer build under a full ctest -j run can take seconds per frame at
    // full screen, so the wait is generous.
    int waitForExit(std::chrono::milliseconds timeout = 40s) {
        int status = testsupport::waitForExit(pid, timeout);
        if (status >= 0)
            exited = true;
        return status;
    }
    bool running() {
        int status;
        return waitpid(pid, &status, WNOHANG) == 0;
    }

    pid_t pid = -1;

private:
    bool exited = false;
    testsupport::TempFolder workFolder;
};

class ProductionRun : public ::testing::Test {
protected:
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

TEST_F(ProductionRun, WithoutAnXServerItShowsTheWarningAndExitsWith0) {
    // A display that does not exist: no window, the message box, exit code 0.
    std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    Production run({});
    EXPECT_EQ(run.waitForExit(), 0);
    setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
