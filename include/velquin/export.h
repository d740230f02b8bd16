#pragma once

// Marks the classes and functions that the shared library exports; everything else is
// built with hidden visibility.
#if defined(VELQUIN_BUILDING)
#define VELQUIN_EXPORT __attribute__((visibility("default")))
#else
#define VELQUIN_EXPORT
#endif
