// A small legacy GLX context for the engine's GL tests, made current on the
// calling thread, with the loaded entry points of vrex/OpenGL/GLFunctions.h
// filled from glXGetProcAddress. Needs $DISPLAY (the tests run under their own
// Xvfb).
#pragma once

namespace enginetest {

class GLTestContext {
public:
    GLTestContext();
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // False when no display or no context could be had.
    bool ok() const { return ok_; }

private:
    struct State;
    State* state_;
    bool ok_ = false;
};

} // namespace enginetest
