/*
 * Adds this module's name and version to the VersionInfo list.
 */
#include <vrex/VersionInfo.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexDisplay", "758:759", nullptr};
}

void vrexDisplayInit() {
    vrex::VersionInfo::add(versionInfo);
}
