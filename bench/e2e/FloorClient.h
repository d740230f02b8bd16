#pragma once

// The floor: the same exchange as a sale, with the same bytes against the same terminal,
// done by the least a sound client must do. Plain sockets with TCP_NODELAY; for TLS a full
// handshake per connection that verifies the terminal's certificate for 127.0.0.1 (one
// client context made once, no session kept). Nothing is logged, parsed or checked beyond
// finding where the reply ends.

#include <string>

#include "e2e/FastTerminal.h"
#include "e2e/Wire.h"

namespace velquin::bench {

class FloorClient {
  public:
    // Talks to terminal; request is what the library sent last (terminal.lastRequest()).
    FloorClient(const FastTerminal& terminal, std::string request);

    // One exchange, connect to close; false when it went wrong.
    bool exchange();

  private:
    bool frames(Conn& conn);
    bool http(Conn& conn);

    const FastTerminal& m_terminal;
    std::string m_request;
    Ctx m_ctx;
};

}  // namespace velquin::bench
