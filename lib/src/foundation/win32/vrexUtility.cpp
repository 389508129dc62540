/*
 * Registers this module's version at init; its done does nothing.
 */
#include <vrex/VersionInfo.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexUtility", "758", nullptr};
}

void vrexUtilityInit() {
    vrex::VersionInfo::add(versionInfo);
}

void vrexUtilityDone() {}
