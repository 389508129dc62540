// Stand-in for the Win32 interfaces that the Windows flavour of vrex calls,
// implemented over this machine (POSIX files, Xlib/GLX, ALSA). Declares only
// the subset that the library uses. Each area has a header of its own.
#pragma once

#include "win32/base.h"

#if __has_include("win32/files.h")
#include "win32/files.h"
#endif
#if __has_include("win32/window.h")
#include "win32/window.h"
#endif
#if __has_include("win32/wgl.h")
#include "win32/wgl.h"
#endif
