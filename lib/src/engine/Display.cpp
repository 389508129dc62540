// The window, its GL context and the event and character rings (the
// vrexDisplay module). See vrex/Display.h.
#include "DisplayInternal.h"

#include <vrex/Display.h>

#include <windows.h>

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <climits>
#include <iostream>
#include <string>

namespace vrex {

namespace {

// The values are what inputState reports as windowState: 0 active, 1 inactive, 2 minimised.
enum WindowState { Active = 0, Inactive = 1, Minimized = 2 };

// Each ring keeps one slot empty so that a full ring can be told from an empty one, so the event
// ring holds at most 7 codes and the character ring at most 127 characters.
const int eventRingSize = 8;
const int charRingSize = 128;

// A ring is empty when read equals write. Only pushEvent and pushChar advance write, and only
// pollEvent and readChars advance read.
struct EventRing {
    int write;
    int read;
    int events[eventRingSize];
};

struct CharRing {
    int write;
    int read;
    char characters[charRingSize];
};

// These are module state shared by the window procedure and the public functions. There is one
// window at a time.
HWND window = nullptr;
HDC deviceContext = nullptr;
HGLRC glContext = nullptr;
// While true, WM_PAINT does not swap buffers, because the device and GL contexts may not exist
// yet.
bool creating = false;
bool fullScreen = false;
WindowSize desktopSize = {0, 0};
WindowSize clientSize = {0, 0};
// The window starts as Minimized until the first WM_ACTIVATE reports otherwise.
int windowState = Minimized;
EventRing eventRing = {0, 0, {}};
CharRing charRing = {0, 0, {}};
// This is indexed by virtual-key code. Key messages mask the code to its low byte, so any index
// stays within the 256 entries. A 1 means down.
unsigned char keyTable[256] = {};
struct {
    int x;
    int y;
} mousePosition = {0, 0};
// This only ever grows by wheel deltas in this file; it is never reset. One notch is usually 120
// (WHEEL_DELTA), so two notches away from the user leave it at -240.
int wheelSum = 0;

// Used for every pixel-format call: RGBA, 32 colour bits, 24 depth bits,
// 8 stencil bits, double buffered, drawn to a window with OpenGL.
const PIXELFORMATDESCRIPTOR pixelFormatDescriptor = {
    40,                                                           // nSize
    1,                                                            // nVersion
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,  // dwFlags 0x25
    PFD_TYPE_RGBA,
    32,                       // cColorBits
    0, 0, 0, 0, 0, 0, 0, 0,   // colour bits and shifts, alpha
    0, 0, 0, 0, 0,            // accumulation
    24,                       // cDepthBits
    8,                        // cStencilBits
    0,                        // cAuxBuffers
    PFD_MAIN_PLANE,
    0, 0, 0, 0};
// 40 is sizeof(PIXELFORMATDESCRIPTOR), the value Windows expects in nSize.
static_assert(sizeof(pixelFormatDescriptor) == 40, "pixel format descriptor layout");

const DWORD fullScreenStyle = 0x86000000;  // WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
const DWORD fullScreenExStyle = 0x40000;   // WS_EX_APPWINDOW
const DWORD windowedStyle = 0x06CF0000;    // WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
const DWORD windowedExStyle = 0x40100;     // WS_EX_APPWINDOW | WS_EX_WINDOWEDGE
static_assert(fullScreenStyle == (WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), "style");
static_assert(windowedStyle == (WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), "style");

// The distance between two edges of a rectangle as an int, however far apart
// they are.
int extent(LONG low, LONG high) {
    // The difference is taken in 64 bits so that it cannot overflow, then clamped into int. For
    // example, left -8 and right 808 give 816.
    long long distance = static_cast<long long>(high) - low;
    return static_cast<int>(std::min<long long>(std::max<long long>(distance, INT_MIN), INT_MAX));
}

// Creating is cleared first, so WM_PAINT swaps normally again. destroyWindow then releases
// whatever part of the window and contexts was made. Returning false lets each failure point write
// return failCreate().
bool failCreate() {
    creating = false;
    destroyWindow();
    MessageBoxW(nullptr, L"Can't create a GL window", L"Vrex", MB_ICONWARNING);
    return false;
}

}  // namespace

namespace display {

std::wstring toWideString(StringRef text) {
    // The conversion goes through boost::filesystem::path, so it uses the path's codecvt rather
    // than a fixed encoding.
    return boost::filesystem::path(std::string(text.data, text.length)).wstring();
}

void pushEvent(int code) {
    // Here is a worked example with 8 slots. If read is 3 and write is 2, then next is 3 and
    // equals read, so the code is dropped and nothing moves.
    int next = (eventRing.write + 1) % eventRingSize;
    if (next == eventRing.read)
        return;
    eventRing.events[eventRing.write] = code;
    eventRing.write = next;
}

void pushChar(char character) {
    int next = (charRing.write + 1) % charRingSize;
    if (next == charRing.read)
        return;
    charRing.characters[charRing.write] = character;
    charRing.write = next;
}

// Button entries are rewritten from the message's flags on every mouse message. This way a release
// outside the window is caught up on the next mouse message.
void setMouseState(WPARAM keyFlags, LPARAM packedPoint) {
    keyTable[VK_LBUTTON] = (keyFlags & MK_LBUTTON) ? 1 : 0;
    keyTable[VK_RBUTTON] = (keyFlags & MK_RBUTTON) ? 1 : 0;
    keyTable[VK_MBUTTON] = (keyFlags & MK_MBUTTON) ? 1 : 0;
    keyTable[VK_XBUTTON1] = (keyFlags & MK_XBUTTON1) ? 1 : 0;
    keyTable[VK_XBUTTON2] = (keyFlags & MK_XBUTTON2) ? 1 : 0;
    // The cast to SHORT sign-extends the coordinate, so a position left of or above the client
    // area stays negative: 0xFFF6 gives -10.
    mousePosition.x = static_cast<SHORT>(LOWORD(packedPoint));
    mousePosition.y = static_cast<SHORT>(HIWORD(packedPoint));
}

int chooseMultisampleFormat() {
    // wglGetProcAddress only resolves extension functions while a context is current, which is why
    // createWindow calls this after its first wglMakeCurrent. A null result means the extension is
    // absent, and 0 is returned.
    PFNWGLCHOOSEPIXELFORMATARBPROC choosePixelFormatARB =
        reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(reinterpret_cast<void (*)()>(
            wglGetProcAddress("wglChoosePixelFormatARB")));
    if (choosePixelFormatARB == nullptr)
        return 0;
    int attributes[] = {
        WGL_DRAW_TO_WINDOW_ARB, 1,
        WGL_SUPPORT_OPENGL_ARB, 1,
        WGL_ACCELERATION_ARB,   WGL_FULL_ACCELERATION_ARB,
        WGL_COLOR_BITS_ARB,     24,
        WGL_ALPHA_BITS_ARB,     8,
        WGL_DEPTH_BITS_ARB,     24,
        WGL_STENCIL_BITS_ARB,   8,
        WGL_DOUBLE_BUFFER_ARB,  1,
        WGL_SAMPLE_BUFFERS_ARB, 1,
        WGL_SAMPLES_ARB,        4,
        0,                      0};
    const FLOAT floatAttributes[] = {0, 0};
    const int samplesValue = 19;  // index of WGL_SAMPLES_ARB's value
    // 4 samples are tried first, then 2. The first request that yields at least one format wins; 0
    // means neither did.
    for (int samples : {4, 2}) {
        attributes[samplesValue] = samples;
        int format = 0;
        UINT count = 0;
        if (choosePixelFormatARB(deviceContext, attributes, floatAttributes, 1, &format, &count) &&
            count > 0)
            return format;
    }
    return 0;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // For WM_SIZE, lParam holds the new client width in its low word and the height in its
        // high word.
        clientSize.width = LOWORD(lParam);
        clientSize.height = HIWORD(lParam);
        pushEvent(DisplayEvent::Resize);
        return 0;
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimised, whatever the activation state in the
        // low word says.
        if (HIWORD(wParam) != 0)
            windowState = Minimized;
        else
            windowState = LOWORD(wParam) != 0 ? Active : Inactive;
        pushEvent(DisplayEvent::Activate);
        return 0;
    case WM_PAINT:
        if (!creating)
            SwapBuffers(deviceContext);
        // DefWindowProc validates the dirty region. Without it, WM_PAINT would keep arriving.
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_CLOSE:
        // Closing does not destroy the window here. The quit message makes pollEvent return
        // DisplayEvent::Quit, and the program decides when to call destroyWindow.
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        // The window went without destroyWindow (another program destroyed
        // it): its handles are gone with it, and the run ends as when it is
        // closed.
        if (hwnd == window) {
            window = nullptr;
            deviceContext = nullptr;
            PostQuitMessage(0);
        }
        return 0;
    case WM_DISPLAYCHANGE:
        desktopSize.width = LOWORD(lParam);
        desktopSize.height = HIWORD(lParam);
        // A full-screen window follows the new desktop resolution.
        if (fullScreen)
            SetWindowPos(hwnd, nullptr, 0, 0, desktopSize.width, desktopSize.height, 0);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_KEYDOWN:
        keyTable[wParam & 0xFF] = 1;
        pushEvent(DisplayEvent::KeyDown);
        return 0;
    case WM_KEYUP:
        keyTable[wParam & 0xFF] = 0;
        pushEvent(DisplayEvent::KeyUp);
        return 0;
    case WM_CHAR:
        // Only the low byte of the character code is queued.
        pushChar(static_cast<char>(LOBYTE(wParam)));
        return 0;
    case WM_SYSCOMMAND:
        // Returning 0 without DefWindowProc keeps the screen saver and monitor power-down from
        // starting while the window has focus.
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)
            return 0;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_MOUSEMOVE:
        setMouseState(wParam, lParam);
        pushEvent(DisplayEvent::MouseMove);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        setMouseState(wParam, lParam);
        pushEvent(DisplayEvent::MouseDown);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        setMouseState(wParam, lParam);
        pushEvent(DisplayEvent::MouseUp);
        return 0;
    case WM_MOUSEWHEEL: {
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point
        // is made client-relative first. It is then repacked into 16-bit words for setMouseState.
        ScreenToClient(hwnd, &point);
        setMouseState(wParam, MAKELPARAM(point.x, point.y));
        wheelSum += GET_WHEEL_DELTA_WPARAM(wParam);
        pushEvent(DisplayEvent::MouseWheel);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// This is a snapshot by value. Later messages do not change a returned state.
InputState inputState() {
    InputState state;
    for (int i = 0; i < 256; ++i)
        state.keys[i] = keyTable[i];
    state.mouseX = mousePosition.x;
    state.mouseY = mousePosition.y;
    state.wheelSum = wheelSum;
    state.windowState = windowState;
    state.desktopWidth = desktopSize.width;
    state.desktopHeight = desktopSize.height;
    state.fullScreen = fullScreen;
    return state;
}

HWND windowHandle() { return window; }

}  // namespace display

bool createWindow(StringRef title, int flags, int width, int height) {
    using namespace display;
    HINSTANCE instance = GetModuleHandleA(nullptr);

    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "Vrex";
    // The class name "Vrex" registered here is the one CreateWindowExW names below.
    RegisterClassA(&windowClass);

    HDC desktop = GetDC(GetDesktopWindow());
    // The desktop size is read before the style is chosen, because full-screen mode replaces the
    // requested size with it.
    desktopSize.width = GetDeviceCaps(desktop, HORZRES);
    desktopSize.height = GetDeviceCaps(desktop, VERTRES);
    ReleaseDC(GetDesktopWindow(), desktop);

    DWORD style, exStyle;
    if (!(flags & WindowFlags::Windowed)) {
        width = desktopSize.width;
        height = desktopSize.height;
        style = fullScreenStyle;
        exStyle = fullScreenExStyle;
        if (!(flags & WindowFlags::VisibleCursor))
            ShowCursor(FALSE);
    } else {
        style = windowedStyle;
        exStyle = windowedExStyle;
    }

    RECT rect = {0, 0, width, height};
    // This grows the rectangle by the frame so that the client area, not the whole window, is
    // width by height. left and top can become negative, which is why extent is used for the
    // sizes.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);

    std::wstring wideTitle = toWideString(title);

    // This is set before CreateWindowExW because the window procedure already receives messages
    // during creation.
    creating = true;
    fullScreen = !(flags & WindowFlags::Windowed);
    window = CreateWindowExW(exStyle, L"Vrex", wideTitle.c_str(), style, 0, 0,
                             extent(rect.left, rect.right), extent(rect.top, rect.bottom), nullptr,
                             nullptr, instance, nullptr);
    if (window == nullptr)
        return failCreate();

    deviceContext = GetDC(window);
    int format = ChoosePixelFormat(deviceContext, &pixelFormatDescriptor);
    if (format == 0)
        return failCreate();
    SetPixelFormat(deviceContext, format, &pixelFormatDescriptor);
    glContext = wglCreateContext(deviceContext);
    if (glContext == nullptr)
        return failCreate();
    if (!wglMakeCurrent(deviceContext, glContext))
        return failCreate();

    int multisampleFormat = chooseMultisampleFormat();
    if (multisampleFormat != 0) {
        // The first context existed only to reach wglChoosePixelFormatARB. It is deleted and a new
        // one is made on the multisampled format.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(glContext);
        glContext = nullptr;
        SetPixelFormat(deviceContext, multisampleFormat, &pixelFormatDescriptor);
        glContext = wglCreateContext(deviceContext);
        if (glContext == nullptr)
            return failCreate();
        if (!wglMakeCurrent(deviceContext, glContext))
            return failCreate();
    }

    // Entry points are loaded only now, with the final context current, since wglGetProcAddress
    // results belong to the current context.
    loadGLEntryPoints();
    // Everything that draws calls the entry points untested: a context that
    // lacks one (an old or indirect one) is refused before any is called.
    std::string missing = missingGLEntryPoints();
    if (!missing.empty()) {
        std::cout << "error: the OpenGL context lacks " << missing << std::endl;
        return failCreate();
    }

    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    // From here on, WM_PAINT swaps buffers.
    creating = false;
    return true;
}

void destroyWindow() {
    // This undoes the ShowCursor(FALSE) of full-screen creation.
    ShowCursor(TRUE);
    if (glContext != nullptr) {
        // The context is made non-current before it is deleted.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(glContext);
        glContext = nullptr;
    }
    if (deviceContext != nullptr) {
        ReleaseDC(window, deviceContext);
        deviceContext = nullptr;
    }
    // Cleared first, so that the window procedure knows WM_DESTROY comes from here.
    HWND destroyed = window;
    window = nullptr;
    DestroyWindow(destroyed);
}

void swapBuffers() { SwapBuffers(deviceContext); }

WindowSize getWindowSize() { return clientSize; }

int pollEvent() {
    // When the ring is empty, at most one message is dispatched per call. None is returned if that
    // message queued no event.
    if (eventRing.read == eventRing.write) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The quit code is returned directly and never enters the ring.
            if (msg.message == WM_QUIT)
                return DisplayEvent::Quit;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (eventRing.read == eventRing.write)
            return DisplayEvent::None;
    }
    int code = eventRing.events[eventRing.read];
    // Codes come out in the order they were pushed.
    eventRing.read = (eventRing.read + 1) % eventRingSize;
    return code;
}

// Copies at most count characters and returns how many were moved. It returns 0 when the ring is
// empty or count is 0 or less.
int readChars(char* buffer, int count) {
    int moved = 0;
    while (moved < count && charRing.read != charRing.write) {
        buffer[moved++] = charRing.characters[charRing.read];
        charRing.read = (charRing.read + 1) % charRingSize;
    }
    return moved;
}

}  // namespace vrex
