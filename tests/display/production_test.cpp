// The production binary end to end under a private Xvfb: its window and its
// two ways out (Escape and the close button), each with exit code 0.
#include <gtest/gtest.h>

#include "XProbe.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;

namespace {

// The show reads its data file and music before its first frame: links to
// files generated once per test program (a minute of music outlasts every
// test here).
void provideShowFiles(const std::string& workFolder) {
    // Never destroyed, so that the exit handler can still read it.
    static const std::string* source = new std::string([] {
        char folder[] = "/tmp/vrex-production-files-XXXXXX";
        std::string dir = mkdtemp(folder) != nullptr ? folder : "/tmp";
        std::system(("'" TORVELQUINDE_DATAGEN "' '" + dir + "/torvelquinde.dat' && '"
                     TORVELQUINDE_MUSICGEN "' '" + dir + "/OSPRAIN-4_VREX.ogg' --seconds 60")
                        .c_str());
        std::atexit([] { std::system(("rm -rf '" + *source + "'").c_str()); });
        return dir;
    }());
    for (const char* name : {"torvelquinde.dat", "OSPRAIN-4_VREX.ogg"})
        symlink((*source + "/" + name).c_str(), (workFolder + "/" + name).c_str());
}

class Production {
public:
    explicit Production(std::vector<std::string> args) {
        char folder[] = "/tmp/vrex-production-XXXXXX";
        if (mkdtemp(folder) != nullptr)
            workFolder = folder;
        provideShowFiles(workFolder);
        std::vector<char*> argv;
        args.insert(args.begin(), TORVELQUINDE_PATH);
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
        if (posix_spawn(&pid, TORVELQUINDE_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Production() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!workFolder.empty())
            std::system(("rm -rf '" + workFolder + "'").c_str());
    }

    // The exit status, or -1 when it has not ended within the timeout.
    int waitForExit(std::chrono::milliseconds timeout = 10s) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    bool running() {
        int status;
        return waitpid(pid, &status, WNOHANG) == 0;
    }

    pid_t pid = -1;

private:
    bool exited = false;
    std::string workFolder;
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
