/*
 * Gives the POSIX wording as one literal, whose ")" closes the caller's parenthesis.
 */
#include "platform/console/SerialAdvice.h"

namespace velquin::platform {

const char* serialPortAdvice() {
    return "COM1 is /dev/ttyS0, or a path such as /dev/ttyUSB0) and that this user may use it "
           "(group dialout)";
}

}  // namespace velquin::platform
