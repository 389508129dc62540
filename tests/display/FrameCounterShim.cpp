// Preloaded into the production by the tests (LD_PRELOAD): passes every
// glXSwapBuffers and glViewport on to the GL library and records them in the
// FrameRecord file that VREX_FRAME_RECORD names. Without that file it only
// passes the calls on.
#include "FrameRecord.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace {

FrameRecord* record() {
    static FrameRecord* shared = []() -> FrameRecord* {
        const char* path = std::getenv("VREX_FRAME_RECORD");
        if (path == nullptr)
            return nullptr;
        int fd = open(path, O_RDWR);
        if (fd < 0)
            return nullptr;
        void* mapped =
            mmap(nullptr, sizeof(FrameRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return mapped == MAP_FAILED ? nullptr : static_cast<FrameRecord*>(mapped);
    }();
    return shared;
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static auto swap = next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
    swap(display, drawable);
    if (FrameRecord* r = record())
        r->swaps.fetch_add(1);
}

extern "C" void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    static auto viewport = next<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    viewport(x, y, width, height);
    if (FrameRecord* r = record()) {
        r->viewportWidth.store(width);
        r->viewportHeight.store(height);
    }
}
