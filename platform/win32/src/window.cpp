// Window classes, windows, messages, device contexts, pixel formats, the
// cursor and the message box over Xlib. See win32/window.h for the rules.
#include "window_x11.h"
#include "utf8.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace win32 {
// Empty types: only the addresses of the records below are handed out, as the module, icon and
// cursor handles.
struct Module {};
struct Resource {};
}  // namespace win32

namespace {



// A registered class: the name is kept here because the record's own name pointer is cleared on
// registration, so no record points into the caller's memory.
struct WindowClass {
    std::string name;
    WNDCLASSA record;
};

// Everything the window code shares, in one process-wide record. windows lists the live windows;
// liveWindow and windowOfDc search it, so a handle of a destroyed window is never followed. posted
// is the message queue PeekMessageA reads.
struct State {
    Display* display = nullptr;
    // Opening the display is tried once; after a failure display() keeps returning null.
    bool displayTried = false;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Atom netWmName = 0;
    Atom netWmState = 0;
    Atom netWmStateFullscreen = 0;
    Atom motifWmHints = 0;
    Atom utf8String = 0;
    Cursor hiddenCursor = 0;
    int rootWidth = 0;
    int rootHeight = 0;

    std::vector<WindowClass> classes;
    std::vector<win32::Window*> windows;
    std::deque<MSG> posted;
    bool quitPosted = false;
    int quitCode = 0;
    // The ShowCursor counter; the cursor is hidden while it is negative, so it starts shown.
    int cursorCount = 0;
    // The window SetFocus last recorded; destroyWindowRecord clears it when that window goes.
    HWND focus = nullptr;
    // Indexed by the low byte of the X keycode; tells a held key's repeat from a fresh press.
    bool keyDown[256] = {};

    bool configsLoaded = false;
    std::vector<GLXFBConfig> configs;

    // Nesting depth of error traps; only the outermost level resets trappedError.
    int trapDepth = 0;
    int trappedError = 0;

