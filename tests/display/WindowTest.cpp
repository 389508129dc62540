// The window, its GL context, entry points, input and the shader helpers,
// under a private Xvfb, looked at from a second X client.
#include "DisplayInternal.h"

#include <vrex/Display.h>
#include <vrex/Log.h>
#include <vrex/OpenGL/GLWrapper>
#include <vrex/VersionInfo.h>

#include <windows.h>
#include <win32/testing.h>

#include <gtest/gtest.h>

#include "XProbe.h"

#include <GL/glx.h>
#undef None  // X's; DisplayEvent::None is meant below

#include <algorithm>
#include <chrono>
#include <climits>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using vrex::DisplayEvent;
using vrex::WindowFlags;
using namespace std::chrono_literals;

namespace {

// Eleven is the exact byte length of the text; StringRef carries its own length, so a terminator
// plays no part.
const vrex::StringRef title("Vrex Engine", 11);

// Polls until `code` comes out or the time is up; returns every event seen.
std::vector<int> pollUntil(int code, std::chrono::milliseconds timeout = 3000ms) {
    std::vector<int> seen;
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int event = vrex::pollEvent();
        // None means nothing yet, so it sleeps 1 ms instead of spinning. Finding the code ends the
        // loop, so events after it stay queued for the next call.
        if (event == DisplayEvent::None) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        seen.push_back(event);
        if (event == code)
            break;
    }
    return seen;
}

// Takes every queued event and character (and any quit) for a short while.
void drain() {
    // Polls for a fixed 100 ms instead of stopping at the first None, so events the server still
    // delivers after a test's last step are taken too.
    auto end = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < end) {
        if (vrex::pollEvent() == DisplayEvent::None)
            std::this_thread::sleep_for(1ms);
    }
    char c;
    while (vrex::readChars(&c, 1) == 1) {
    }
}

bool contains(const std::vector<int>& events, int code) {
    return std::find(events.begin(), events.end(), code) != events.end();
}

class DisplayWindow : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the four layers are set up before any window is made.
    static void SetUpTestSuite() {
        vrexUtilityInit();
        vrexSystemInit();
        vrexOpenGLInit();
        vrexDisplayInit();
    }
    // Every test ends with no window, the default WGL offer restored (some tests change it through
    // setWglOffer) and both rings drained, whichever assertion failed first.
    void TearDown() override {
        vrex::destroyWindow();
        win32::setWglOffer(win32::WglOffer());
        drain();
    }
    // Normalises the cursor count to 0 (shown) before a test that counts on it.
    static void resetCursorCount() {
        // The count is process-wide. Hiding until the count is below 0 and then showing until it
        // is 0 or more leaves it at exactly 0, whatever earlier tests did.
        while (ShowCursor(FALSE) >= 0) {
        }
        while (ShowCursor(TRUE) < 0) {
        }
    }
    ::Window xWindow() { return win32::xWindowOf(vrex::display::windowHandle()); }

    XProbe probe;
};

TEST_F(DisplayWindow, WindowedHasItsClientSizeClassAndTitle) {
    ASSERT_NE(probe.display, nullptr);
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    EXPECT_EQ(vrex::getWindowSize().width, 320);
    EXPECT_EQ(vrex::getWindowSize().height, 240);
    XProbe::Geometry g = probe.geometry(xWindow());
    EXPECT_EQ(g.width, 320u);
    EXPECT_EQ(g.height, 240u);
    EXPECT_TRUE(g.viewable);
    // The probe reads WM_CLASS as instance and class joined by a slash; both are expected to be
    // Vrex.
    EXPECT_EQ(probe.windowClass(xWindow()), "Vrex/Vrex");
    EXPECT_EQ(probe.utf8Property(xWindow(), "_NET_WM_NAME"), "Vrex Engine");
    EXPECT_EQ(probe.utf8Property(xWindow(), "WM_NAME"), "Vrex Engine");
    EXPECT_FALSE(vrex::display::inputState().fullScreen);

    // The size message sent while creating queued Resize; showing activated it.
    std::vector<int> events = pollUntil(DisplayEvent::Activate, 500ms);
    EXPECT_TRUE(contains(events, DisplayEvent::Resize));
    EXPECT_TRUE(contains(events, DisplayEvent::Activate));
    EXPECT_EQ(vrex::display::inputState().windowState, 0);

    // Focus is read from the probe's own connection: showing the window must have given it X input
    // focus.
    Window focus;
    int revert;
    XGetInputFocus(probe.display, &focus, &revert);
    EXPECT_EQ(focus, xWindow());
}

TEST_F(DisplayWindow, TitleIsUtf8) {
    // Twelve bytes of UTF-8 make a title that must reach _NET_WM_NAME byte for byte.
    ASSERT_TRUE(vrex::createWindow(vrex::StringRef("T\xc3\xb8rvel \xe2\x9c\x93", 12),
                                   WindowFlags::Windowed, 64, 48));
    EXPECT_EQ(probe.utf8Property(xWindow(), "_NET_WM_NAME"), "T\xc3\xb8rvel \xe2\x9c\x93");
}

