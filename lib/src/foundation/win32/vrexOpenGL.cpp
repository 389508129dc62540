/*
 * Adds this module's name and version to the VersionInfo list.
 */
#include <vrex/VersionInfo.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexOpenGL", "758:762", nullptr};
}

void vrexOpenGLInit() {
    vrex::VersionInfo::add(versionInfo);
}
