// The 54 OpenGL entry points above version 1.1 that the library loads by
// name (vrex::loadGLEntryPoints, called by vrex::createWindow) with the
// window's context current. The engine, the shader helpers and the scenes
// call 23 of them, and createWindow refuses a context that lacks one of those
// (lib/src/engine/OpenGL.cpp lists them); the others are loaded only.
//
// The loaded pointers live in vrex::gl under names of their own; the GL
// names are mapped onto them below, so code calls glGenBuffers(...) as usual.
// (<GL/gl.h> declares some of these names as functions, and libGL exports
// them all; the mapping keeps them apart.) A pointer stays null when the
// context lacks the function. Include this header instead of <GL/gl.h>.
// The OpenGL 1.1 functions (glClear, glViewport, ...) are called directly.
// The pointers are written once, on the thread that owns the context.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace vrex {
namespace gl {
// <GL/gl.h> has the OpenGL 1.3 functions, so <GL/glext.h> skips their
// types, and <GL/gl.h> lacks this one.
typedef void(APIENTRYP ClientActiveTextureFunc)(GLenum texture);
}  // namespace gl
}  // namespace vrex

// X(type, member, name) for every entry point, in loading order.
#define VREX_GL_ENTRY_POINTS(X) \
    X(PFNGLBLENDFUNCSEPARATEPROC, blendFuncSeparate, "glBlendFuncSeparate") \
    X(PFNGLBLENDEQUATIONPROC, blendEquation, "glBlendEquation") \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, blendEquationSeparate, "glBlendEquationSeparate") \
    X(PFNGLBLENDCOLORPROC, blendColor, "glBlendColor") \
    X(PFNGLACTIVETEXTUREPROC, activeTexture, "glActiveTexture") \
    X(::vrex::gl::ClientActiveTextureFunc, clientActiveTexture, "glClientActiveTexture") \
    X(PFNGLTEXIMAGE3DPROC, texImage3D, "glTexImage3D") \
    X(PFNGLTEXSUBIMAGE3DPROC, texSubImage3D, "glTexSubImage3D") \
    X(PFNGLGENERATEMIPMAPPROC, generateMipmap, "glGenerateMipmap") \
    X(PFNGLGENBUFFERSPROC, genBuffers, "glGenBuffers") \
    X(PFNGLDELETEBUFFERSPROC, deleteBuffers, "glDeleteBuffers") \
    X(PFNGLBINDBUFFERPROC, bindBuffer, "glBindBuffer") \
    X(PFNGLBUFFERDATAPROC, bufferData, "glBufferData") \
    X(PFNGLBUFFERSUBDATAPROC, bufferSubData, "glBufferSubData") \
    X(PFNGLMAPBUFFERPROC, mapBuffer, "glMapBuffer") \
    X(PFNGLUNMAPBUFFERPROC, unmapBuffer, "glUnmapBuffer") \
    X(PFNGLCREATESHADERPROC, createShader, "glCreateShader") \
    X(PFNGLDELETESHADERPROC, deleteShader, "glDeleteShader") \
    X(PFNGLSHADERSOURCEPROC, shaderSource, "glShaderSource") \
    X(PFNGLCOMPILESHADERPROC, compileShader, "glCompileShader") \
    X(PFNGLATTACHSHADERPROC, attachShader, "glAttachShader") \
    X(PFNGLCREATEPROGRAMPROC, createProgram, "glCreateProgram") \
    X(PFNGLDELETEPROGRAMPROC, deleteProgram, "glDeleteProgram") \
    X(PFNGLLINKPROGRAMPROC, linkProgram, "glLinkProgram") \
    X(PFNGLUSEPROGRAMPROC, useProgram, "glUseProgram") \
    X(PFNGLGETUNIFORMLOCATIONPROC, getUniformLocation, "glGetUniformLocation") \
    X(PFNGLUNIFORM1IPROC, uniform1i, "glUniform1i") \
    X(PFNGLUNIFORM2IPROC, uniform2i, "glUniform2i") \
    X(PFNGLUNIFORM3IPROC, uniform3i, "glUniform3i") \
    X(PFNGLUNIFORM4IPROC, uniform4i, "glUniform4i") \
    X(PFNGLUNIFORM1FPROC, uniform1f, "glUniform1f") \
    X(PFNGLUNIFORM2FPROC, uniform2f, "glUniform2f") \
    X(PFNGLUNIFORM3FPROC, uniform3f, "glUniform3f") \
    X(PFNGLUNIFORM4FPROC, uniform4f, "glUniform4f") \
    X(PFNGLUNIFORM1IVPROC, uniform1iv, "glUniform1iv") \
    X(PFNGLUNIFORM2IVPROC, uniform2iv, "glUniform2iv") \
    X(PFNGLUNIFORM3IVPROC, uniform3iv, "glUniform3iv") \
    X(PFNGLUNIFORM4IVPROC, uniform4iv, "glUniform4iv") \
    X(PFNGLUNIFORM1FVPROC, uniform1fv, "glUniform1fv") \
    X(PFNGLUNIFORM2FVPROC, uniform2fv, "glUniform2fv") \
    X(PFNGLUNIFORM3FVPROC, uniform3fv, "glUniform3fv") \
    X(PFNGLUNIFORM4FVPROC, uniform4fv, "glUniform4fv") \
    X(PFNGLUNIFORMMATRIX2FVPROC, uniformMatrix2fv, "glUniformMatrix2fv") \
    X(PFNGLUNIFORMMATRIX3FVPROC, uniformMatrix3fv, "glUniformMatrix3fv") \
    X(PFNGLUNIFORMMATRIX4FVPROC, uniformMatrix4fv, "glUniformMatrix4fv") \
    X(PFNGLGETATTRIBLOCATIONPROC, getAttribLocation, "glGetAttribLocation") \
    X(PFNGLBINDATTRIBLOCATIONPROC, bindAttribLocation, "glBindAttribLocation") \
    X(PFNGLVERTEXATTRIBPOINTERPROC, vertexAttribPointer, "glVertexAttribPointer") \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, enableVertexAttribArray, "glEnableVertexAttribArray") \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, disableVertexAttribArray, "glDisableVertexAttribArray") \
    X(PFNGLGETSHADERIVPROC, getShaderiv, "glGetShaderiv") \
    X(PFNGLGETSHADERINFOLOGPROC, getShaderInfoLog, "glGetShaderInfoLog") \
    X(PFNGLGETPROGRAMIVPROC, getProgramiv, "glGetProgramiv") \
    X(PFNGLGETPROGRAMINFOLOGPROC, getProgramInfoLog, "glGetProgramInfoLog")

