/*
 * Adds this module's name and version to the VersionInfo list.
 */
#include <vrex/VersionInfo.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexScene", "758:762", nullptr};
}

void vrexSceneInit() {
    vrex::VersionInfo::add(versionInfo);
}
