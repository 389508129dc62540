// createWindow checks only the entry points the system calls. Here the
// context offers exactly those: every other loaded pointer is withheld and
// then pointed at a stub that records its name, and the whole show is set up,
// drawn through every scene's window and torn down. A stub called means the
// list of called entry points misses a name, and a context lacking it would
// pass the check and crash.
#include "DisplayInternal.h"
#include "TestSupport.h"

#include "Show.h"
#include "content/ProductionContent.h"

#include "DataFile.h"
#include "MusicEncoder.h"
#include "MusicSynth.h"

#include <vrex/Display.h>
#include <vrex/OpenGL/GLFunctions.h>
#include <win32/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Names of the withheld entry points called, in calling order, each once.
std::vector<std::string> strayCalls;

void record(const char* name) {
    if (std::find(strayCalls.begin(), strayCalls.end(), name) == strayCalls.end())
        strayCalls.push_back(name);
}

// A stub of the pointer type F for the pointer variable at Member.
template <auto* Member, class F>
struct Stub;
template <auto* Member, class R, class... Args>
struct Stub<Member, R (*)(Args...)> {
    static inline const char* glName = nullptr;
    static R call(Args...) {
        record(glName);
        if constexpr (!std::is_void_v<R>)
            return R();
    }
};

// Points every null entry point at its stub; returns how many were null.
int stubNullEntryPoints() {
    int stubbed = 0;
#define VREX_GL_STUB(type, member, name)                                  \
    if (vrex::gl::member == nullptr) {                                    \
        Stub<&vrex::gl::member, type>::glName = name;                     \
        vrex::gl::member = &Stub<&vrex::gl::member, type>::call;          \
        ++stubbed;                                                        \
    }
    VREX_GL_ENTRY_POINTS(VREX_GL_STUB)
#undef VREX_GL_STUB
    return stubbed;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(CalledEntryPoints, TheShowCallsNoEntryPointOutsideTheCheckedList) {
    testsupport::TempFolder temp("called-entry-points");
    ASSERT_FALSE(temp.path().empty());
    std::string error;
    std::vector<uint8_t> data = datagen::generateDataFile(&error);
    ASSERT_FALSE(data.empty()) << error;
    ShowFiles files;
    files.content = &productionContent;
    files.dataPath = temp.path() + "/torvelquinde.dat";
    files.musicPath = temp.path() + "/OSPRAIN-4_VREX.ogg";
    writeFile(files.dataPath, data);
    ASSERT_TRUE(musicgen::encodeVorbis(musicgen::synthesise(1.0), musicgen::channels,
                                       musicgen::sampleRate, 0.5f, files.musicPath, error))
        << error;

    std::vector<std::string> called = vrex::display::calledGLEntryPoints();
    win32::WglOffer offer;
    for (const char* name : vrex::gl::entryPointNames) {
        if (std::find(called.begin(), called.end(), name) == called.end())
            offer.lacking.push_back(name);
    }
    win32::setWglOffer(offer);

    // As main: the window, a black clear colour and depth testing on.
    ASSERT_TRUE(vrex::createWindow(vrex::StringRef("Vrex Engine", 11),
                                   vrex::WindowFlags::Windowed, 160, 120));
    ASSERT_EQ(stubNullEntryPoints(), int(offer.lacking.size()));
    glClearColor(0, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    {
        ShowRuntime runtime;
        {
            Show show(runtime, files);
            // Before, inside and between the scenes' windows, past the end;
            // each scene's window shows something, so the scenes did draw.
            const float windows[][2] = {{10, 52}, {58, 99}, {104, 160}};
            bool lit[3] = {};
            std::vector<uint8_t> rgb(160 * 120 * 3);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            for (float t = -1.0f; t <= 165.0f; t += 0.5f) {
                show.drawFrame(t);
                glReadPixels(0, 0, 160, 120, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
                for (int w = 0; w < 3; ++w) {
                    if (t > windows[w][0] && t < windows[w][1] &&
                        std::any_of(rgb.begin(), rgb.end(), [](uint8_t b) { return b > 8; }))
                        lit[w] = true;
                }
                vrex::swapBuffers();
            }
            EXPECT_TRUE(lit[0] && lit[1] && lit[2]) << lit[0] << lit[1] << lit[2];
        }
        vrex::destroyWindow();
    }
    win32::setWglOffer(win32::WglOffer());

    std::string stray;
    for (const std::string& name : strayCalls)
        stray += (stray.empty() ? "" : ", ") + name;
    EXPECT_EQ(stray, "") << "called but not among the entry points createWindow checks";
}

}  // namespace
