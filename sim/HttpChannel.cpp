/*
 * Turns the request texts arriving on an inner channel into plain frame bytes. HttpChannel::read()
 * pulls raw chunks, shows them to the sink and feeds them to RequestTextDecoder, which walks
 * through scheme, address and Base64 and keeps its state between chunks. Decoded bytes collect in
 * m_ready until the reader has taken them. A text that goes wrong is handed on raw, and so is all
 * that follows it on that connection.
 */
#include "sim/HttpChannel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "sim/Protocol.h"

namespace velquin::sim {
namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kMaxAuthority = 512;  // address ":" port, generously

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// One group of four characters (with "=" padding at its end) into out; false if malformed.
bool decodeGroup(std::string_view group, std::string& out) {
    std::size_t pad = 0;
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        char c = group[i];
        if (c == '=') {
            // A byte needs at least two characters, so padding can only fill the last two places.
            if (i < 2) return false;
            ++pad;
            value <<= 6;
            continue;
        }
        int v = base64Value(c);
        if (v < 0 || pad > 0) return false;
        value = (value << 6) | static_cast<unsigned>(v);
    }
    // The 24 bits hold three bytes, less one for each "=": "AgM=" gives 0x020300 with pad 1, so 02
    // and 03 are written.
    out += static_cast<char>((value >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((value >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(value & 0xFF);
    return true;
}

}  // namespace

// Empty text decodes to an empty result. On failure `out` may hold the groups decoded so far.
bool decodeBase64(std::string_view text, std::string& out) {
    if (text.size() % 4 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        if (!decodeGroup(text.substr(i, 4), out)) return false;
        // Padding is allowed in the last group only.
        if (!last && text.substr(i, 4).find('=') != std::string_view::npos) return false;
    }
    return true;
}

RequestTextDecoder::RequestTextDecoder(std::string scheme) : m_scheme(std::move(scheme)) {}

// No state leads out of Stray, so the decoder passes on everything from here undecoded.
void RequestTextDecoder::stray(std::string& out) {
    out += m_text;
    m_text.clear();
    m_state = State::Stray;
}

void RequestTextDecoder::feed(std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        switch (m_state) {
            case State::Stray:
                out += c;
                break;
            case State::Scheme:
                // Line ends between request texts are no part of either.
                if (m_text.empty() && (c == '\r' || c == '\n')) break;
                m_text += c;
                // Compares the text so far with the same length of the scheme, so a mismatch shows
                // at its first wrong character.
                if (m_scheme.compare(0, m_text.size(), m_text) != 0) {
                    stray(out);
                } else if (m_text.size() == m_scheme.size()) {
                    m_state = State::Authority;
                }
                break;
            case State::Authority:
                m_text += c;
                if (c == '?') {
                    m_state = State::Query;
                } else if (m_text.size() > m_scheme.size() + kMaxAuthority) {
                    stray(out);
                }
                break;
            case State::Query: {
                m_text += c;
                m_group += c;
                // Decoding group by group finds the end of a frame without any length or line end
                // in the text.
                if (m_group.size() < 4) break;
                bool ok = decodeGroup(m_group, m_frame);
                bool padded = m_group.find('=') != std::string::npos;
                m_group.clear();
                if (!ok || m_frame.empty() || m_frame[0] != kStx ||
                    m_frame.size() > kMaxFrameBytes) {
                    m_frame.clear();
                    stray(out);
                    break;
                }
                std::size_t etx = m_frame.find(kEtx);
                // Tested before `padded`, because the final group may be padded: STX, "A", ETX,
                // LRC takes two groups, the first ending at ETX and the second, with "==",
                // bringing the LRC. Decoded bytes after the LRC are dropped.
                if (etx != std::string::npos && etx + 1 < m_frame.size()) {
                    // The frame is complete with its LRC byte: one request.
                    out.append(m_frame, 0, etx + 2);
                    m_frame.clear();
                    m_text.clear();
                    m_state = State::Scheme;
                } else if (padded) {
                    m_frame.clear();  // the Base64 ended before the frame did
                    stray(out);
                }
                break;
            }
        }
    }
}

HttpChannel::HttpChannel(std::unique_ptr<Channel> inner, std::string scheme, RawSink sink)
    : m_inner(std::move(inner)), m_decoder(std::move(scheme)), m_sink(std::move(sink)) {}

Channel::ReadResult HttpChannel::read(char* buffer, std::size_t size,
                                      SteadyClock::time_point deadline) {
    // A chunk may end inside a request text and decode to nothing, so reading goes on until there
    // is something to return or the inner channel reports another status.
    while (m_ready.empty()) {
        char raw[kReadChunk];
        ReadResult got = m_inner->read(raw, sizeof raw, deadline);
        if (got.status != Status::Data) return got;
        std::string_view bytes(raw, got.count);
        if (m_sink) m_sink(bytes);
        m_decoder.feed(bytes, m_ready);
    }
    // What does not fit in `buffer` stays for the next call, which then returns it without
    // touching the inner channel.
    std::size_t n = std::min(size, m_ready.size());
    std::memcpy(buffer, m_ready.data(), n);
    m_ready.erase(0, n);
    return {Status::Data, n};
}

}  // namespace velquin::sim
