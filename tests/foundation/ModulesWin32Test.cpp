// Start functions of the Windows flavour (the production's modules).
#include <vrex/Log.h>
#include <vrex/VersionInfo.h>

#include <FreeImage.h>
#include <boost/filesystem/path.hpp>

#include <gtest/gtest.h>

namespace {

void startProduction() {
    vrexUtilityInit();
    vrexSystemInit();
    vrexOpenGLInit();
    vrexDisplayInit();
    vrexVectorMathInit();
    vrexSceneInit();
    vrexEngineInit();
    vrexDataInit();
    vrexAudioInit();
}

const char* const productionList =
    "vrexAudio:758:759M, vrexData:758:762, vrexEngine:758:762M, vrexScene:758:762, "
    "vrexVectorMath:758:762, vrexDisplay:758:759, vrexOpenGL:758:762, vrexSystem:758:759, "
    "vrexUtility:758";

TEST(ProductionModules, RecordsSystemStepAndFreeImage) {
    ASSERT_EQ(vrex::VersionInfo::get(), "");
    ASSERT_EQ(vrex::Log::log, nullptr);
    startProduction();
    EXPECT_EQ(vrex::VersionInfo::get(), productionList);

    // A start function called again leaves the list as it is.
    vrexUtilityInit();
    vrexAudioInit();
    vrexSceneInit();
    EXPECT_EQ(vrex::VersionInfo::get(), productionList);

    EXPECT_NE(vrex::Log::log, nullptr);
    // Paths convert between narrow and wide text as UTF-8.
    EXPECT_EQ(boost::filesystem::path("gr\xC3\xBC\xC3\x9F" "e-\xE2\x9C\x93").wstring(),
              std::wstring(L"gr\u00FC\u00DFe-\u2713"));
    EXPECT_EQ(boost::filesystem::path(std::wstring(L"\U0001F3B5")).string(), "\xF0\x9F\x8E\xB5");
    // The built-in format plug-ins are registered.
    EXPECT_GT(FreeImage_GetFIFCount(), 10);
    EXPECT_NE(FreeImage_GetFIFFromFormat("PNG"), FIF_UNKNOWN);

    vrexUtilityDone();
    vrexSystemDone();
    EXPECT_EQ(vrex::VersionInfo::get(), productionList);
}

}  // namespace