TEST_F(DisplayWindow, FullScreenCoversTheScreenAndHidesTheCursor) {
    resetCursorCount();
    // Flags 0 is the full-screen form: the 320 by 240 asked for is ignored, and the window covers
    // the screen from 0,0.
    ASSERT_TRUE(vrex::createWindow(title, 0, 320, 240));
    EXPECT_EQ(vrex::getWindowSize().width, probe.screenWidth());
    EXPECT_EQ(vrex::getWindowSize().height, probe.screenHeight());
    XProbe::Geometry g = probe.geometry(xWindow());
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(static_cast<int>(g.width), probe.screenWidth());
    EXPECT_EQ(static_cast<int>(g.height), probe.screenHeight());
    EXPECT_TRUE(vrex::display::inputState().fullScreen);
    probe.moveMouse(probe.screenWidth() / 2, probe.screenHeight() / 2);
    EXPECT_TRUE(probe.cursorInvisible());

    // Destroying the full-screen window shows the cursor again. With the count back at 0, the next
    // show returns 1, and the hide after it restores 0.
    vrex::destroyWindow();
    EXPECT_FALSE(probe.cursorInvisible());
    EXPECT_EQ(ShowCursor(TRUE), 1);
    ShowCursor(FALSE);
}

TEST_F(DisplayWindow, FullScreenWithVisibleCursorKeepsIt) {
    resetCursorCount();
    // VisibleCursor keeps the full-screen form but leaves the cursor shown; sizes of 0 are fine
    // because full screen takes the screen's size.
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::VisibleCursor, 0, 0));
    probe.moveMouse(10, 10);
    EXPECT_FALSE(probe.cursorInvisible());
}

TEST_F(DisplayWindow, ResizeFromOutsideIsFollowedByTheSizeAndTheDrawable) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    drain();
    // A resize by another client must reach the program as Resize and update getWindowSize.
    XResizeWindow(probe.display, xWindow(), 200, 150);
    XSync(probe.display, False);
    EXPECT_TRUE(contains(pollUntil(DisplayEvent::Resize), DisplayEvent::Resize));
    EXPECT_EQ(vrex::getWindowSize().width, 200);
    EXPECT_EQ(vrex::getWindowSize().height, 150);

    // The second resize checks the GL drawable as well: the corner 399,299 lies outside both
    // earlier sizes and can only be blue if the drawable grew.
    XResizeWindow(probe.display, xWindow(), 400, 300);
    XSync(probe.display, False);
    pollUntil(DisplayEvent::Resize);
    ASSERT_EQ(vrex::getWindowSize().width, 400);
    glViewport(0, 0, 400, 300);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    vrex::swapBuffers();
    glFinish();
    // The probe returns a pixel as 0xRRGGBB, so pure blue reads 0x0000FF.
    EXPECT_EQ(probe.pixel(xWindow(), 399, 299), 0x0000FFu);
}

// No window is larger than the screen plus its frame, whatever size is asked
// for, set or made from outside; no size or position overflows on the way.
TEST_F(DisplayWindow, SizesAreBoundedToTheScreen) {
    const int screenWidth = probe.screenWidth(), screenHeight = probe.screenHeight();
    const struct {
        int width, height;
    } cases[] = {{INT_MAX, INT_MAX}, {32767, 32767}, {65536, 100}, {100, INT_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, c.width, c.height));
        // The expected client size is the one asked for, clamped to the screen in each direction;
        // for example, 65536 by 100 on a wider-than-100 screen gives the screen width by 100.
        int width = std::min(c.width, screenWidth), height = std::min(c.height, screenHeight);
        EXPECT_EQ(vrex::getWindowSize().width, width);
        EXPECT_EQ(vrex::getWindowSize().height, height);
        XProbe::Geometry g = probe.geometry(xWindow());
        EXPECT_EQ(static_cast<int>(g.width), width);
        EXPECT_EQ(static_cast<int>(g.height), height);
        glViewport(0, 0, width, height);
        glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        vrex::swapBuffers();
        glFinish();
        // The farthest pixel of the client area that is on the screen.
        int x = std::min(width, screenWidth - g.x) - 1;
        int y = std::min(height, screenHeight - g.y) - 1;
        EXPECT_EQ(probe.pixel(xWindow(), x, y), 0xFFFF00u);
        vrex::destroyWindow();
    }

    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 200, 100));
    drain();
    HWND hwnd = vrex::display::windowHandle();
    // Made larger from outside: taken back to the largest size.
    XResizeWindow(probe.display, xWindow(), 32767, 32767);
    XSync(probe.display, False);
    pollUntil(DisplayEvent::Resize);
    EXPECT_EQ(vrex::getWindowSize().width, screenWidth);
    EXPECT_EQ(vrex::getWindowSize().height, screenHeight);
    // The probe may still see the old frame, so pollEvent is pumped until the server reports the
    // screen width or 3 seconds pass; the messages the program handles meanwhile carry the size
    // back to the server.
    auto end = std::chrono::steady_clock::now() + 3s;
    while (probe.geometry(xWindow()).width != unsigned(screenWidth) &&
           std::chrono::steady_clock::now() < end)
        vrex::pollEvent();
    EXPECT_EQ(static_cast<int>(probe.geometry(xWindow()).width), screenWidth);
    EXPECT_EQ(static_cast<int>(probe.geometry(xWindow()).height), screenHeight);
    // Set to the extremes of int.
    EXPECT_TRUE(SetWindowPos(hwnd, nullptr, INT_MIN, INT_MAX, INT_MIN, INT_MAX, 0));
    EXPECT_EQ(vrex::getWindowSize().width, 1);
    EXPECT_EQ(vrex::getWindowSize().height, screenHeight);

    // A rectangle already at the int limits must stay at them when the frame is added, not wrap
    // around.
    RECT outer = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_TRUE(AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0));
    EXPECT_EQ(outer.left, INT_MIN);
    EXPECT_EQ(outer.top, INT_MIN);
    EXPECT_EQ(outer.right, INT_MAX);
    EXPECT_EQ(outer.bottom, INT_MAX);
}

