/*
 * Carries out the three start-up repairs declared in the header, each touching only process-wide
 * state.
 */
#include "ProcessSetup.h"

#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vrex {

void openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // fcntl fails only on a closed descriptor, so open ones are left alone.
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        // The lowest free number is the closed one: 0 to 2 are filled in order.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // dup2 covers the case where open returned a different number.
        if (opened != -1 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void shareMallocArenaUnderAddressLimit() {
    rlimit limit;
    // Nothing happens when there is no limit or it cannot be read.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 1);
}

void withInstalledEnvironmentLocale(const std::function<void()>& call) {
    bool installed = true;
    try {
        // Building the environment's locale is the test; a runtime_error means the environment
        // names one that is not installed.
        std::locale probe("");
    } catch (const std::runtime_error&) {
        installed = false;
    }
    if (installed) {
        call();
        return;
    }
    const char* saved = std::getenv("LC_ALL");
    const bool wasSet = saved != nullptr;
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string old = wasSet ? saved : "";
    ::setenv("LC_ALL", "C", 1);
    // Put back however the call ends.
    struct Restore {
        bool wasSet;
        const std::string& old;
        ~Restore() {
            if (wasSet)
                ::setenv("LC_ALL", old.c_str(), 1);
            else
                ::unsetenv("LC_ALL");
        }
    } restore{wasSet, old};
    call();
}

} // namespace vrex
