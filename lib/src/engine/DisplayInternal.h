// Internal to the display module: the window procedure and the helpers
// behind createWindow and pollEvent, declared for the module's tests.
#pragma once

#include <vrex/Object.h>

#include <windows.h>

#include <string>
#include <vector>

namespace vrex {
namespace display {

// UTF-8 text to wide text through the path locale set by vrexSystemInit.
std::wstring toWideString(StringRef text);

// Queue an event or a typed character; dropped when the ring is full
// (7 events, 127 characters).
void pushEvent(int code);
void pushChar(char character);

// Mouse buttons of keyFlags into the key table, and the position.
void setMouseState(WPARAM keyFlags, LPARAM packedPoint);

// With the first context current: a 4x, else 2x multisampled format, or 0.
int chooseMultisampleFormat();

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// What the window procedure keeps that nothing in the system reads.
struct InputState {
    unsigned char keys[256];
    int mouseX;
    int mouseY;
    int wheelSum;
    int windowState;  // 0 active, 1 inactive, 2 minimised
    int desktopWidth;
    int desktopHeight;
    bool fullScreen;
};
InputState inputState();

// The window of the last createWindow, or null.
HWND windowHandle();

// The names of the loaded entry points that the system calls yet the context
// lacks (still null), in loading order, joined by ", "; empty when none is.
// createWindow refuses a context that lacks any.
std::string missingGLEntryPoints();

// The names of the loaded entry points that the system calls, the ones
// missingGLEntryPoints checks.
std::vector<std::string> calledGLEntryPoints();

}  // namespace display
}  // namespace vrex