    // Makes the next SetPixelFormat that builds a drawable fail after building it; that call
    // clears the flag.
    bool refuseNextDrawable = false;
};

State& state() {
    static State s;
    return s;
}

win32::Module moduleRecord;
win32::Resource iconRecord;
win32::Resource cursorRecord;
// The desktop window is not in the windows list, so liveWindow and windowOrError reject it; only
// GetDC accepts it.
win32::Window desktopRecord;
win32::DeviceContext desktopDc{nullptr};

// Keeps the first error code since the trap reset it and returns 0, so Xlib carries on after the
// failed request.
int onXError(Display*, XErrorEvent* event) {
    State& s = state();
    if (s.trappedError == 0)
        s.trappedError = event->error_code;
    return 0;
}

// After this handler returns Xlib ends the process anyway, so it exits at once with a message;
// _Exit runs no atexit handlers or static destructors.
int onXIOError(Display*) {
    std::fputs("win32: lost the X server connection\n", stderr);
    std::_Exit(1);
}

// Frame sizes that AdjustWindowRectEx adds and CreateWindowExW takes away.
RECT frameOf(DWORD style) {
    // A thick frame adds 8 on each side, a thin or dialog border 1; a full caption (both of
    // WS_CAPTION's bits) adds 23 more at the top. WS_OVERLAPPEDWINDOW therefore gives {8, 31, 8,
    // 8}.
    RECT frame{0, 0, 0, 0};
    if (style & WS_THICKFRAME)
        frame = {8, 8, 8, 8};
    else if (style & (WS_BORDER | WS_DLGFRAME))
        frame = {1, 1, 1, 1};
    if ((style & WS_CAPTION) == WS_CAPTION)
        frame.top += 23;
    return frame;
}

long long clampTo(long long value, long long low, long long high) {
    return std::min(std::max(value, low), high);
}

// The largest client area: a window is never larger than the screen plus its
// frame, as on the platform, and never larger than X can address.
int maxClientWidth() { return static_cast<int>(clampTo(state().rootWidth, 1, 32767)); }
// The screen size, kept within 1..32767; a screen reported as 0 high still allows 1.
int maxClientHeight() { return static_cast<int>(clampTo(state().rootHeight, 1, 32767)); }

// The client area of a window of `style` whose outer rectangle is at (x, y)
// with the outer size given: at least 1 by 1, at most the largest client
// area, at a position X can carry. Computed wide, so no value overflows.
struct ClientArea {
    int x, y, width, height;
};

// Frame edges are taken off the outer rectangle in long long, then clamped. WS_OVERLAPPEDWINDOW at
// (100, 50), 816 by 639: frame {8, 31, 8, 8} gives a client area at (108, 81), 800 by 600. An
// outer width smaller than the frame gives a width of 1.
ClientArea clientAreaOf(DWORD style, int x, int y, int width, int height) {
    RECT frame = frameOf(style);
    ClientArea area;
    area.x = static_cast<int>(clampTo(static_cast<long long>(x) + frame.left, -32768, 32767));
    area.y = static_cast<int>(clampTo(static_cast<long long>(y) + frame.top, -32768, 32767));
    area.width = static_cast<int>(clampTo(
        static_cast<long long>(width) - frame.left - frame.right, 1, maxClientWidth()));
    area.height = static_cast<int>(clampTo(
        static_cast<long long>(height) - frame.top - frame.bottom, 1, maxClientHeight()));
    return area;
}

// Converts each UTF-16 unit by itself, never pairing units; any unit isUnicodeScalar rejects
// becomes U+FFFD. A null string gives an empty one.
std::string toUtf8(LPCWSTR text) {
    std::string out;
    if (text == nullptr)
        return out;
    for (; *text != 0; ++text) {
        uint32_t c = static_cast<uint32_t>(*text);
        win32::appendUtf8(out, win32::isUnicodeScalar(c) ? c : 0xFFFD);
    }
    return out;
}

// Case-insensitive for ASCII letters only: "Main" equals "MAIN", while bytes outside a-z must
// match exactly.
bool sameClassName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// Matches the top-level window and its GL child, so input and exposure on the child resolve to the
// same record.
win32::Window* windowOfX(::Window id) {
    for (win32::Window* w : state().windows)
        if (w->frame == id || w->drawable == id)
            return w;
    return nullptr;
}

// Calls the procedure directly and synchronously; a null window or procedure yields 0.
LRESULT send(win32::Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (w == nullptr || w->procedure == nullptr)
        return 0;
    return w->procedure(w, message, wParam, lParam);
}

// Milliseconds of the steady clock, cut to a DWORD, so the value wraps.
DWORD tickCount() {
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// extra travels in lPrivate and carries a key-down's character for TranslateMessage; atFront puts
// the message ahead of everything queued.
void post(win32::Window* w, UINT message, WPARAM wParam, LPARAM lParam, DWORD extra = 0,
          bool atFront = false) {
    MSG msg{};
    msg.hwnd = w;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = tickCount();
    msg.lPrivate = extra;
    if (atFront)
        state().posted.push_front(msg);
    else
        state().posted.push_back(msg);
}

// Pointer motion as the platform queues it: a newer WM_MOUSEMOVE replaces the
// one the window has queued, so motion never piles up ahead of keys or the
// close button.
void postMouseMove(win32::Window* w, WPARAM flags, LPARAM point) {
    std::deque<MSG>& posted = state().posted;
    auto queuedMotion = [w](const MSG& m) { return m.hwnd == w && m.message == WM_MOUSEMOVE; };
    // Every queued motion of this window is dropped before the newest goes to the back.
    posted.erase(std::remove_if(posted.begin(), posted.end(), queuedMotion), posted.end());
    post(w, WM_MOUSEMOVE, flags, point);
}

// WM_ACTIVATE is sent only when the state changes, or always when minimized is passed.
void setActive(win32::Window* w, bool active, bool minimized = false) {
    if (w->active == active && !minimized)
        return;
    w->active = active;
    send(w, WM_ACTIVATE, MAKEWPARAM(active ? WA_ACTIVE : WA_INACTIVE, minimized ? 1 : 0), 0);
}

// The GL child follows the client size, at least 1 by 1, as X cannot size a window at 0; WM_SIZE
// goes out only on a real change.
void resizeClient(win32::Window* w, int width, int height) {
    if (width == w->width && height == w->height)
        return;
    w->width = width;
    w->height = height;
    if (w->drawable != 0)
        XResizeWindow(state().display, w->drawable, std::max(width, 1), std::max(height, 1));
    send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

// The hidden cursor is set on the frame while the counter is negative; otherwise the frame
// inherits its parent's cursor.
void applyCursor(win32::Window* w) {
    State& s = state();
    if (s.display == nullptr || w->frame == 0)
        return;
    if (s.cursorCount < 0)
        XDefineCursor(s.display, w->frame, s.hiddenCursor);
    else
        XUndefineCursor(s.display, w->frame);
}

// Both cases of a letter map to the upper-case key, so 'a' and 'A' give the same code; digits,
// F1-F12 and the listed keys map to their codes, and anything else gives 0xFF.
unsigned virtualKeyOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<unsigned>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<unsigned>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<unsigned>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F12)
        return static_cast<unsigned>(VK_F1 + (sym - XK_F1));
    switch (sym) {
    case XK_Escape: return VK_ESCAPE;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Tab: return VK_TAB;
    case XK_BackSpace: return VK_BACK;
    case XK_space: return VK_SPACE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return VK_MENU;
    case XK_Pause: return VK_PAUSE;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_End: return VK_END;
    case XK_Home: return VK_HOME;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    default: return 0xFF;
    }
}

// Only the left, middle and right buttons and Shift and Control become flags.
WPARAM mouseFlags(unsigned int xState) {
    WPARAM flags = 0;
    if (xState & Button1Mask)
        flags |= MK_LBUTTON;
    if (xState & Button2Mask)
        flags |= MK_MBUTTON;
    if (xState & Button3Mask)
        flags |= MK_RBUTTON;
    if (xState & ShiftMask)
        flags |= MK_SHIFT;
    if (xState & ControlMask)
        flags |= MK_CONTROL;
    return flags;
}

// A held key's repeat as the platform queues it: counted in the key-down of
// the same key (message, virtual key and scan code) when that is the last
// message the window has queued, pointer motion aside (merged motion moves
// to the back, and would otherwise split a held key into a message a
// repeat); the count, lParam's bits 0-15, stops at 0xFFFF. False when the
// repeat needs a message of its own.
bool countRepeat(win32::Window* w, UINT message, WPARAM vk, LPARAM lParam) {
    std::deque<MSG>& posted = state().posted;
    auto last = std::find_if(posted.rbegin(), posted.rend(), [w](const MSG& m) {
        return m.hwnd == w && m.message != WM_MOUSEMOVE;
    });
    // The mask keeps bits 16-23, so only the scan code is compared; the repeat count and state
    // bits differ between presses.
    if (last == posted.rend() || last->message != message || last->wParam != vk ||
        ((last->lParam ^ lParam) & 0xFF0000) != 0)
        return false;
    // The count in bits 0-15 grows by one and stays at 0xFFFF: 0x001E0003 becomes 0x001E0004.
    if ((last->lParam & 0xFFFF) < 0xFFFF)
        ++last->lParam;
    return true;
}

// Builds the platform's key lParam: a count of 1, the scan code (keycode - 8) in bits 16-23, Alt
// in bit 29, the previous state in bit 30, release in bit 31. Keycode 38 pressed fresh without Alt
// gives 0x001E0001; released, 0xC01E0001.
void handleKey(win32::Window* w, XKeyEvent& event, bool press) {
    State& s = state();
    KeySym sym = XLookupKeysym(&event, 0);
    unsigned vk = virtualKeyOf(sym);
    // Alt held, or an Alt key itself, makes the message a system one, as does F10.
    bool alt = (event.state & Mod1Mask) != 0 || vk == VK_MENU;
    bool system = alt || vk == VK_F10;
    unsigned code = event.keycode & 0xFF;
    // display() asks for detectable auto-repeat, so a held key sends presses with no releases
    // between them; the table marks all but the first as repeats.
    bool wasDown = s.keyDown[code];
    s.keyDown[code] = press;
    LPARAM lParam = 1 | ((static_cast<LPARAM>((code - 8) & 0xFF)) << 16);
    if (alt)
        lParam |= 1L << 29;
    if (wasDown || !press)
        lParam |= 1L << 30;
    if (!press)
        lParam |= 1L << 31;
    DWORD extra = 0;
    if (press) {
        char text[8];
        KeySym ignored;
        // The first byte of the key's text is kept, with 0x10000 marking that there is one, so
        // TranslateMessage can tell a NUL character from none.
        int n = XLookupString(&event, text, sizeof text, &ignored, nullptr);
        if (n >= 1)
            extra = 0x10000 | static_cast<unsigned char>(text[0]);
    }
    UINT message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // A repeat is counted into the queued key-down when countRepeat can; otherwise it gets its own
    // message.
    if (press && wasDown && countRepeat(w, message, vk, lParam))
        return;
    post(w, message, vk, lParam, extra);
}

// Buttons 4 and 5 are wheel notches: one WM_MOUSEWHEEL of plus or minus WHEEL_DELTA per press, at
// screen coordinates; their releases are dropped. Buttons above 5 are ignored.
void handleButton(win32::Window* w, XButtonEvent& event, bool press) {
    WPARAM flags = mouseFlags(event.state);
    if (event.button == Button4 || event.button == Button5) {
        if (!press)
            return;
        int delta = event.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
        post(w, WM_MOUSEWHEEL, MAKEWPARAM(flags, delta), MAKELPARAM(event.x_root, event.y_root));
        return;
    }
    WPARAM bit;
    UINT down, up;
    switch (event.button) {
    case Button1: bit = MK_LBUTTON; down = WM_LBUTTONDOWN; up = WM_LBUTTONUP; break;
    case Button2: bit = MK_MBUTTON; down = WM_MBUTTONDOWN; up = WM_MBUTTONUP; break;
    case Button3: bit = MK_RBUTTON; down = WM_RBUTTONDOWN; up = WM_RBUTTONUP; break;
    default: return;
    }
    // X reports the button state from before the event, so the pressed button's bit is added on
    // press and removed on release.
    flags = press ? (flags | bit) : (flags & ~bit);
    post(w, press ? down : up, flags, MAKELPARAM(event.x, event.y));
}

void destroyWindowRecord(win32::Window* w, bool xWindowAlive);

// Root resizes come first, since the root has no record. The window list is copied and each window
// checked again, because a procedure may destroy windows while handling WM_DISPLAYCHANGE.
void handleEvent(XEvent& event) {
    State& s = state();
    if (event.type == ConfigureNotify && event.xconfigure.window == DefaultRootWindow(s.display)) {
        int width = event.xconfigure.width;
        int height = event.xconfigure.height;
        if (width != s.rootWidth || height != s.rootHeight) {
            s.rootWidth = width;
            s.rootHeight = height;
            std::vector<win32::Window*> windows = s.windows;
            for (win32::Window* w : windows)
                if (win32::liveWindow(w))
                    send(w, WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height));
        }
        return;
    }
    // Events of windows already destroyed, or of windows not made here, are dropped.
    win32::Window* w = windowOfX(event.xany.window);
    if (w == nullptr)
        return;
    switch (event.type) {
    case KeyPress: handleKey(w, event.xkey, true); break;
    case KeyRelease: handleKey(w, event.xkey, false); break;
    case ButtonPress: handleButton(w, event.xbutton, true); break;
    case ButtonRelease: handleButton(w, event.xbutton, false); break;
    case MotionNotify:
        postMouseMove(w, mouseFlags(event.xmotion.state),
                      MAKELPARAM(event.xmotion.x, event.xmotion.y));
        break;
    case Expose:
        // Only the last Expose of a series marks a paint; PeekMessageA makes WM_PAINT from the
        // flag.
        if (event.xexpose.count == 0)
            w->paintPending = true;
        break;
    case FocusIn:
        // Focus moving to or from a child, or following the pointer, does not change activation; a
        // FocusOut caused by a grab is ignored too.
        if (event.xfocus.window == w->frame && event.xfocus.detail != NotifyInferior &&
            event.xfocus.detail != NotifyPointer)
            setActive(w, true);
        break;
    case FocusOut:
        if (event.xfocus.window == w->frame && event.xfocus.detail != NotifyInferior &&
            event.xfocus.detail != NotifyPointer && event.xfocus.mode != NotifyGrab)
            setActive(w, false);
        break;
    case MapNotify:
        if (event.xmap.window == w->frame) {
            w->mapped = true;
            // A map after a minimize restores the window and repeats its client size in WM_SIZE.
            if (w->minimized) {
                w->minimized = false;
                send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->width, w->height));
            }
        }
        break;
    case UnmapNotify:
        // Only an unmap of a window still marked mapped counts as a minimize: ShowWindow(SW_HIDE)
        // clears the mark before its own unmap arrives, so hiding is not reported as minimizing.
        if (event.xunmap.window == w->frame && w->mapped) {
            w->mapped = false;
            w->minimized = true;
            w->active = false;
            send(w, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
            send(w, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == w->frame) {
            // Another client may make the window larger than a window can be:
            // it is taken back to the largest size.
            int width = std::min(event.xconfigure.width, maxClientWidth());
            int height = std::min(event.xconfigure.height, maxClientHeight());
            if (width != event.xconfigure.width || height != event.xconfigure.height)
                XResizeWindow(s.display, w->frame, static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
            resizeClient(w, width, height);
        }
        break;
    case DestroyNotify:
        // Destroyed by another client: the window goes as by DestroyWindow.
        if (event.xdestroywindow.window == w->frame)
            destroyWindowRecord(w, false);
        break;
    case ClientMessage:
        // The close button arrives as WM_DELETE_WINDOW; it is queued as SC_CLOSE, which
        // DefWindowProcA turns into WM_CLOSE and then DestroyWindow.
        if (event.xclient.message_type == s.wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == s.wmDeleteWindow)
            post(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default: break;
    }
}

// Handles only events already pending; never blocks.
void pumpX() {
    State& s = state();
    if (s.display == nullptr)
        return;
    while (XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        handleEvent(event);
    }
}

// Handles X events until done() holds or about two seconds have passed.
template <class Done>
void pumpXUntil(Done done) {
    // Flushes first so the server sees the requests waited on, then sleeps in poll on the
    // connection for at most the time left. It returns at the deadline whether or not done()
    // holds, so callers test the result again.
    State& s = state();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    XFlush(s.display);
    while (!done()) {
        if (XPending(s.display) > 0) {
            XEvent event;
            XNextEvent(s.display, &event);
            handleEvent(event);
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

// Order matters: a GL context current on the drawable is released before the GLX window goes, then
// the X child, then its colormap. Each handle is zeroed, so a second call does nothing.
void destroyDrawable(win32::Window* w) {
    State& s = state();
    if (w->glxWindow != 0) {
        win32::forgetDrawable(w->glxWindow);
        glXDestroyWindow(s.display, w->glxWindow);
        w->glxWindow = 0;
    }
    if (w->drawable != 0) {
        XDestroyWindow(s.display, w->drawable);
        w->drawable = 0;
    }
    if (w->colormap != 0) {
        XFreeColormap(s.display, w->colormap);
        w->colormap = 0;
    }
}

// Tells the window procedure WM_DESTROY, then frees what the window holds and
// forgets it; the X window itself is destroyed unless it is gone already.
void destroyWindowRecord(win32::Window* w, bool xWindowAlive) {
    State& s = state();
    if (w->destroying)
        return;
    // The flag stops a second teardown when the WM_DESTROY handler calls DestroyWindow, or when a
    // DestroyNotify for the same window arrives meanwhile.
    w->destroying = true;
    send(w, WM_DESTROY, 0, 0);
    // A window that is gone makes its resources' release fail; that is no error.
    win32::trapXErrors([&] {
        destroyDrawable(w);
        if (xWindowAlive)
            XDestroyWindow(s.display, w->frame);
    });
    // Once out of the list, every handle of w fails liveWindow; its queued messages and the focus
    // record go too, before the memory is freed.
    s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), w), s.windows.end());
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(),
                                  [w](const MSG& m) { return m.hwnd == w; }),
                   s.posted.end());
    if (s.focus == w)
        s.focus = nullptr;
    // Events already read for the window are dropped by windowOfX.
    delete w;
}

