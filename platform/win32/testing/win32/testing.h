// Hooks that let the stand-in's tests reach paths a working X server and
// driver never take. Only tests include this header (target win32_testing);
// the production never calls these. Same thread rules as win32/window.h.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32 {

// The X window that shows a window's client area, as an XID (0 for none), for
// looking at the window from another X client.
unsigned long xWindowOf(HWND window);

// Waits until the X server has handled the stand-in's requests so far. Events
// sent to its windows before then are read into Xlib's queue, not handled:
// the next PeekMessageA handles them all in one pass.
void syncX();

// The next SetPixelFormat that gets as far as making the new GL drawable
// fails there, as when the X server refuses it.
void refuseNextDrawable();

// What the stand-in's WGL offers, narrowed to reach the fallbacks.
struct WglOffer {
    bool pixelFormatExtension = true;  // wglChoosePixelFormatARB is offered
    int maxSamples = -1;               // formats with more samples are hidden; -1: no limit
    // GL functions wglGetProcAddress answers null for, as a driver that
    // lacks them would, whatever the context's version.
    std::vector<std::string> lacking;
};
void setWglOffer(const WglOffer& offer);

}  // namespace win32
