// A second X client for the display tests: looks at windows from outside,
// types through XTest and presses the close button the way a window manager
// does (a WM_DELETE_WINDOW client message).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class XProbe {
public:
    // X errors (a window that went away while being looked at) are ignored:
    // the looks then report nothing.
    XProbe() : display(XOpenDisplay(nullptr)) { XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); }
    ~XProbe() {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    Display* display;

    int screenWidth() const { return DisplayWidth(display, DefaultScreen(display)); }
    int screenHeight() const { return DisplayHeight(display, DefaultScreen(display)); }

    struct Geometry {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
        bool viewable = false;
    };
    Geometry geometry(Window window) {
        Geometry g;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes)) {
            g.x = attributes.x;
            g.y = attributes.y;
            g.width = static_cast<unsigned>(attributes.width);
            g.height = static_cast<unsigned>(attributes.height);
            g.viewable = attributes.map_state == IsViewable;
        }
        return g;
    }

    // WM_CLASS as "instance/class".
    std::string windowClass(Window window) {
        XClassHint hint{};
        std::string result;
        if (XGetClassHint(display, window, &hint)) {
            result = std::string(hint.res_name) + "/" + hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return result;
    }

    std::string utf8Property(Window window, const char* name) {
        Atom property = XInternAtom(display, name, False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string result;
        if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr) {
            result.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return result;
    }

    // Top-level windows whose WM_CLASS class is className.
    std::vector<Window> findWindows(const std::string& className) {
        std::vector<Window> found;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                std::string c = windowClass(children[i]);
                size_t slash = c.find('/');
                if (slash != std::string::npos && c.substr(slash + 1) == className)
                    found.push_back(children[i]);
            }
            if (children != nullptr)
                XFree(children);
        }
        return found;
    }

    // Waits up to timeout for a viewable top-level window of className.
    Window waitForWindow(const std::string& className, std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (Window w : findWindows(className))
                if (geometry(w).viewable)
                    return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    // Waits up to timeout until window has the input focus (typed keys go to
    // the focus window).
    bool waitForFocus(Window window, std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus == window)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The scan code a window reads for sym: its X key code less 8.
    unsigned scanCode(KeySym sym) { return unsigned(XKeysymToKeycode(display, sym) - 8); }

    void key(KeySym sym, bool press) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), press, CurrentTime);
        XSync(display, False);
    }
    void tap(KeySym sym) {
        key(sym, true);
        key(sym, false);
    }
    void moveMouse(int x, int y) {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
    }
    void button(unsigned button, bool press) {
        XTestFakeButtonEvent(display, button, press, CurrentTime);
        XSync(display, False);
    }

    // A key event sent straight to a window (XSendEvent), as another client
    // can: unlike XTest it presses a key that is down already, which the
    // window then takes for a repeat.
    void sendKey(Window window, KeySym sym, bool press, unsigned state = 0) {
        XEvent event{};
        event.xkey.type = press ? KeyPress : KeyRelease;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.state = state;
        event.xkey.keycode = XKeysymToKeycode(display, sym);
        event.xkey.same_screen = True;
        XSendEvent(display, window, False, press ? KeyPressMask : KeyReleaseMask, &event);
    }
    void sendButtonPress(Window window, unsigned button, int x, int y) {
        sendPointer(window, ButtonPress, ButtonPressMask, button, x, y);
    }
    void sendMotion(Window window, int x, int y) {
        sendPointer(window, MotionNotify, PointerMotionMask, 0, x, y);
    }
    // Button and motion events share their fields up to the button, which
    // stands where motion's is_hint does (0: not a hint).
    void sendPointer(Window window, int type, long mask, unsigned button, int x, int y) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.time = CurrentTime;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        XSendEvent(display, window, False, mask, &event);
    }

    // What a window manager sends when the close button is pressed.
    void pressCloseButton(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
    }

    // The pixel at (x, y) of the window as the server shows it, 0xRRGGBB.
    uint32_t pixel(Window window, int x, int y) {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFF;
        uint32_t value = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    // True when the cursor the server shows now has no visible pixel.
    bool cursorInvisible() {
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        if (image == nullptr)
            return false;
        bool invisible = true;
        for (unsigned long i = 0; i < static_cast<unsigned long>(image->width) * image->height; ++i)
            if ((image->pixels[i] >> 24) != 0)
                invisible = false;
        XFree(image);
        return invisible;
    }
};
