#pragma once

#include <cstdint>

namespace velquin {

// Where a cancel asked by CancelTrans stands. Shared between the facade (the thread that
// asks) and the link of the running transaction.
enum class CancelState : int32_t {
    None,   // nothing asked
    Asked,  // CancelTrans asked; the link sends the cancel frame (or ends before sending)
    Sent,   // the cancel frame went out for the frame in hand
};

}  // namespace velquin
