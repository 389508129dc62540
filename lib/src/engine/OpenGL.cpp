// The loaded OpenGL entry points (the vrexOpenGL module's loader).
#include <vrex/Display.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <windows.h>

#define VREX_GL_DEFINE(type, member, name) type vrex::gl::member = nullptr;
VREX_GL_ENTRY_POINTS(VREX_GL_DEFINE)
#undef VREX_GL_DEFINE

namespace vrex {
namespace gl {

#define VREX_GL_NAME(type, member, name) name,
const char* const entryPointNames[entryPointCount] = {VREX_GL_ENTRY_POINTS(VREX_GL_NAME)};
#undef VREX_GL_NAME

void (*entryPointAddress(int index))() {
    int i = 0;
#define VREX_GL_ADDRESS(type, member, name)                 \
    if (i++ == index)                                       \
        return reinterpret_cast<void (*)()>(vrex::gl::member);
    VREX_GL_ENTRY_POINTS(VREX_GL_ADDRESS)
#undef VREX_GL_ADDRESS
    return nullptr;
}

}  // namespace gl

void loadGLEntryPoints() {
#define VREX_GL_LOAD(type, member, name) \
    gl::member = reinterpret_cast<type>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
    VREX_GL_ENTRY_POINTS(VREX_GL_LOAD)
#undef VREX_GL_LOAD
}

}  // namespace vrex
