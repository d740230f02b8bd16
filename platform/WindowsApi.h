#pragma once

// <windows.h> as the Windows sources of this folder include it: without its rarely used
// parts (among them the old winsock.h, which clashes with winsock2.h) and without the min
// and max macros, which break std::min and std::max.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
