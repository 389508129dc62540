/*
 * Adds this module's name and version to the VersionInfo list.
 */
#include <vrex/VersionInfo.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexVectorMath", "758:762", nullptr};
}

void vrexVectorMathInit() {
    vrex::VersionInfo::add(versionInfo);
}