TEST_F(DisplayWindow, WindowDestroyedFromOutsideEndsInQuit) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 200, 100));
    drain();
    XDestroyWindow(probe.display, xWindow());
    XSync(probe.display, False);
    // A window destroyed by another client must still end in a Quit, with the handle and the
    // current context cleared by the time it arrives.
    std::vector<int> events = pollUntil(DisplayEvent::Quit);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), DisplayEvent::Quit);
    EXPECT_EQ(vrex::display::windowHandle(), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // The frame's calls after it and the clean-up are harmless.
    glClear(GL_COLOR_BUFFER_BIT);
    vrex::swapBuffers();
    vrex::destroyWindow();
    // destroyWindow's own WM_DESTROY posts no quit.
    std::vector<int> after;
    // Twenty polls rather than a timed wait: a quit posted by destroyWindow would already be
    // queued.
    for (int i = 0; i < 20; ++i)
        after.push_back(vrex::pollEvent());
    EXPECT_FALSE(contains(after, DisplayEvent::Quit));
    // The next window works.
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 100, 50));
    EXPECT_EQ(probe.geometry(xWindow()).width, 100u);
}

TEST_F(DisplayWindow, DisplayChangeResizesTheFullScreenWindow) {
    ASSERT_TRUE(vrex::createWindow(title, 0, 0, 0));
    // WM_DISPLAYCHANGE's lParam carries the new desktop size, 400 by 300. The full-screen form
    // takes it as its window size and records it as desktopWidth.
    SendMessageA(vrex::display::windowHandle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(400, 300));
    EXPECT_EQ(vrex::getWindowSize().width, 400);
    EXPECT_EQ(vrex::getWindowSize().height, 300);
    EXPECT_EQ(vrex::display::inputState().desktopWidth, 400);
    XProbe::Geometry g = probe.geometry(xWindow());
    EXPECT_EQ(g.width, 400u);
    EXPECT_EQ(g.height, 300u);
}

TEST_F(DisplayWindow, DisplayChangeLeavesTheWindowedFormAlone) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 200, 100));
    // The same message leaves a windowed form at the size it was created with.
    SendMessageA(vrex::display::windowHandle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(400, 300));
    EXPECT_EQ(vrex::getWindowSize().width, 200);
    EXPECT_EQ(probe.geometry(xWindow()).width, 200u);
}

TEST_F(DisplayWindow, ClearedColourReachesTheScreen) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    glViewport(0, 0, 320, 240);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The back buffer is read before the swap to check the clear itself; after the swap, the probe
    // reads what the X server shows.
    unsigned char rgba[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // After the swap, what the X server shows, read by the other client.
    vrex::swapBuffers();
    // glFinish waits until GL work is done before the probe reads the window from the other
    // connection.
    glFinish();
    EXPECT_EQ(probe.pixel(xWindow(), 0, 0), 0x00FF00u);
    EXPECT_EQ(probe.pixel(xWindow(), 319, 239), 0x00FF00u);

    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    vrex::swapBuffers();
    glFinish();
    EXPECT_EQ(probe.pixel(xWindow(), 100, 100), 0xFF00FFu);
}

TEST_F(DisplayWindow, ContextIsLegacyAndAllEntryPointsAreLoaded) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 64, 64));
    // The context must be a compatibility profile, as the legacy calls used elsewhere need.
    std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_NE(version.find("Compatibility"), std::string::npos) << version;
    // Each entry point in the table must be loaded and equal what GLX returns for the same name;
    // index entryPointCount, one past the end, must give null.
    for (int i = 0; i < vrex::gl::entryPointCount; ++i) {
        const char* name = vrex::gl::entryPointNames[i];
        SCOPED_TRACE(name);
        void (*loaded)() = vrex::gl::entryPointAddress(i);
        EXPECT_NE(loaded, nullptr);
        EXPECT_EQ(loaded, glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    }
    EXPECT_EQ(vrex::gl::entryPointAddress(vrex::gl::entryPointCount), nullptr);
    // Called through the mapped names.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    EXPECT_NE(buffer, 0u);
    glDeleteBuffers(1, &buffer);
}

TEST_F(DisplayWindow, ProcAddressesOnlyForWhatTheContextHas) {
    // With no context current, even a known extension name gives null.
    EXPECT_EQ(wglGetProcAddress("glGenBuffers"), nullptr);  // no context yet
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 64, 64));
    EXPECT_NE(wglGetProcAddress("glGenBuffers"), nullptr);
    EXPECT_NE(wglGetProcAddress("wglChoosePixelFormatARB"), nullptr);
    EXPECT_EQ(wglGetProcAddress("glMadeUpFunctionXYZ"), nullptr);
    // glClear is an OpenGL 1.1 function and is linked directly, so the lookup fails and leaves
    // 127, the Windows code for a procedure not found.
    EXPECT_EQ(wglGetProcAddress("glClear"), nullptr);  // OpenGL 1.1: linked directly
    EXPECT_EQ(GetLastError(), 127u);
}

