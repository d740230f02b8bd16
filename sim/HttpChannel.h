#pragma once

// The terminal's reading of the HTTP and HTTPS links: the library writes each request
// frame as a bare URL text, scheme + address + ":" + port + "?" + Base64 of the frame, with
// no method, header or line end. This Channel sits on the connection's channel and hands
// the session the decoded frames, so scripts and the Recorder see request frames as on any
// other link; what it writes goes out unchanged (the HTTP steps build whole responses).
//
// A request text ends where its Base64 decodes to a complete frame (STX ... ETX LRC); the
// next one may follow on the same connection (the cancel request does). Text that is not
// a request text of the expected scheme is passed on undecoded, so the Recorder shows it
// as stray bytes and nothing answers it.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sim/Channel.h"

namespace velquin::sim {

// Decodes Base64 (standard alphabet, "=" padding) into out; false for anything else.
bool decodeBase64(std::string_view text, std::string& out);

// The state machine of request texts, without a channel.
class RequestTextDecoder {
  public:
    explicit RequestTextDecoder(std::string scheme);

    // Consumes received bytes; appends decoded frames (and passed-on stray bytes) to out.
    void feed(std::string_view bytes, std::string& out);

  private:
    enum class State { Scheme, Authority, Query, Stray };
    void stray(std::string& out);

    std::string m_scheme;
    State m_state = State::Scheme;
    std::string m_text;   // the request text so far (passed on raw if it goes wrong)
    std::string m_group;  // Base64 characters of the group being read
    std::string m_frame;  // decoded bytes so far
};

class HttpChannel : public Channel {
  public:
    // Every received byte, as it arrives (the exact request texts, for tests).
    using RawSink = std::function<void(std::string_view)>;

    // `scheme` is "http://" or "https://". Owns `inner`.
    HttpChannel(std::unique_ptr<Channel> inner, std::string scheme, RawSink sink);

    Channel& inner() { return *m_inner; }

    ReadResult read(char* buffer, std::size_t size, SteadyClock::time_point deadline) override;
    bool write(std::string_view bytes) override { return m_inner->write(bytes); }
    void close() override { m_inner->close(); }
    void interrupt() override { m_inner->interrupt(); }
    bool interrupted() const override { return m_inner->interrupted(); }

  private:
    std::unique_ptr<Channel> m_inner;
    RequestTextDecoder m_decoder;
    RawSink m_sink;
    std::string m_ready;  // decoded, not yet read
};

}  // namespace velquin::sim
