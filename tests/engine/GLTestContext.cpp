/*
 * Opens the default X display, picks a double-buffered RGBA visual with 8-bit channels and a
 * 24-bit depth buffer, creates a 64 by 64 window with a matching colormap, and makes a GLX context
 * current on it before loading every entry point of VREX_GL_ENTRY_POINTS. Each handle is kept in
 * State as soon as it exists, so any failed step returns early with ok_ still false. The
 * destructor frees only the handles that were set, in reverse order of creation.
 */
#include "GLTestContext.h"

#include <vrex/OpenGL/GLFunctions.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace enginetest {

struct GLTestContext::State {
    Display* display = nullptr;
    Colormap colormap = 0;
    Window window = 0;
    GLXContext context = nullptr;
};

GLTestContext::GLTestContext() : state_(new State)
{
    State& s = *state_;
    s.display = XOpenDisplay(nullptr);
    if (s.display == nullptr)
        return;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, None};
    XVisualInfo* visual = glXChooseVisual(s.display, DefaultScreen(s.display), attributes);
    if (visual == nullptr)
        return;
    const Window root = RootWindow(s.display, visual->screen);
    s.colormap = XCreateColormap(s.display, root, visual->visual, AllocNone);
    XSetWindowAttributes windowAttributes = {};
    windowAttributes.colormap = s.colormap;
    s.window = XCreateWindow(s.display, root, 0, 0, 64, 64, 0, visual->depth, InputOutput, visual->visual,
                             CWColormap, &windowAttributes);
    // The visual is freed right after, since nothing later needs it.
    s.context = glXCreateContext(s.display, visual, nullptr, True);
    XFree(visual);
    if (s.context == nullptr || !glXMakeCurrent(s.display, s.window, s.context))
        return;

#define VREX_GL_LOAD(type, member, name) \
    vrex::gl::member = reinterpret_cast<type>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
    VREX_GL_ENTRY_POINTS(VREX_GL_LOAD)
#undef VREX_GL_LOAD
    ok_ = true;
}

GLTestContext::~GLTestContext()
{
    State& s = *state_;
    if (s.display != nullptr) {
        // Detaches the context from this thread before it is destroyed.
        glXMakeCurrent(s.display, None, nullptr);
        if (s.context != nullptr)
            glXDestroyContext(s.display, s.context);
        if (s.window != 0)
            XDestroyWindow(s.display, s.window);
        if (s.colormap != 0)
            XFreeColormap(s.display, s.colormap);
        XCloseDisplay(s.display);
    }
    delete state_;
}

} // namespace enginetest