// A context that lacks an entry point the system calls is refused before
// anything draws: one line names what it lacks, and the window fails as any
// other failed window does. One nothing calls does not matter.
TEST_F(DisplayWindow, ContextLackingACalledEntryPointIsRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> lacking;
        const char* line;  // null: the window opens
    };
    const Case cases[] = {
        {"one", {"glCompileShader"}, "error: the OpenGL context lacks glCompileShader\n"},
        {"several, named in loading order",
         {"glGetShaderiv", "glGenBuffers", "glActiveTexture"},
         "error: the OpenGL context lacks glActiveTexture, glGenBuffers, glGetShaderiv\n"},
        {"one that nothing calls", {"glUniform3i"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WglOffer.lacking names the functions this driver withholds. The expected line lists them
        // in the system's loading order, not in the order they are given.
        win32::WglOffer offer;
        offer.lacking = c.lacking;
        win32::setWglOffer(offer);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        bool created = vrex::createWindow(title, WindowFlags::Windowed, 64, 64);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        if (c.line == nullptr) {
            EXPECT_TRUE(created);
            EXPECT_EQ(out, "");
            // glUniform3i is withheld, yet the window opens because nothing calls it: its pointer
            // stays null while the others are loaded.
            EXPECT_EQ(vrex::gl::uniform3i, nullptr);
            EXPECT_NE(vrex::gl::compileShader, nullptr);
        } else {
            // The line naming what is missing goes to stdout and the general warning to stderr.
            // The window and the context are gone, as after any other failed creation.
            EXPECT_FALSE(created);
            EXPECT_EQ(out, c.line);
            EXPECT_NE(err.find("Can't create a GL window"), std::string::npos) << err;
            EXPECT_EQ(vrex::display::windowHandle(), nullptr);
            EXPECT_EQ(wglGetCurrentContext(), nullptr);
        }
        vrex::destroyWindow();
        drain();
    }
}

// Which multisample format createWindow ends with for what the driver offers.
struct OfferCase {
    const char* name;
    win32::WglOffer offer;
    int samples;  // expected GL_SAMPLES; -1: 2 when the server has a 2x format
};

// Opens its own connection and looks for any framebuffer config with exactly two samples; the case
// capped at 3 expects 2 only when one exists, and 0 otherwise.
bool serverHasTwoSampleFormat() {
    Display* dpy = XOpenDisplay(nullptr);
    int count = 0;
    bool found = false;
    GLXFBConfig* configs = glXGetFBConfigs(dpy, DefaultScreen(dpy), &count);
    for (int i = 0; i < count; ++i) {
        int samples = 0;
        glXGetFBConfigAttrib(dpy, configs[i], GLX_SAMPLES, &samples);
        if (samples == 2)
            found = true;
    }
    XFree(configs);
    XCloseDisplay(dpy);
    return found;
}

TEST_F(DisplayWindow, MultisampleChoiceFallsBackToTheFirstContext) {
    // The window must open for every offer. The cases named for no multisampling and for no
    // wglChoosePixelFormatARB both end at 0 samples, on the first context.
    const OfferCase cases[] = {
        {"4x offered", {true, -1, {}}, 4},
        {"up to 3 samples", {true, 3, {}}, -1},
        {"no multisampling", {true, 0, {}}, 0},
        {"no wglChoosePixelFormatARB", {false, -1, {}}, 0},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        win32::setWglOffer(c.offer);
        ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 64, 64));
        int expected = c.samples >= 0 ? c.samples : (serverHasTwoSampleFormat() ? 2 : 0);
        GLint buffers = -1, samples = -1;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
        glGetIntegerv(GL_SAMPLES, &samples);
        EXPECT_EQ(samples, expected);
        // Sample buffers are 1 exactly when samples are above 0, for example 4 samples give 1
        // buffer and 0 samples give 0.
        EXPECT_EQ(buffers, expected > 0 ? 1 : 0);
        // Either way what the pixel format asked for: depth, stencil, two buffers.
        GLint depth = 0, stencil = 0;
        GLboolean doubleBuffered = GL_FALSE;
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        glGetIntegerv(GL_STENCIL_BITS, &stencil);
        glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
        EXPECT_GE(depth, 24);
        EXPECT_GE(stencil, 8);
        EXPECT_EQ(doubleBuffered, GL_TRUE);
        EXPECT_NE(wglGetCurrentContext(), nullptr);
        EXPECT_NE(vrex::gl::entryPointAddress(0), nullptr);
        // Still draws.
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        vrex::swapBuffers();
        glFinish();
        EXPECT_EQ(probe.pixel(xWindow(), 10, 10), 0xFFFFFFu);
        vrex::destroyWindow();
        // destroyWindow leaves no context current after each case, so the next offer starts from
        // nothing.
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
    }
}

