// The start-up repairs of the process's surroundings: a locale the
// environment names but the system lacks, closed standard descriptors, and
// the Windows flavour's start-up under such a locale.
#include "ProcessSetup.h"
#include "TestSupport.h"

#include <vrex/VersionInfo.h>

#include <boost/filesystem/path.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Variable = testsupport::ScopedVariable;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "<unset>";
}

// What std::locale("") gives inside withInstalledEnvironmentLocale: its name,
// or the text of what it threw.
std::string environmentLocaleInside() {
    std::string name;
    vrex::withInstalledEnvironmentLocale([&] {
        try {
            name = std::locale("").name();
        } catch (const std::runtime_error& e) {
            name = std::string("threw ") + e.what();
        }
    });
    return name;
}

TEST(ProcessSetup, EnvironmentLocaleFallsBackToClassicOnlyWhenNotInstalled) {
    const struct {
        const char* name;
        const char* lang;
        const char* lcAll;
        const char* lcMessages;
        const char* wanted;  // std::locale("").name() inside the call
    } cases[] = {
        {"LANG not installed", "zz_ZZ.UTF-8", nullptr, nullptr, "C"},
        {"LC_MESSAGES not installed", "C.UTF-8", nullptr, "xx_YY.UTF-8", "C"},
        {"LC_ALL not installed", "C.UTF-8", "xx_YY.UTF-8", nullptr, "C"},
        {"installed LANG kept", "C.UTF-8", nullptr, nullptr, "C.UTF-8"},
        {"POSIX kept", "POSIX", nullptr, nullptr, "C"},
    };
    Variable lcCtype("LC_CTYPE", nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variable lang("LANG", c.lang), all("LC_ALL", c.lcAll), messages("LC_MESSAGES", c.lcMessages);
        EXPECT_EQ(environmentLocaleInside(), c.wanted);
        // The environment is as it was afterwards.
        EXPECT_EQ(variable("LANG"), c.lang);
        EXPECT_EQ(variable("LC_ALL"), c.lcAll != nullptr ? c.lcAll : "<unset>");
        EXPECT_EQ(variable("LC_MESSAGES"), c.lcMessages != nullptr ? c.lcMessages : "<unset>");
    }
}

TEST(ProcessSetup, WhatTheCallThrowsPassesAndTheEnvironmentIsRestored) {
    Variable lang("LANG", "zz_ZZ.UTF-8"), all("LC_ALL", nullptr);
    EXPECT_THROW(vrex::withInstalledEnvironmentLocale([] { throw std::bad_alloc(); }),
                 std::bad_alloc);
    EXPECT_EQ(variable("LC_ALL"), "<unset>");
    EXPECT_EQ(variable("LANG"), "zz_ZZ.UTF-8");
}

// The Windows flavour's system step under a locale that is not installed:
// no exception, and paths still convert as UTF-8.
TEST(ProcessSetup, SystemStartWithAMissingLocaleKeepsUtf8Paths) {
    Variable lang("LANG", "zz_ZZ.UTF-8"), all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr);
    EXPECT_NO_THROW(vrexSystemInit());
    EXPECT_EQ(boost::filesystem::path(std::wstring(L"gr\u00FC\u00DFe-\U0001F3B5")).string(),
              "gr\xC3\xBC\xC3\x9F" "e-\xF0\x9F\x8E\xB5");
    EXPECT_EQ(boost::filesystem::path("\xE2\x9C\x93").wstring(), std::wstring(L"\u2713"));
    EXPECT_EQ(variable("LC_ALL"), "<unset>");
    vrexSystemDone();
}

// In a child: closes `closed` (a bit per descriptor 0 to 2), repairs, and
// exits with a bit set for each of 0 to 2 that is /dev/null afterwards, +8
// when the next descriptor opened is above 2.
int childAfterRepair(int closed) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (int fd = 0; fd <= 2; ++fd)
            if (closed & (1 << fd))
                close(fd);
        vrex::openStandardDescriptors();
        struct stat null, info;
        stat("/dev/null", &null);
        int result = 0;
        for (int fd = 0; fd <= 2; ++fd)
            if (fstat(fd, &info) == 0 && info.st_rdev == null.st_rdev && S_ISCHR(info.st_mode))
                result |= 1 << fd;
        if (open("/dev/null", O_RDONLY) > 2)
            result |= 8;
        _exit(result);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessSetup, ClosedStandardDescriptorsGetDevNull) {
    // The test's own descriptors 0 to 2 are whatever ctest gave; only the
    // closed ones are looked at.
    for (int closed = 1; closed < 8; ++closed) {
        SCOPED_TRACE("closed mask " + std::to_string(closed));
        const int result = childAfterRepair(closed);
        ASSERT_GE(result, 0);
        EXPECT_EQ(result & closed, closed);
        EXPECT_TRUE(result & 8);
    }
}

}  // namespace
