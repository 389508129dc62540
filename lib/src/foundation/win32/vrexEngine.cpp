/*
 * Adds this module's name and version to the VersionInfo list.
 */
#include <vrex/VersionInfo.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexEngine", "758:762M", nullptr};
}

void vrexEngineInit() {
    vrex::VersionInfo::add(versionInfo);
}