TEST_F(DisplayWindow, RefusedSecondPixelFormatKeepsTheWorkingDrawable) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 64, 64));
    HWND hwnd = vrex::display::windowHandle();
    HDC dc = GetDC(hwnd);
    HGLRC context = wglGetCurrentContext();
    int before = GetPixelFormat(dc);
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 24;
    // A plain RGBA format with no multisampling, which must differ from the format the window
    // already has.
    int other = ChoosePixelFormat(dc, &descriptor);
    ASSERT_NE(other, 0);
    ASSERT_NE(other, before);  // the window has its multisampled format

    // refuseNextDrawable makes the next SetPixelFormat fail. It must return false with
    // ERROR_INVALID_PIXEL_FORMAT and leave the window's format unchanged.
    win32::refuseNextDrawable();
    SetLastError(0);
    EXPECT_FALSE(SetPixelFormat(dc, other, &descriptor));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PIXEL_FORMAT));
    EXPECT_EQ(GetPixelFormat(dc), before);
    // Nothing of the refused drawable is left beside the working one.
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    // The frame is expected to hold exactly one child window, the working drawable.
    ASSERT_TRUE(XQueryTree(probe.display, xWindow(), &root, &parent, &children, &count));
    XFree(children);
    EXPECT_EQ(count, 1u);

    // The context still binds to the window and what it draws is shown.
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    glViewport(0, 0, 64, 64);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    vrex::swapBuffers();
    glFinish();
    EXPECT_EQ(probe.pixel(xWindow(), 10, 10), 0xFF00FFu);
}

TEST_F(DisplayWindow, EscapeArrivesAsKeyDownKeyUpAndCharacter27) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    drain();
    probe.tap(XK_Escape);
    std::vector<int> events = pollUntil(DisplayEvent::KeyUp);
    // Escape gives exactly KeyDown and KeyUp as events, 27 as its only character, and a key entry
    // back at 0 after the release.
    EXPECT_EQ(events, (std::vector<int>{DisplayEvent::KeyDown, DisplayEvent::KeyUp}));
    char buffer[4] = {};
    EXPECT_EQ(vrex::readChars(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 27);
    EXPECT_EQ(vrex::display::inputState().keys[VK_ESCAPE], 0);
}

TEST_F(DisplayWindow, TypedTextArrivesInOrder) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    drain();
    probe.tap(XK_h);
    probe.key(XK_Shift_L, true);
    probe.tap(XK_i);
    probe.key(XK_Shift_L, false);
    probe.tap(XK_Return);
    std::string typed;
    auto end = std::chrono::steady_clock::now() + 3s;
    // Characters come from translated key messages, so pollEvent must run for readChars to get
    // any. Shift turns i into I, and Return gives a carriage return.
    while (typed.size() < 3 && std::chrono::steady_clock::now() < end) {
        vrex::pollEvent();
        char c;
        if (vrex::readChars(&c, 1) == 1)
            typed += c;
    }
    EXPECT_EQ(typed, "hI\r");
}

// A key or character message as taken from the queue: lParam's repeat count
// (bits 0-15) and scan code (bits 16-23). Other messages keep only their kind.
struct KeyMessage {
    UINT message;
    WPARAM wParam;
    unsigned count;
    unsigned scan;
    // Compares all four fields, so a wrong repeat count or scan code fails a case just as a wrong
    // message does.
    bool operator==(const KeyMessage& o) const {
        return message == o.message && wParam == o.wParam && count == o.count && scan == o.scan;
    }
};

// gtest calls PrintTo to show a KeyMessage in a failed comparison, with the message kind in hex.
void PrintTo(const KeyMessage& m, std::ostream* out) {
    *out << "{0x" << std::hex << m.message << std::dec << ", " << m.wParam << ", x" << m.count
         << ", scan " << m.scan << "}";
}

// Takes the window's next message as the production does, translating it;
// paint is handled on the way. False when nothing is queued.
bool takeMessage(HWND hwnd, KeyMessage* taken) {
    MSG msg;
    // Taken only from this window's queue. Paint is dispatched and skipped, so it never counts as
    // a taken message. TranslateMessage queues the character for a key-down, which the next call
    // takes.
    while (PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT) {
            DispatchMessageA(&msg);
            continue;
        }
        TranslateMessage(&msg);
        *taken = {msg.message, 0, 0, 0};
        // WM_KEYDOWN to WM_SYSCHAR covers the key, character, dead-character and system forms;
        // only these keep wParam, count and scan.
        if (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR)
            *taken = {msg.message, msg.wParam, static_cast<unsigned>(msg.lParam & 0xFFFF),
                      static_cast<unsigned>((msg.lParam >> 16) & 0xFF)};
        return true;
    }
    return false;
}

std::vector<KeyMessage> takeAll(HWND hwnd) {
    std::vector<KeyMessage> taken;
    KeyMessage m;
    while (takeMessage(hwnd, &m))
        taken.push_back(m);
    return taken;
}