namespace vrex {
namespace gl {

#define VREX_GL_DECLARE(type, member, name) extern type member;
VREX_GL_ENTRY_POINTS(VREX_GL_DECLARE)
#undef VREX_GL_DECLARE

constexpr int entryPointCount = 54;
#define VREX_GL_COUNT(type, member, name) +1
static_assert(0 VREX_GL_ENTRY_POINTS(VREX_GL_COUNT) == entryPointCount, "entry point list");
#undef VREX_GL_COUNT
// The GL names, in loading order.
extern const char* const entryPointNames[entryPointCount];
// The loaded pointer of entry point index, or null (also for an index out of
// range).
void (*entryPointAddress(int index))();

}  // namespace gl
}  // namespace vrex

#define glBlendFuncSeparate ::vrex::gl::blendFuncSeparate
#define glBlendEquation ::vrex::gl::blendEquation
#define glBlendEquationSeparate ::vrex::gl::blendEquationSeparate
#define glBlendColor ::vrex::gl::blendColor
#define glActiveTexture ::vrex::gl::activeTexture
#define glClientActiveTexture ::vrex::gl::clientActiveTexture
#define glTexImage3D ::vrex::gl::texImage3D
#define glTexSubImage3D ::vrex::gl::texSubImage3D
#define glGenerateMipmap ::vrex::gl::generateMipmap
#define glGenBuffers ::vrex::gl::genBuffers
#define glDeleteBuffers ::vrex::gl::deleteBuffers
#define glBindBuffer ::vrex::gl::bindBuffer
#define glBufferData ::vrex::gl::bufferData
#define glBufferSubData ::vrex::gl::bufferSubData
#define glMapBuffer ::vrex::gl::mapBuffer
#define glUnmapBuffer ::vrex::gl::unmapBuffer
#define glCreateShader ::vrex::gl::createShader
#define glDeleteShader ::vrex::gl::deleteShader
#define glShaderSource ::vrex::gl::shaderSource
#define glCompileShader ::vrex::gl::compileShader
#define glAttachShader ::vrex::gl::attachShader
#define glCreateProgram ::vrex::gl::createProgram
#define glDeleteProgram ::vrex::gl::deleteProgram
#define glLinkProgram ::vrex::gl::linkProgram
#define glUseProgram ::vrex::gl::useProgram
#define glGetUniformLocation ::vrex::gl::getUniformLocation
#define glUniform1i ::vrex::gl::uniform1i
#define glUniform2i ::vrex::gl::uniform2i
#define glUniform3i ::vrex::gl::uniform3i
#define glUniform4i ::vrex::gl::uniform4i
#define glUniform1f ::vrex::gl::uniform1f
#define glUniform2f ::vrex::gl::uniform2f
#define glUniform3f ::vrex::gl::uniform3f
#define glUniform4f ::vrex::gl::uniform4f
#define glUniform1iv ::vrex::gl::uniform1iv
#define glUniform2iv ::vrex::gl::uniform2iv
#define glUniform3iv ::vrex::gl::uniform3iv
#define glUniform4iv ::vrex::gl::uniform4iv
#define glUniform1fv ::vrex::gl::uniform1fv
#define glUniform2fv ::vrex::gl::uniform2fv
#define glUniform3fv ::vrex::gl::uniform3fv
#define glUniform4fv ::vrex::gl::uniform4fv
#define glUniformMatrix2fv ::vrex::gl::uniformMatrix2fv
#define glUniformMatrix3fv ::vrex::gl::uniformMatrix3fv
#define glUniformMatrix4fv ::vrex::gl::uniformMatrix4fv
#define glGetAttribLocation ::vrex::gl::getAttribLocation
#define glBindAttribLocation ::vrex::gl::bindAttribLocation
#define glVertexAttribPointer ::vrex::gl::vertexAttribPointer
#define glEnableVertexAttribArray ::vrex::gl::enableVertexAttribArray
#define glDisableVertexAttribArray ::vrex::gl::disableVertexAttribArray
#define glGetShaderiv ::vrex::gl::getShaderiv
#define glGetShaderInfoLog ::vrex::gl::getShaderInfoLog
#define glGetProgramiv ::vrex::gl::getProgramiv
#define glGetProgramInfoLog ::vrex::gl::getProgramInfoLog
