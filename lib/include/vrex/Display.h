// The production's one window with its OpenGL context, and two small input
// queues fed by the window's messages: display events and typed characters.
//
// All state is process-wide: there is at most one window per process.
// Everything here runs on the thread that calls createWindow; the window
// procedure runs there too (messages sent while creating and showing the
// window, and those dispatched by pollEvent). Nothing is locked.
// Order of use: createWindow once; per frame pollEvent, drawing, swapBuffers,
// readChars; destroyWindow at the end.
#pragma once

#include <vrex/Object.h>

namespace vrex {

// Bits of createWindow's flags.
struct WindowFlags {
    enum Bits {
        Windowed = 1,       // an overlapped window with the requested client size;
                            // without it a borderless popup covering the desktop
        VisibleCursor = 2,  // full screen only: keep the cursor shown
    };
};

// Codes returned by pollEvent. (X11 headers define a macro None; this header
// parses after them, but code naming DisplayEvent::None must include them
// after it and #undef None.)
#pragma push_macro("None")
#undef None
struct DisplayEvent {
    enum Code {
        None = 0,  // nothing queued
        Quit = 1,  // the quit message was read
        Activate = 2,
        Resize = 3,
        KeyDown = 4,
        KeyUp = 5,
        MouseMove = 6,
        MouseDown = 7,
        MouseUp = 8,
        MouseWheel = 9,
    };
};
#pragma pop_macro("None")

struct WindowSize {
    int width;
    int height;
};

// Opens the window (class "Vrex") and makes its GL context current on the
// calling thread, with a 4x or else 2x multisampled pixel format when the
// driver offers one. width and height are the client size in the windowed
// form and are ignored in the full-screen form, which takes the desktop
// size and hides the cursor unless VisibleCursor is set.
// Fails with false after destroyWindow and the warning box "Can't create a
// GL window"; the caller ends the run. A context that lacks any entry point
// the system calls is refused so, after one line on standard output:
// "error: the OpenGL context lacks " and the missing names, joined by ", ".
bool createWindow(StringRef title, int flags, int width, int height);

// Releases context, device context and window; safe on partly created state.
// Always shows the cursor once (undoing the full-screen form's hiding).
void destroyWindow();

// Presents the back buffer.
void swapBuffers();

// The client size from the last size message; {0, 0} before the first.
WindowSize getWindowSize();

// Reads at most one window message (never waits), then returns the oldest
// queued DisplayEvent, or None. While events are queued no message is read,
// so the quit message waits until they have all been returned.
int pollEvent();

// Moves up to count typed characters, oldest first, into buffer; returns how
// many it moved (0 when count is 0 or less).
int readChars(char* buffer, int count);

// Loads the 54 OpenGL entry points of vrex/OpenGL/GLFunctions.h by name with
// the current context; one that the context lacks stays null. createWindow
// calls it once the final context is current.
void loadGLEntryPoints();

}  // namespace vrex