void setFullscreenHints(win32::Window* w) {
    State& s = state();
    // Motif hints: no decorations.
    long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(s.display, w->frame, s.motifWmHints, s.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    // The fullscreen state is asked for only when the client area is exactly the screen's size.
    if (w->width == DisplayWidth(s.display, DefaultScreen(s.display)) &&
        w->height == DisplayHeight(s.display, DefaultScreen(s.display)))
        XChangeProperty(s.display, w->frame, s.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&s.netWmStateFullscreen), 1);
}

// The live window of an HWND, or null with the last error
// ERROR_INVALID_WINDOW_HANDLE.
win32::Window* windowOrError(HWND window) {
    win32::Window* w = win32::liveWindow(window);
    if (w == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// A null window takes every window's messages; a 0..0 range takes every message; otherwise the
// range includes both ends.
bool matchesFilter(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && msg.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

namespace win32 {

// Opens the display on first call and prepares what the rest needs: the error handlers, the atoms,
// a hidden cursor from a 1 by 1 blank bitmap used as both image and mask, the screen size, root
// structure events for display changes, and detectable auto-repeat for handleKey.
Display* display() {
    State& s = state();
    if (!s.displayTried) {
        s.displayTried = true;
        s.display = XOpenDisplay(nullptr);
        if (s.display != nullptr) {
            XSetErrorHandler(onXError);
            XSetIOErrorHandler(onXIOError);
            s.wmProtocols = XInternAtom(s.display, "WM_PROTOCOLS", False);
            s.wmDeleteWindow = XInternAtom(s.display, "WM_DELETE_WINDOW", False);
            s.netWmName = XInternAtom(s.display, "_NET_WM_NAME", False);
            s.netWmState = XInternAtom(s.display, "_NET_WM_STATE", False);
            s.netWmStateFullscreen = XInternAtom(s.display, "_NET_WM_STATE_FULLSCREEN", False);
            s.motifWmHints = XInternAtom(s.display, "_MOTIF_WM_HINTS", False);
            s.utf8String = XInternAtom(s.display, "UTF8_STRING", False);
            ::Window root = DefaultRootWindow(s.display);
            static const char blank[1] = {0};
            Pixmap pixmap = XCreateBitmapFromData(s.display, root, blank, 1, 1);
            XColor black{};
            s.hiddenCursor = XCreatePixmapCursor(s.display, pixmap, pixmap, &black, &black, 0, 0);
            XFreePixmap(s.display, pixmap);
            s.rootWidth = DisplayWidth(s.display, DefaultScreen(s.display));
            s.rootHeight = DisplayHeight(s.display, DefaultScreen(s.display));
            XSelectInput(s.display, root, StructureNotifyMask);
            Bool supported = False;
            XkbSetDetectableAutoRepeat(s.display, True, &supported);
        }
    }
    return s.display;
}

// A pointer comparison against the live list; the handle is never dereferenced first.
win32::Window* liveWindow(HWND window) {
    if (window == nullptr)
        return nullptr;
    for (win32::Window* w : state().windows)
        if (w == window)
            return w;
    return nullptr;
}

// Traps nest. The outermost level syncs before resetting, so errors of earlier requests are not
// blamed on the trapped ones.
void beginXErrorTrap() {
    State& s = state();
    if (s.trapDepth++ == 0) {
        if (s.display != nullptr)
            XSync(s.display, False);
        s.trappedError = 0;
    }
}

// Syncs so errors of the trapped requests have arrived. Inner levels return the error so far
// without resetting it, so the outer level sees it as well.
int endXErrorTrap() {
    State& s = state();
    if (s.display != nullptr)
        XSync(s.display, False);
    int error = s.trappedError;
    if (--s.trapDepth == 0)
        s.trappedError = 0;
    return error;
}

// Loaded once, on the first call that has a display; a display that never opens leaves the list
// empty. Format n is element n - 1.
const std::vector<GLXFBConfig>& pixelFormats() {
    State& s = state();
    if (!s.configsLoaded && display() != nullptr) {
        s.configsLoaded = true;
        int count = 0;
        GLXFBConfig* list = glXGetFBConfigs(s.display, DefaultScreen(s.display), &count);
        if (list != nullptr) {
            s.configs.assign(list, list + count);
            XFree(list);
        }
    }
    return s.configs;
}

// 0 for a format out of range or a failed query; callers read 0 as "absent".
int pixelFormatAttribute(int format, int attribute) {
    const std::vector<GLXFBConfig>& configs = pixelFormats();
    if (format < 1 || static_cast<size_t>(format) > configs.size())
        return 0;
    int value = 0;
    if (glXGetFBConfigAttrib(state().display, configs[format - 1], attribute, &value) != Success)
        return 0;
    return value;
}

// Looked up among the live windows' contexts, so that a context whose window
// has gone is never followed.
Window* windowOfDc(HDC dc) {
    // The DC is a member of its window, so matching its address finds the window only while the
    // window is live.
    if (dc == nullptr)
        return nullptr;
    for (Window* w : state().windows)
        if (&w->dc == dc)
            return w;
    return nullptr;
}

namespace {

// w when it is live and ready; else null, with the last error that tells which.
Window* readyWindow(Window* w, bool ready) {
    // A missing window gives ERROR_INVALID_HANDLE; a live one that is not ready gives
    // ERROR_INVALID_PIXEL_FORMAT.
    if (w == nullptr || !ready) {
        SetLastError(w == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    return w;
}

}  // namespace

Window* windowWithPixelFormat(HDC dc) {
    Window* w = windowOfDc(dc);
    return readyWindow(w, w != nullptr && w->pixelFormat != 0);
}

Window* windowWithDrawable(HDC dc) {
    Window* w = windowOfDc(dc);
    return readyWindow(w, w != nullptr && w->glxWindow != 0);
}

// Only for the next SetPixelFormat that gets as far as building a drawable.
void refuseNextDrawable() { state().refuseNextDrawable = true; }

// 0 for a handle that is not a live window.
unsigned long xWindowOf(HWND window) {
    win32::Window* w = liveWindow(window);
    return w != nullptr ? w->frame : 0;
}

void syncX() {
    if (Display* d = display())
        XSync(d, False);
}

}  // namespace win32

// Names are unique regardless of ASCII case. The atom is 0xC000 plus the class's index, so the
// first class gets 0xC000. The record is copied with its name pointer cleared, and the name kept
// as a string.
ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    State& s = state();
    std::string name = windowClass->lpszClassName;
    for (const WindowClass& c : s.classes)
        if (sameClassName(c.name, name)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    s.classes.push_back({name, *windowClass});
    s.classes.back().record.lpszClassName = nullptr;
    return static_cast<ATOM>(0xC000 + s.classes.size() - 1);
}

// Only the null name, meaning the program itself, gives a handle.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName != nullptr) {
        SetLastError(126);  // ERROR_MOD_NOT_FOUND: only the program itself is known
        return nullptr;
    }
    return &moduleRecord;
}

// Every name yields the same record; the arguments are not read.
HICON LoadIconA(HINSTANCE, LPCSTR) { return &iconRecord; }

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return &cursorRecord; }

// Grows a client rectangle by the frame frameOf gives, with 20 more at the top for a menu.
// WS_OVERLAPPEDWINDOW and {0, 0, 800, 600} give {-8, -31, 808, 608}: an outer size of 816 by 639,
// which CreateWindowExW turns back into 800 by 600.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Edges saturate at the limits of LONG instead of overflowing.
    auto grown = [](LONG edge, long long by) {
        return static_cast<LONG>(clampTo(edge + by, INT32_MIN, INT32_MAX));
    };
    RECT frame = frameOf(style);
    rect->left = grown(rect->left, -frame.left);
    rect->top = grown(rect->top, -frame.top - (menu ? 20 : 0));
    rect->right = grown(rect->right, frame.right);
    rect->bottom = grown(rect->bottom, frame.bottom);
    return TRUE;
}

// Makes a top-level X window sized to the client area; the coordinates and size passed in are the
// outer rectangle, with frameOf's edges taken off. The record joins the live list before
// WM_CREATE, so the procedure can already use the handle; -1 from WM_CREATE destroys the window
// and fails the call.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    State& s = state();
    if (parent != nullptr || menu != nullptr || (style & WS_CHILD)) {
        // Only top-level windows without menus are offered.
        SetLastError(parent != nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    std::string name = toUtf8(className);
    const WindowClass* windowClass = nullptr;
    // Registration keeps names unique, so at most one class matches.
    for (const WindowClass& c : s.classes)
        if (sameClassName(c.name, name))
            windowClass = &c;
    if (windowClass == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Display* dpy = win32::display();
    if (dpy == nullptr) {
        SetLastError(ERROR_DC_NOT_FOUND);
        return nullptr;
    }

    ClientArea area = clientAreaOf(style, x, y, width, height);
    int clientWidth = area.width;
    int clientHeight = area.height;

    win32::Window* w = new win32::Window;
    w->procedure = windowClass->record.lpfnWndProc;
    w->style = style;
    w->exStyle = exStyle;
    w->width = clientWidth;
    w->height = clientHeight;

    XSetWindowAttributes attributes{};
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | FocusChangeMask |
                            ExposureMask;
    attributes.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    ::Window root = DefaultRootWindow(dpy);
    // The frame is created unmapped with no border; the window manager draws decorations around
    // it.
    w->frame = XCreateWindow(dpy, root, area.x, area.y,
                             static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight),
                             0, CopyFromParent, InputOutput, CopyFromParent,
                             CWEventMask | CWBackPixel, &attributes);

    std::string title = toUtf8(windowName);
    XClassHint classHint;
    classHint.res_name = const_cast<char*>(windowClass->name.c_str());
    classHint.res_class = const_cast<char*>(windowClass->name.c_str());
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | USSize;
    sizeHints.x = area.x;
    sizeHints.y = area.y;
    sizeHints.width = clientWidth;
    sizeHints.height = clientHeight;
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    // The title goes both to the classic properties and to _NET_WM_NAME as UTF-8.
    Xutf8SetWMProperties(dpy, w->frame, title.c_str(), title.c_str(), nullptr, 0, &sizeHints,
                         &wmHints, &classHint);
    XChangeProperty(dpy, w->frame, s.netWmName, s.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    // Asking for WM_DELETE_WINDOW makes the close button send a message instead of ending the
    // connection.
    XSetWMProtocols(dpy, w->frame, &s.wmDeleteWindow, 1);
    if (style & WS_POPUP)
        setFullscreenHints(w);
    s.windows.push_back(w);
    applyCursor(w);
    XFlush(dpy);

    if (send(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(w);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The window gets its client size once before it is shown.
    send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
    if (style & WS_VISIBLE)
        ShowWindow(w, SW_SHOW);
    return w;
}

BOOL DestroyWindow(HWND window) {
    win32::Window* w = windowOrError(window);
    if (w == nullptr)
        return FALSE;
    destroyWindowRecord(w, true);
    return TRUE;
}

// Returns whether the window was visible before. SW_HIDE unmaps; every other command maps and
// raises if needed, waits up to about two seconds for the map, then activates. Procedures run
// during the wait and may destroy the window, which is checked before it is touched again.
BOOL ShowWindow(HWND window, int command) {
    State& s = state();
    win32::Window* w = windowOrError(window);
    if (w == nullptr)
        return FALSE;
    bool wasVisible = w->mapped;
    if (command == SW_HIDE) {
        if (w->mapped) {
            XUnmapWindow(s.display, w->frame);
            w->mapped = false;
            XFlush(s.display);
        }
        return wasVisible;
    }
    if (!w->mapped) {
        XMapRaised(s.display, w->frame);
        pumpXUntil([w] { return win32::liveWindow(w) == nullptr || w->mapped; });
        if (win32::liveWindow(w) == nullptr)
            return wasVisible;
        w->minimized = false;
    }
    setActive(w, true);
    return wasVisible;
}

BOOL SetForegroundWindow(HWND window) {
    State& s = state();
    win32::Window* w = windowOrError(window);
    if (w == nullptr)
        return FALSE;
    // The window is raised even while unmapped, but activated only when mapped.
    XRaiseWindow(s.display, w->frame);
    XFlush(s.display);
    if (w->mapped)
        setActive(w, true);
    return TRUE;
}

// A null window clears only the recorded focus; X focus is left as it is. An unmapped window is
// recorded and activated without asking X, as X would refuse focus to it.
HWND SetFocus(HWND window) {
    State& s = state();
    HWND previous = s.focus;
    if (window == nullptr) {
        s.focus = nullptr;
        return previous;
    }
    win32::Window* w = windowOrError(window);
    if (w == nullptr)
        return nullptr;
    if (w->mapped) {
        int error = win32::trapXErrors(
            [&] { XSetInputFocus(s.display, w->frame, RevertToParent, CurrentTime); });
        if (error != 0) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    s.focus = w;
    setActive(w, true);
    return previous;
}

// The insert-after handle is ignored, and only the no-size and no-move bits of the flags are read.
// The numbers are an outer rectangle, turned into a client area as CreateWindowExW does.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
    State& s = state();
    win32::Window* w = windowOrError(window);
    if (w == nullptr)
        return FALSE;
    const UINT noSize = 0x0001, noMove = 0x0002;
    ClientArea area = clientAreaOf(w->style, x, y, cx, cy);
    if (!(flags & noMove))
        XMoveWindow(s.display, w->frame, area.x, area.y);
    if (!(flags & noSize)) {
        XResizeWindow(s.display, w->frame, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height));
        resizeClient(w, area.width, area.height);
    }
    XFlush(s.display);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    win32::Window* w = windowOrError(window);
    if (w == nullptr)
        return FALSE;
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = RECT{0, 0, w->width, w->height};
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    State& s = state();
    win32::Window* w = windowOrError(window);
    if (w == nullptr)
        return FALSE;
    if (point == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int x = 0, y = 0;
    ::Window child;
    // Screen coordinates become coordinates within the frame, which is the client area itself.
    XTranslateCoordinates(s.display, DefaultRootWindow(s.display), w->frame, point->x, point->y,
                          &x, &y, &child);
    point->x = x;
    point->y = y;
    return TRUE;
}

HWND GetDesktopWindow() { return &desktopRecord; }

// WM_PAINT clears paintPending, so PeekMessageA stops making WM_PAINT. Alt+F4 becomes SC_CLOSE,
// SC_CLOSE becomes WM_CLOSE and WM_CLOSE becomes DestroyWindow, each step through the window
// procedure, so the program can stop any of them.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    win32::Window* w = win32::liveWindow(window);
    if (w == nullptr)
        return 0;
    switch (message) {
    case WM_PAINT: w->paintPending = false; return 0;
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are ignored in the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            send(w, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1L << 29)))
            send(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    default: return 0;
    }
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    win32::Window* w = windowOrError(window);
    if (w == nullptr)
        return 0;
    return send(w, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed: the message is queued with no window and is delivered to no
    // procedure.
    if (window != nullptr && win32::liveWindow(window) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    post(window, message, wParam, lParam);
    return TRUE;
}

// Only a flag and a code are kept, not a queued message; a second call replaces the code.
void PostQuitMessage(int exitCode) {
    state().quitPosted = true;
    state().quitCode = exitCode;
}

// Pumps X first, then returns, in order: the first queued message that passes the filter, a
// WM_PAINT made for a window marked for painting, and last WM_QUIT. WM_PAINT is never removed
// here; it comes back until the flag is cleared. WM_QUIT is offered only to calls without a window
// filter whose range includes it.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    State& s = state();
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pumpX();
    bool quitWanted = s.quitPosted && window == nullptr &&
                      ((filterMin == 0 && filterMax == 0) ||
                       (WM_QUIT >= filterMin && WM_QUIT <= filterMax));
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!matchesFilter(*it, window, filterMin, filterMax))
            continue;
        // Pointer motion never holds back the quit: it waits behind it, or
        // motion that goes on faster than the caller reads would keep the
        // quit out for good.
        if (quitWanted && it->message == WM_MOUSEMOVE)
            continue;
        *msg = *it;
        // Removal comes after the copy, because erasing the element invalidates it.
        if (removeMessage & PM_REMOVE)
            s.posted.erase(it);
        return TRUE;
    }
    for (win32::Window* w : s.windows) {
        if (!w->paintPending || (window != nullptr && w != window))
            continue;
        MSG paint{};
        paint.hwnd = w;
        paint.message = WM_PAINT;
        paint.time = tickCount();
        // Windows are visited in creation order, so the oldest window that needs painting is
        // served first.
        if (!matchesFilter(paint, window, filterMin, filterMax))
            continue;
        *msg = paint;
        return TRUE;
    }
    if (quitWanted) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(s.quitCode);
        msg->time = tickCount();
        // Removing the quit clears the flag; peeking without PM_REMOVE leaves it set.
        if (removeMessage & PM_REMOVE)
            s.quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

// Only a key-down with a character recorded by handleKey makes WM_CHAR or WM_SYSCHAR; the
// character is the low byte, and the key's lParam is copied.
BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || !(msg->lPrivate & 0x10000))
        return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // The character comes out before anything queued after its key.
    post(msg->hwnd, charMessage, msg->lPrivate & 0xFF, msg->lParam, 0, true);
    return TRUE;
}

// A message for a window destroyed meanwhile, or with no window, goes nowhere and yields 0.
LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr)
        return 0;
    win32::Window* w = win32::liveWindow(msg->hwnd);
    if (w == nullptr)
        return 0;
    return send(w, msg->message, msg->wParam, msg->lParam);
}

