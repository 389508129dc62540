#include <vrex/VersionInfo.h>
#include <vrex/Log.h>

#include "../ProcessSetup.h"

#include <signal.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexSystem", "779M", nullptr};
}

void vrexSystemInit() {
    vrex::openStandardDescriptors();
    vrex::VersionInfo::add(versionInfo);
    // A write to a connection the peer has closed fails with EPIPE instead
    // of ending the process.
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGPIPE, &action, nullptr);
    vrex::Log::init();
}

void vrexSystemDone() {}