// Key events reach the window as X delivers them, some taken in between: a
// press of a key that is down is a repeat, and repeats are counted in the
// key-down still queued last for the window instead of queuing one each.
TEST_F(DisplayWindow, RepeatsAreCountedInTheQueuedKeyDown) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    drain();
    HWND hwnd = vrex::display::windowHandle();
    const ::Window frame = xWindow();
    auto down = [&](KeySym sym, WPARAM vk, unsigned count, UINT message = WM_KEYDOWN) {
        return KeyMessage{message, vk, count, probe.scanCode(sym)};
    };
    auto up = [&](KeySym sym, WPARAM vk, UINT message = WM_KEYUP) {
        // A key-up always counts 1; repeats are counted only in key-downs and characters.
        return KeyMessage{message, vk, 1, probe.scanCode(sym)};
    };
    auto character = [&](KeySym sym, WPARAM c, unsigned count, UINT message = WM_CHAR) {
        return KeyMessage{message, c, count, probe.scanCode(sym)};
    };
    // Clicks and motion keep only their kind, as takeMessage records them.
    const KeyMessage click{WM_LBUTTONDOWN, 0, 0, 0};
    const KeyMessage motion{WM_MOUSEMOVE, 0, 0, 0};

    struct Step {
        enum Kind { Press, Release, Click, Move, Take } kind;
        KeySym key = 0;
        unsigned state = 0;
        // How many presses in a row the probe sends; every press after the first arrives while the
        // key is down, so it is a repeat.
        int times = 1;
    };
    auto press = [](KeySym key, int times = 1, unsigned state = 0) {
        return Step{Step::Press, key, state, times};
    };
    auto release = [](KeySym key) { return Step{Step::Release, key}; };
    // A take syncs and removes one message, so later repeats no longer find that key-down queued.
    const Step take{Step::Take};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<KeyMessage> expected;  // what is taken, in order
    };
    // Traces: three presses of a give one key-down and one character, both counting 3. If another
    // key's key-down is queued last, a's next press starts a new key-down. Motion does not break
    // the run, so three presses count 3. A Shift from the other scan code, or a press turned into
    // a system key by Mod1, starts a new message.
    const Case cases[] = {
        {"repeats while the key-down is queued",
         {press(XK_a, 3), release(XK_a)},
         {down(XK_a, 'A', 3), character(XK_a, 'a', 3), up(XK_a, 'A')}},
        {"repeats after the key-down and its character were taken",
         {press(XK_a, 2), take, take, press(XK_a, 2), release(XK_a)},
         {down(XK_a, 'A', 2), character(XK_a, 'a', 2), down(XK_a, 'A', 2),
          character(XK_a, 'a', 2), up(XK_a, 'A')}},
        {"press, release, press",
         {press(XK_a), release(XK_a), press(XK_a), release(XK_a)},
         {down(XK_a, 'A', 1), character(XK_a, 'a', 1), up(XK_a, 'A'), down(XK_a, 'A', 1),
          character(XK_a, 'a', 1), up(XK_a, 'A')}},
        {"another key between the repeats",
         {press(XK_a, 2), press(XK_b), press(XK_a), release(XK_a), release(XK_b)},
         {down(XK_a, 'A', 2), character(XK_a, 'a', 2), down(XK_b, 'B', 1),
          character(XK_b, 'b', 1), down(XK_a, 'A', 1), character(XK_a, 'a', 1), up(XK_a, 'A'),
          up(XK_b, 'B')}},
        {"a click between the repeats",
         {press(XK_a), Step{Step::Click}, press(XK_a), release(XK_a)},
         {down(XK_a, 'A', 1), character(XK_a, 'a', 1), click, down(XK_a, 'A', 1),
          character(XK_a, 'a', 1), up(XK_a, 'A')}},
        {"pointer motion between the repeats",
         {press(XK_a), Step{Step::Move}, press(XK_a), Step{Step::Move}, press(XK_a), release(XK_a)},
         {down(XK_a, 'A', 3), character(XK_a, 'a', 3), motion, up(XK_a, 'A')}},
        {"the same virtual key from another scan code",
         {press(XK_Shift_R), press(XK_Shift_L), press(XK_Shift_R), release(XK_Shift_L),
          release(XK_Shift_R)},
         {down(XK_Shift_R, VK_SHIFT, 1), down(XK_Shift_L, VK_SHIFT, 1),
          down(XK_Shift_R, VK_SHIFT, 1), up(XK_Shift_L, VK_SHIFT), up(XK_Shift_R, VK_SHIFT)}},
        {"the same key turned into a system key",
         {press(XK_a), press(XK_a, 1, Mod1Mask), release(XK_a)},
         {down(XK_a, 'A', 1), character(XK_a, 'a', 1), down(XK_a, 'A', 1, WM_SYSKEYDOWN),
          character(XK_a, 'a', 1, WM_SYSCHAR), up(XK_a, 'A')}},
        {"a system key's repeats",
         {press(XK_F10, 3), release(XK_F10)},
         {down(XK_F10, VK_F10, 3, WM_SYSKEYDOWN), up(XK_F10, VK_F10, WM_SYSKEYUP)}},
        {"the count stops at 0xFFFF",
         {press(XK_a, 0x10001), release(XK_a)},
         {down(XK_a, 'A', 0xFFFF), character(XK_a, 'a', 0xFFFF), up(XK_a, 'A')}},
    };
    // XSync gets the probe's events to the server before win32::syncX, so the queue holds every
    // step before the takes.
    auto sync = [&] {
        XSync(probe.display, False);
        win32::syncX();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KeyMessage> seen;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Press:
                for (int i = 0; i < step.times; ++i)
                    probe.sendKey(frame, step.key, true, step.state);
                break;
            case Step::Release: probe.sendKey(frame, step.key, false); break;
            case Step::Click: probe.sendButtonPress(frame, 1, 5, 5); break;
            case Step::Move: probe.sendMotion(frame, 7, 9); break;
            case Step::Take: {
                sync();
                KeyMessage m;
                if (takeMessage(hwnd, &m))
                    seen.push_back(m);
                break;
            }
            }
        }
        // After the last step, everything still queued is taken in order and compared with the
        // whole expected list.
        sync();
        for (const KeyMessage& m : takeAll(hwnd))
            seen.push_back(m);
        EXPECT_EQ(seen, c.expected);
    }
}

