// Internal to the window and WGL stand-ins: the X connection, the window
// records and the pixel-format table they share.
#pragma once

#include <windows.h>
#include "win32/testing.h"

#include <X11/Xlib.h>
#include <GL/glx.h>

#include <vector>

namespace win32 {

struct DeviceContext {
    Window* window;  // null for the desktop's context
};

struct Window {
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    ::Window frame = 0;     // the client area: a top-level X window
    ::Window drawable = 0;  // child made with the pixel format's visual
    GLXWindow glxWindow = 0;  // GL's handle of the drawable
    Colormap colormap = 0;
    int width = 0;  // client size
    int height = 0;
    int pixelFormat = 0;
    bool mapped = false;
    bool active = false;
    bool minimized = false;
    bool paintPending = false;
    bool destroying = false;  // WM_DESTROY sent, the record about to go
    DeviceContext dc{this};
};

// The process's X connection, opened on first use; null when no X server
// answers (the error is then ERROR_DC_NOT_FOUND).
Display* display();
// The window record for an HWND that is alive, or null.
Window* liveWindow(HWND window);
// The live window of a device context, or null (also for the desktop's and
// for a context whose window has gone).
Window* windowOfDc(HDC dc);
// The live window of dc once it has a pixel format, or once it also has its
// GL drawable; else null, with the last error ERROR_INVALID_HANDLE (no live
// window) or ERROR_INVALID_PIXEL_FORMAT.
Window* windowWithPixelFormat(HDC dc);
Window* windowWithDrawable(HDC dc);

// Runs f, then waits for the server; returns the first X error code that the
// requests made meanwhile caused (0 for none). X errors never end the process.
template <class F>
int trapXErrors(F f);
void beginXErrorTrap();
int endXErrorTrap();

template <class F>
int trapXErrors(F f) {
    beginXErrorTrap();
    f();
    return endXErrorTrap();
}

// GLX framebuffer configurations; pixel format n is configs()[n - 1].
const std::vector<GLXFBConfig>& pixelFormats();
int pixelFormatAttribute(int format, int attribute);

// Called by DestroyWindow and SetPixelFormat before an X drawable goes away.
void forgetDrawable(GLXWindow drawable);

}  // namespace win32
