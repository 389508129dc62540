#include <vrex/VersionInfo.h>

#include <FreeImage.h>

namespace {
vrex::VersionInfo versionInfo = {"vrexData", "758:762", nullptr};
}

void vrexDataInit() {
    vrex::VersionInfo::add(versionInfo);
    // Built-in format plug-ins only; no plug-in folder is searched.
    FreeImage_Initialise(TRUE);
}
