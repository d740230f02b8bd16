/* Marks the classes and functions that the shared library exports (C and C++); everything
 * else is built with hidden visibility (Linux) or not exported (Windows).
 *   Linux:   the visibility attribute while building the library, nothing for its users.
 *   Windows: __declspec(dllexport) while building velquin.dll, __declspec(dllimport) for the
 *            programs that use the DLL, nothing when VELQUIN_STATIC is defined: for code
 *            linked with the static library (mingw cannot resolve an import declaration
 *            there), which also links with the DLL through its import library. */
#ifndef VELQUIN_EXPORT_H
#define VELQUIN_EXPORT_H

#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(VELQUIN_STATIC)
#define VELQUIN_EXPORT
#elif defined(VELQUIN_BUILDING)
#define VELQUIN_EXPORT __declspec(dllexport)
#else
#define VELQUIN_EXPORT __declspec(dllimport)
#endif
#elif defined(VELQUIN_BUILDING)
#define VELQUIN_EXPORT __attribute__((visibility("default")))
#else
#define VELQUIN_EXPORT
#endif

#endif
