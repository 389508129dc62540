// Start functions of the POSIX flavour (the server's modules).
#include <vrex/Log.h>
#include <vrex/VersionInfo.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace {

const char* const serverList = "vrexNetwork:779M, vrexSystem:779M, vrexUtility:779";

TEST(ServerModules, RecordsAndSigpipeIgnored) {
    ASSERT_EQ(vrex::VersionInfo::get(), "");
    ASSERT_EQ(vrex::Log::log, nullptr);
    vrexUtilityInit();
    vrexSystemInit();
    vrexNetworkInit();
    EXPECT_EQ(vrex::VersionInfo::get(), serverList);
    vrexNetworkInit();
    vrexUtilityInit();
    EXPECT_EQ(vrex::VersionInfo::get(), serverList);
    EXPECT_NE(vrex::Log::log, nullptr);

    struct sigaction action;
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_IGN);
    // A write to a pipe whose reader is gone fails instead of ending us.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);

    vrexUtilityDone();
    vrexSystemDone();
    vrexNetworkDone();
    EXPECT_EQ(vrex::VersionInfo::get(), serverList);
}

}  // namespace
