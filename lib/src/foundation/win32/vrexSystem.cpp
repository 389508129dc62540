#include <vrex/VersionInfo.h>
#include <vrex/Log.h>

#include "../ProcessSetup.h"

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>
#include <boost/filesystem/path.hpp>

#include <locale>

namespace {
vrex::VersionInfo versionInfo = {"vrexSystem", "758:759", nullptr};
}

void vrexSystemInit() {
    vrex::openStandardDescriptors();
    vrex::shareMallocArenaUnderAddressLimit();
    vrex::VersionInfo::add(versionInfo);
    // Every conversion between a narrow name and a path's wide text is UTF-8.
    // boost builds the locale it replaces from the environment's, which may
    // name a locale that is not installed.
    std::locale utf8(std::locale(), new boost::filesystem::detail::utf8_codecvt_facet);
    vrex::withInstalledEnvironmentLocale([&] { boost::filesystem::path::imbue(utf8); });
    vrex::Log::init();
}

void vrexSystemDone() {}
