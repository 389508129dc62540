// Contexts older than the system needs, and indirect ones, as Mesa makes
// them when told to: wglGetProcAddress hands out only what the context's
// version or extensions provide, and createWindow refuses the context with
// one line instead of leaving the scenes to call a null entry point.
//
// Mesa reads its overrides once per process, at the first context, so each
// case runs in a process of its own (a death test in the style that starts
// the program afresh).
#include "DisplayInternal.h"

#include <vrex/Display.h>
#include <vrex/OpenGL/GLFunctions.h>
#include <vrex/VersionInfo.h>

#include <windows.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const vrex::StringRef title("Vrex Engine", 11);

struct OldContextCase {
    const char* name;
    // Set for the case's process, before its first context.
    std::vector<testsupport::SpawnOptions::Variable> environment;
    const char* version;   // what GL_VERSION starts with
    std::vector<const char*> offered;  // wglGetProcAddress answers these
    std::vector<const char*> withheld;  // and not these
    const char* line;  // what createWindow prints before it fails
};

int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++failures;
}

// A window and context made through the stand-in alone, current on return.
bool makeContext(HWND* window, HGLRC* context) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OldContext";
    RegisterClassA(&windowClass);
    *window = CreateWindowExW(0, L"OldContext", L"old context", 0, 0, 0, 64, 64, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
    if (*window == nullptr)
        return false;
    HDC dc = GetDC(*window);
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    int format = ChoosePixelFormat(dc, &descriptor);
    if (format == 0 || !SetPixelFormat(dc, format, &descriptor))
        return false;
    *context = wglCreateContext(dc);
    return *context != nullptr && wglMakeCurrent(dc, *context);
}

// Runs in the death test's own process; the exit code is the verdict and
// stderr says what went wrong.
void checkOldContext(const OldContextCase& c) {
    vrexUtilityInit();
    vrexSystemInit();
    vrexOpenGLInit();
    vrexDisplayInit();

    HWND window = nullptr;
    HGLRC context = nullptr;
    if (!makeContext(&window, &context)) {
        // The tests' X server allows indirect GLX, so every case has a context.
        fail("no context");
    } else if (c.version == nullptr) {
        // Indirect: nothing above OpenGL 1.1.
        for (int i = 0; i < vrex::gl::entryPointCount; ++i) {
            if (wglGetProcAddress(vrex::gl::entryPointNames[i]) != nullptr)
                fail(std::string("offered: ") + vrex::gl::entryPointNames[i]);
        }
    } else {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (version == nullptr || std::string(version).rfind(c.version, 0) != 0)
            fail(std::string("GL_VERSION ") + (version != nullptr ? version : "(null)"));
        for (const char* name : c.offered) {
            if (wglGetProcAddress(name) == nullptr)
                fail(std::string("withheld: ") + name);
        }
        for (const char* name : c.withheld) {
            if (wglGetProcAddress(name) != nullptr)
                fail(std::string("offered: ") + name);
        }
    }
    if (context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    if (window != nullptr)
        DestroyWindow(window);

    ::testing::internal::CaptureStdout();
    bool created = vrex::createWindow(title, vrex::WindowFlags::Windowed, 64, 64);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (created)
        fail("createWindow succeeded");
    if (out != c.line)
        fail("stdout: " + out);
    if (vrex::display::windowHandle() != nullptr || wglGetCurrentContext() != nullptr)
        fail("the failed window was left behind");
    std::exit(failures == 0 ? 0 : 1);
}

const char* const shaderNames =
    "glCreateShader, glDeleteShader, glShaderSource, glCompileShader, glAttachShader, "
    "glCreateProgram, glDeleteProgram, glLinkProgram, glUseProgram, glGetUniformLocation, "
    "glUniform1i, glUniform4fv, glBindAttribLocation, glVertexAttribPointer, "
    "glEnableVertexAttribArray, glDisableVertexAttribArray, glGetShaderiv\n";

TEST(DisplayOldContext, EntryPointsFollowTheVersionAndTheWindowIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string lacks = "error: the OpenGL context lacks ";
    const std::string gl15 = lacks + shaderNames;
    const std::string gl13 =
        lacks + "glGenBuffers, glDeleteBuffers, glBindBuffer, glBufferData, " + shaderNames;
    const std::string indirect = lacks +
                                 "glActiveTexture, glGenerateMipmap, glGenBuffers, "
                                 "glDeleteBuffers, glBindBuffer, glBufferData, " +
                                 shaderNames;
    const OldContextCase cases[] = {
        {"OpenGL 1.5",
         {{"MESA_GL_VERSION_OVERRIDE", "1.5"}},
         "1.5",
         {"glTexImage3D", "glActiveTexture", "glBlendFuncSeparate", "glGenBuffers",
          "glMapBuffer", "glGenerateMipmap"},
         {"glBlendEquationSeparate", "glCreateShader", "glCompileShader", "glUniform4fv",
          "glGetShaderiv", "glGetProgramInfoLog"},
         gl15.c_str()},
        {"OpenGL 1.3",
         {{"MESA_GL_VERSION_OVERRIDE", "1.3"}},
         "1.3",
         {"glTexImage3D", "glActiveTexture", "glClientActiveTexture", "glGenerateMipmap"},
         {"glBlendFuncSeparate", "glBlendEquation", "glBlendColor", "glGenBuffers",
          "glBufferData", "glCreateShader"},
         gl13.c_str()},
        {"indirect GLX", testsupport::indirectGLXEnvironment(), nullptr, {}, {}, indirect.c_str()},
    };
    for (const OldContextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The death test's process starts afresh with this environment.
        std::vector<std::unique_ptr<testsupport::ScopedVariable>> environment;
        for (const testsupport::SpawnOptions::Variable& v : c.environment)
            environment.emplace_back(new testsupport::ScopedVariable(v.name.c_str(), v.value.c_str()));
        EXPECT_EXIT(checkOldContext(c), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
