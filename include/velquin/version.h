/* The version of the Velquin headers a program is compiled against (C and C++), for tests
 * at compile time:
 *     #if VELQUIN_VERSION_NUMBER >= 10200    (headers of 1.2.0 or later)
 * The library loaded at run time says its own: velquin::version() in C++, velquin_version()
 * in C. Within a major version (libvelquin.so.1) a newer library runs programs built against
 * older headers. */
#ifndef VELQUIN_VERSION_H
#define VELQUIN_VERSION_H

#define VELQUIN_VERSION_MAJOR 1
#define VELQUIN_VERSION_MINOR 1
#define VELQUIN_VERSION_PATCH 4
#define VELQUIN_VERSION_STRING "1.1.4"
/* MAJOR * 10000 + MINOR * 100 + PATCH: 10104 for 1.1.4. */
#define VELQUIN_VERSION_NUMBER \
    (VELQUIN_VERSION_MAJOR * 10000 + VELQUIN_VERSION_MINOR * 100 + VELQUIN_VERSION_PATCH)

#ifdef __cplusplus
#include <string_view>

#include "velquin/export.h"

namespace velquin {

// The loaded library's version, "MAJOR.MINOR.PATCH" (the same text as velquin_version()).
VELQUIN_EXPORT std::string_view version() noexcept;

}  // namespace velquin
#endif

#endif