// From 0, ShowCursor(FALSE) gives -1 and hides the cursor; a second gives -2, and ShowCursor(TRUE)
// then gives -1, still hidden. Windows are updated only when the count crosses zero.
int ShowCursor(BOOL show) {
    State& s = state();
    bool wasShown = s.cursorCount >= 0;
    s.cursorCount += show ? 1 : -1;
    if ((s.cursorCount >= 0) != wasShown) {
        for (win32::Window* w : s.windows)
            applyCursor(w);
        if (s.display != nullptr)
            XFlush(s.display);
    }
    return s.cursorCount;
}

// The box is a line on standard error, "caption: text", and always answers IDOK.
int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
    std::string line = toUtf8(caption) + ": " + toUtf8(text) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return IDOK;
}

// Null and the desktop share one DC; a window's DC is a member of the window, so it lasts exactly
// as long as the window.
HDC GetDC(HWND window) {
    if (window == nullptr || window == &desktopRecord)
        return &desktopDc;
    win32::Window* w = windowOrError(window);
    if (w == nullptr)
        return nullptr;
    return &w->dc;
}

// Returns 1 for the desktop DC or the DC of a live window, 0 otherwise; nothing is freed.
int ReleaseDC(HWND, HDC dc) {
    if (dc == &desktopDc)
        return 1;
    if (win32::windowOfDc(dc) == nullptr)
        return 0;
    return 1;
}

