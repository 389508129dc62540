// WGL over GLX: contexts on a window's device context, wglGetProcAddress and
// the WGL_ARB_pixel_format chooser with WGL_ARB_multisample attributes.
//
// Contexts are legacy (compatibility profile) contexts, so GLSL 1.10 and the
// fixed-function enums work. wglGetProcAddress answers only with a current
// context, and only for functions that context provides (by its GL version or
// its extensions); OpenGL 1.1 functions are linked directly, as from
// opengl32, and have no address here. Same thread rules as win32/window.h.
#pragma once

#include "win32/base.h"
#include "win32/window.h"

namespace win32 {
struct GLContext;
}

typedef win32::GLContext* HGLRC;
typedef INT_PTR(WINAPI* PROC)();

HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC context);
// (null, null) releases the thread's current context.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
PROC wglGetProcAddress(LPCSTR name);

// WGL_ARB_pixel_format and WGL_ARB_multisample.
#define WGL_DRAW_TO_WINDOW_ARB 0x2001
#define WGL_ACCELERATION_ARB 0x2003
#define WGL_SUPPORT_OPENGL_ARB 0x2010
#define WGL_DOUBLE_BUFFER_ARB 0x2011
#define WGL_PIXEL_TYPE_ARB 0x2013
#define WGL_COLOR_BITS_ARB 0x2014
#define WGL_RED_BITS_ARB 0x2015
#define WGL_GREEN_BITS_ARB 0x2017
#define WGL_BLUE_BITS_ARB 0x2019
#define WGL_ALPHA_BITS_ARB 0x201B
#define WGL_DEPTH_BITS_ARB 0x2022
#define WGL_STENCIL_BITS_ARB 0x2023
#define WGL_NO_ACCELERATION_ARB 0x2025
#define WGL_GENERIC_ACCELERATION_ARB 0x2026
#define WGL_FULL_ACCELERATION_ARB 0x2027
#define WGL_TYPE_RGBA_ARB 0x202B
#define WGL_SAMPLE_BUFFERS_ARB 0x2041
#define WGL_SAMPLES_ARB 0x2042

typedef BOOL(WINAPI* PFNWGLCHOOSEPIXELFORMATARBPROC)(HDC dc, const int* intAttributes,
                                                     const FLOAT* floatAttributes,
                                                     UINT maxFormats, int* formats,
                                                     UINT* formatCount);