// A key held for seconds under the X server's own auto-repeat while nothing
// is taken: the repeats come out as one key-down with their count, and the
// Escape typed after it is next in line.
TEST_F(DisplayWindow, HeldKeyComesOutAsOneKeyDownAheadOfEscape) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    drain();
    HWND hwnd = vrex::display::windowHandle();
    // Auto-repeat is switched on for the whole server and checked, since the repeats must come
    // from the server itself.
    XAutoRepeatOn(probe.display);
    XKeyboardState keyboard;
    XGetKeyboardControl(probe.display, &keyboard);
    ASSERT_EQ(keyboard.global_auto_repeat, AutoRepeatModeOn);

    probe.key(XK_a, true);
    // Three seconds with nothing taken lets many repeats build up. The count is read from the
    // first message rather than fixed, because the server's repeat rate decides it.
    std::this_thread::sleep_for(3s);
    probe.key(XK_a, false);
    probe.tap(XK_Escape);
    win32::syncX();

    std::vector<KeyMessage> seen = takeAll(hwnd);
    ASSERT_FALSE(seen.empty());
    unsigned count = seen[0].count;
    EXPECT_GT(count, 1u);
    EXPECT_EQ(seen, (std::vector<KeyMessage>{
                        {WM_KEYDOWN, 'A', count, probe.scanCode(XK_a)},
                        {WM_CHAR, 'a', count, probe.scanCode(XK_a)},
                        {WM_KEYUP, 'A', 1, probe.scanCode(XK_a)},
                        {WM_KEYDOWN, VK_ESCAPE, 1, probe.scanCode(XK_Escape)},
                        {WM_CHAR, 27, 1, probe.scanCode(XK_Escape)},
                        {WM_KEYUP, VK_ESCAPE, 1, probe.scanCode(XK_Escape)},
                    }));
}

TEST_F(DisplayWindow, CloseButtonArrivesAsQuitAfterQueuedEvents) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    drain();
    probe.tap(XK_a);
    probe.pressCloseButton(xWindow());
    std::vector<int> events = pollUntil(DisplayEvent::Quit);
    // The key's two events come before the Quit, and the close button leaves the window viewable.
    EXPECT_EQ(events, (std::vector<int>{DisplayEvent::KeyDown, DisplayEvent::KeyUp,
                                        DisplayEvent::Quit}));
    // The window is not destroyed by the close button.
    EXPECT_TRUE(probe.geometry(xWindow()).viewable);
}

TEST_F(DisplayWindow, AltF4EndsInQuit) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    drain();
    probe.key(XK_Alt_L, true);
    probe.tap(XK_F4);
    probe.key(XK_Alt_L, false);
    std::vector<int> events = pollUntil(DisplayEvent::Quit);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), DisplayEvent::Quit);
    // The check asks only that the last event is Quit; with Alt held, the keys are system keys and
    // queue no KeyDown.
    EXPECT_FALSE(contains(events, DisplayEvent::KeyDown));  // system keys take the default path
}

TEST_F(DisplayWindow, MouseMovesButtonsAndWheel) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    drain();
    // The client area sits inside the overlapped window's frame.
    XProbe::Geometry g = probe.geometry(xWindow());
    // The probe moves the pointer in screen coordinates; offsets from the client's origin read
    // back as client coordinates 30,40.
    probe.moveMouse(g.x + 30, g.y + 40);
    EXPECT_TRUE(contains(pollUntil(DisplayEvent::MouseMove), DisplayEvent::MouseMove));
    EXPECT_EQ(vrex::display::inputState().mouseX, 30);
    EXPECT_EQ(vrex::display::inputState().mouseY, 40);

    probe.button(1, true);
    EXPECT_TRUE(contains(pollUntil(DisplayEvent::MouseDown), DisplayEvent::MouseDown));
    EXPECT_EQ(vrex::display::inputState().keys[VK_LBUTTON], 1);
    probe.button(1, false);
    EXPECT_TRUE(contains(pollUntil(DisplayEvent::MouseUp), DisplayEvent::MouseUp));
    EXPECT_EQ(vrex::display::inputState().keys[VK_LBUTTON], 0);

    int before = vrex::display::inputState().wheelSum;
    probe.moveMouse(g.x + 50, g.y + 60);
    // In X, button 5 is a wheel step down, which counts -120 in the sum.
    probe.button(5, true);
    probe.button(5, false);
    EXPECT_TRUE(contains(pollUntil(DisplayEvent::MouseWheel), DisplayEvent::MouseWheel));
    EXPECT_EQ(vrex::display::inputState().wheelSum, before - 120);
    // The wheel's screen point came back in client coordinates.
    EXPECT_EQ(vrex::display::inputState().mouseX, 50);
    EXPECT_EQ(vrex::display::inputState().mouseY, 60);
}

