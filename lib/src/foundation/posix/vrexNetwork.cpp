/*
 * Registers this module's version at init; its done does nothing.
 */
#include <vrex/VersionInfo.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexNetwork", "779M", nullptr};
}

void vrexNetworkInit() {
    vrex::VersionInfo::add(versionInfo);
}

void vrexNetworkDone() {}
