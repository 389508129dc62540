// Stand-in for the multimedia wave-out interface.
#pragma once

#include <windows.h>

#if __has_include("win32/waveout.h")
#include "win32/waveout.h"
#endif