TEST_F(DisplayWindow, QueuedMotionIsMergedIntoTheNewestAndLetsTheQuitAhead) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 320, 240));
    drain();
    HWND hwnd = vrex::display::windowHandle();
    XProbe::Geometry g = probe.geometry(xWindow());
    // Thousands of motions with a key typed among them; nothing is read meanwhile.
    const int motions = 3000;
    for (int i = 0; i < motions; ++i) {
        // One key tapped halfway through the motions checks that merging motion does not swallow
        // or reorder other input.
        if (i == motions / 2)
            probe.tap(XK_a);
        XTestFakeMotionEvent(probe.display, DefaultScreen(probe.display), g.x + 10 + i % 200,
                             g.y + 10 + i % 100, CurrentTime);
    }
    XTestFakeMotionEvent(probe.display, DefaultScreen(probe.display), g.x + 250, g.y + 200,
                         CurrentTime);
    XSync(probe.display, False);
    // The last motion's point in client coordinates, used to recognise the merged message.
    const LPARAM last = MAKELPARAM(250, 200);

    // Once the last motion is queued, everything sent before it is too.
    MSG msg{};
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!(PeekMessageA(&msg, hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE) &&
             msg.lParam == last) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(msg.lParam, last);

    // The quit is posted after all input is queued. The expected order (key-down, key-up, quit,
    // then one motion at the last point) shows the motions merged into the newest and taken after
    // the posted quit.
    PostQuitMessage(0);
    std::vector<UINT> queued;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT) {
            DispatchMessageA(&msg);
            continue;
        }
        queued.push_back(msg.message);
        if (msg.message == WM_MOUSEMOVE) {
            EXPECT_EQ(msg.lParam, last);
        }
    }
    EXPECT_EQ(queued, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_QUIT, WM_MOUSEMOVE}));
}

TEST_F(DisplayWindow, ScreenSaverIsSwallowedAndOtherCommandsAreNot) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 64, 64));
    drain();
    HWND hwnd = vrex::display::windowHandle();
    // Screen saver and monitor power are answered 0 and queue nothing. SC_CLOSE takes the default
    // path, which ends in Quit.
    EXPECT_EQ(SendMessageA(hwnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
    EXPECT_EQ(vrex::pollEvent(), DisplayEvent::None);
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(pollUntil(DisplayEvent::Quit, 500ms).back(), DisplayEvent::Quit);
}

TEST_F(DisplayWindow, DestroyWindowIsSafeTwiceAndTheWindowGoes) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 64, 64));
    // The second call finds nothing left to destroy and must change nothing.
    vrex::destroyWindow();
    vrex::destroyWindow();
    EXPECT_EQ(vrex::display::windowHandle(), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_TRUE(probe.findWindows("Vrex").empty());
    // A second window in the same process works.
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 100, 50));
    EXPECT_EQ(probe.geometry(xWindow()).width, 100u);
}

// Log messages written while a shader compiles.
class Capture : public vrex::LogChannel {
public:
    // One log call as the channel receives it: text, priority, source file and line.
    struct Message {
        std::string text;
        int priority;
        std::string file;
        int line;
    };
    std::vector<Message> messages;
    void write(const std::string& text, vrex::Log::Priority priority, const char* file,
               int line) override {
        messages.push_back({text, priority, file, line});
    }
};

TEST_F(DisplayWindow, ShaderCompileFailureIsLoggedOnce) {
    ASSERT_TRUE(vrex::createWindow(title, WindowFlags::Windowed, 64, 64));
    vrex::Pointer<Capture> capture(new Capture);
    vrex::Log::addChannel(capture);

    struct ShaderCase {
        const char* name;
        bool vertex;
        const char* source;
        bool compiles;
        int line;
    };
    // The line values are where the wrapper logs each kind of failure, one for vertex shaders and
    // one for fragment shaders.
    const ShaderCase cases[] = {
        {"good vertex", true,
         "attribute vec4 p; varying vec2 t; void main() { t = p.xy; gl_Position = p * 2.0; }",
         true, 0},
        {"good fragment", false, "uniform sampler2D s; varying vec2 t;\n"
                                 "void main() { gl_FragColor = texture2D(s, t) * 0.5; }",
         true, 0},
        {"bad vertex", true, "void main() { gl_Position = vec4(1.0) +; }", false, 121},
        {"bad fragment", false, "void main() { gl_FragColor = undefinedThing; }", false, 146},
        // GLSL 1.10 has no implicit int-to-float conversion.
        {"int literal", false, "void main() { gl_FragColor = vec4(1.0) * 2; }", false, 146},
    };
    for (const ShaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        capture->messages.clear();
        GLuint shader = c.vertex ? vrex::createVertexShader(c.source, c.name)
                                 : vrex::createFragmentShader(c.source, c.name);
        // A shader object comes back even when compilation fails, so its status and type can be
        // read.
        EXPECT_NE(shader, 0u);
        GLint status = -1, type = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        EXPECT_EQ(type, c.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        EXPECT_EQ(status != 0, c.compiles);
        if (c.compiles) {
            EXPECT_TRUE(capture->messages.empty());
        } else {
            // One failed compile gives exactly one message, naming the shader by the name passed
            // in.
            ASSERT_EQ(capture->messages.size(), 1u);
            EXPECT_EQ(capture->messages[0].text, std::string("shader '") + c.name +
                                                     "' failed to compile");
            EXPECT_EQ(capture->messages[0].priority, 3);
            EXPECT_EQ(capture->messages[0].file, "include/vrex/OpenGL/GLWrapper");
            EXPECT_EQ(capture->messages[0].line, c.line);
        }
        glDeleteShader(shader);
    }
    // Removed so later log messages in this process do not reach this capture.
    vrex::Log::removeChannel(capture);
}

}  // namespace
