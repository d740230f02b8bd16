/*
 * Gives the Windows wording as one literal, whose ")" closes the caller's parenthesis.
 */
#include "platform/console/SerialAdvice.h"

namespace velquin::platform {

const char* serialPortAdvice() {
    return "COM1 to COM256, as the Device Manager names the port) and that no other program "
           "holds it open";
}

}  // namespace velquin::platform