int GetDeviceCaps(HDC dc, int index) {
    if (dc == nullptr)
        return 0;
    Display* dpy = win32::display();
    if (dpy == nullptr)
        return 0;
    switch (index) {
    case HORZRES: return DisplayWidth(dpy, DefaultScreen(dpy));
    case VERTRES: return DisplayHeight(dpy, DefaultScreen(dpy));
    // Always 32, whatever the visual.
    case BITSPIXEL: return 32;
    default: return 0;
    }
}

namespace {

// GDI's choice: the closest single-sampled format that has at least what the
// descriptor asks for.
long formatPenalty(int format, const PIXELFORMATDESCRIPTOR& pfd) {
    using win32::pixelFormatAttribute;
    // -1 rejects a format; otherwise the penalty orders by weight: slow config 1 << 40,
    // non-TrueColor 1 << 36, a depth other than the screen's 1 << 32, then surplus colour << 24,
    // depth << 16, stencil << 10, accumulation << 4 and the alpha difference. A 24-bit depth
    // buffer against 16 asked adds 8 << 16 = 524288.
    auto attr = [format](int a) { return pixelFormatAttribute(format, a); };
    if (!(attr(GLX_RENDER_TYPE) & GLX_RGBA_BIT) || attr(GLX_SAMPLE_BUFFERS) != 0)
        return -1;
    if ((pfd.dwFlags & PFD_DRAW_TO_WINDOW) && !(attr(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT))
        return -1;
    if (attr(GLX_VISUAL_ID) == 0)
        return -1;
    if ((attr(GLX_DOUBLEBUFFER) != 0) != ((pfd.dwFlags & PFD_DOUBLEBUFFER) != 0))
        return -1;
    if ((attr(GLX_STEREO) != 0) != ((pfd.dwFlags & PFD_STEREO) != 0))
        return -1;
    int rgb = attr(GLX_RED_SIZE) + attr(GLX_GREEN_SIZE) + attr(GLX_BLUE_SIZE);
    // Colour bits above 24 are compared as 24 against the red, green and blue sum, so a request of
    // 32 is met by 8 bits each.
    int wantRgb = std::min<int>(pfd.cColorBits, 24);
    if (rgb < wantRgb || attr(GLX_ALPHA_SIZE) < pfd.cAlphaBits ||
        attr(GLX_DEPTH_SIZE) < pfd.cDepthBits || attr(GLX_STENCIL_SIZE) < pfd.cStencilBits)
        return -1;
    int accum = attr(GLX_ACCUM_RED_SIZE) + attr(GLX_ACCUM_GREEN_SIZE) + attr(GLX_ACCUM_BLUE_SIZE) +
                attr(GLX_ACCUM_ALPHA_SIZE);
    if (accum < pfd.cAccumBits)
        return -1;
    Display* dpy = win32::display();
    long penalty = 0;
    if (attr(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG)
        penalty += 1L << 40;
    if (attr(GLX_X_VISUAL_TYPE) != GLX_TRUE_COLOR)
        penalty += 1L << 36;
    XVisualInfo* visual = glXGetVisualFromFBConfig(dpy, win32::pixelFormats()[format - 1]);
    if (visual == nullptr)
        return -1;
    if (visual->depth != DefaultDepth(dpy, DefaultScreen(dpy)))
        penalty += 1L << 32;
    XFree(visual);
    penalty += static_cast<long>(rgb - wantRgb) << 24;
    penalty += static_cast<long>(attr(GLX_DEPTH_SIZE) - pfd.cDepthBits) << 16;
    penalty += static_cast<long>(attr(GLX_STENCIL_SIZE) - pfd.cStencilBits) << 10;
    penalty += static_cast<long>(accum - pfd.cAccumBits) << 4;
    // Alpha is penalised by its distance either way.
    penalty += std::abs(attr(GLX_ALPHA_SIZE) - pfd.cAlphaBits);
    return penalty;
}

}  // namespace

// The format with the lowest penalty wins; the strict comparison keeps the lowest-numbered one
// among equals. 0 with ERROR_INVALID_PIXEL_FORMAT when none passes.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (dc == nullptr || descriptor == nullptr || descriptor->nSize != sizeof(PIXELFORMATDESCRIPTOR)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (descriptor->iPixelType != PFD_TYPE_RGBA || !(descriptor->dwFlags & PFD_SUPPORT_OPENGL)) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    int count = static_cast<int>(win32::pixelFormats().size());
    int best = 0;
    long bestPenalty = 0;
    for (int format = 1; format <= count; ++format) {
        long penalty = formatPenalty(format, *descriptor);
        if (penalty >= 0 && (best == 0 || penalty < bestPenalty)) {
            best = format;
            bestPenalty = penalty;
        }
    }
    if (best == 0)
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return best;
}

// Setting the format a window has already succeeds without change. A different window-capable
// format builds a child of the frame with the config's visual and its own colormap, fitted to the
// client area, and replaces any earlier child only once the new one works.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    State& s = state();
    win32::Window* w = win32::windowOfDc(dc);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::vector<GLXFBConfig>& configs = win32::pixelFormats();
    if (format < 1 || static_cast<size_t>(format) > configs.size() ||
        !(win32::pixelFormatAttribute(format, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    if (w->pixelFormat == format)
        return TRUE;
    XVisualInfo* visual = glXGetVisualFromFBConfig(s.display, configs[format - 1]);
    if (visual == nullptr) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    // The new drawable is made beside the old one, which stays until the new
    // one works: a refused format leaves the window as it was.
    win32::Window made;
    XSetWindowAttributes attributes{};
    made.colormap =
        XCreateColormap(s.display, DefaultRootWindow(s.display), visual->visual, AllocNone);
    attributes.colormap = made.colormap;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    attributes.event_mask = ExposureMask;
    int error = win32::trapXErrors([&] {
        made.drawable = XCreateWindow(s.display, w->frame, 0, 0, static_cast<unsigned>(w->width),
                                      static_cast<unsigned>(w->height), 0, visual->depth,
                                      InputOutput, visual->visual,
                                      CWColormap | CWBorderPixel | CWBackPixel | CWEventMask,
                                      &attributes);
        made.glxWindow = glXCreateWindow(s.display, configs[format - 1], made.drawable, nullptr);
    });
    XFree(visual);
    // The refusal flag is consumed whether or not this attempt would have failed anyway.
    if (error != 0 || made.glxWindow == 0 || s.refuseNextDrawable) {
        s.refuseNextDrawable = false;
        win32::trapXErrors([&] { destroyDrawable(&made); });
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    // Destroying the old drawable first releases a GL context current on it.
    destroyDrawable(w);
    // The child is mapped at once; it shows whenever the frame does.
    XMapWindow(s.display, made.drawable);
    w->colormap = made.colormap;
    w->drawable = made.drawable;
    w->glxWindow = made.glxWindow;
    w->pixelFormat = format;
    return TRUE;
}

// 0, with the last error set, when the DC has no live window or no format yet.
int GetPixelFormat(HDC dc) {
    win32::Window* w = win32::windowWithPixelFormat(dc);
    if (w == nullptr)
        return 0;
    return w->pixelFormat;
}

// Needs a window with a drawable; windowWithDrawable sets the last error otherwise.
BOOL SwapBuffers(HDC dc) {
    win32::Window* w = win32::windowWithDrawable(dc);
    if (w == nullptr)
        return FALSE;
    glXSwapBuffers(state().display, w->glxWindow);
    return TRUE;
}
