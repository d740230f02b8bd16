/*
 * Gives callers the version text from VELQUIN_VERSION_STRING without copying it.
 */
#include "velquin/version.h"

namespace velquin {

std::string_view version() noexcept {
    return VELQUIN_VERSION_STRING;
}

}  // namespace velquin
