// The loaded OpenGL entry points (the vrexOpenGL module's loader).
#include "DisplayInternal.h"

#include <vrex/Display.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// Each entry of VREX_GL_ENTRY_POINTS defines one function-pointer variable that starts as null, so
// an entry point stays null until loadGLEntryPoints stores an address in it.
#define VREX_GL_DEFINE(type, member, name) type vrex::gl::member = nullptr;
VREX_GL_ENTRY_POINTS(VREX_GL_DEFINE)
#undef VREX_GL_DEFINE

namespace vrex {
namespace gl {

#define VREX_GL_NAME(type, member, name) name,
// Built from the same list in the same order, so entryPointNames[i] names the pointer that
// entryPointAddress(i) returns.
const char* const entryPointNames[entryPointCount] = {VREX_GL_ENTRY_POINTS(VREX_GL_NAME)};
#undef VREX_GL_NAME

// Counts through the list and returns the pointer at position index, cast to a plain function
// pointer; an index outside 0..entryPointCount-1 matches no entry and gives null. The cost grows
// with the index.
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

namespace display {

namespace {

// The entry points that the engine, the shader helpers and the production's
// scenes call; the others are loaded but never called.
const char* const calledEntryPoints[] = {
    "glActiveTexture",         "glGenerateMipmap",          "glGenBuffers",
    "glDeleteBuffers",         "glBindBuffer",              "glBufferData",
    "glCreateShader",          "glDeleteShader",            "glShaderSource",
    "glCompileShader",         "glAttachShader",            "glCreateProgram",
    "glDeleteProgram",         "glLinkProgram",             "glUseProgram",
    "glGetUniformLocation",    "glUniform1i",               "glUniform4fv",
    "glBindAttribLocation",    "glVertexAttribPointer",     "glEnableVertexAttribArray",
    "glDisableVertexAttribArray", "glGetShaderiv",
};

// Plain string comparison against each name in calledEntryPoints; a name not in that list returns
// false.
bool isCalled(const char* name) {
    for (const char* called : calledEntryPoints) {
        if (std::strcmp(called, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> calledGLEntryPoints() {
    return std::vector<std::string>(std::begin(calledEntryPoints), std::end(calledEntryPoints));
}

// Joins with ", " the names of called entry points whose pointer is still null, in the order of
// the entry-point list; uncalled entry points never appear, loaded or not. Example: if only
// glUniform1i and glGetShaderiv are null, the result is those two names joined by a comma; an
// empty string means every called entry point has an address.
std::string missingGLEntryPoints() {
    std::string missing;
    for (int i = 0; i < gl::entryPointCount; ++i) {
        if (gl::entryPointAddress(i) != nullptr || !isCalled(gl::entryPointNames[i]))
            continue;
        if (!missing.empty())
            missing += ", ";
        missing += gl::entryPointNames[i];
    }
    return missing;
}

}  // namespace display

// Asks wglGetProcAddress for every entry point by name and stores the result, cast through a plain
// function pointer into the member's own type. missingGLEntryPoints reports which of the called
// ones stayed null.
void loadGLEntryPoints() {
#define VREX_GL_LOAD(type, member, name) \
    gl::member = reinterpret_cast<type>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
    VREX_GL_ENTRY_POINTS(VREX_GL_LOAD)
#undef VREX_GL_LOAD
}

}  // namespace vrex
