/*
 * Adds this module's name and version to the VersionInfo list.
 */
#include <vrex/VersionInfo.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexAudio", "758:759M", nullptr};
}

void vrexAudioInit() {
    vrex::VersionInfo::add(versionInfo);
}
