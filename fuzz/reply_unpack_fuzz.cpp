// Payment, management and report reply unpacking on arbitrary reply bodies, with every XML
// fragment a response carries checked to parse.
//
// Input: byte 0 picks the family (payment, management, report, by its value modulo 3),
// byte 1 is the request's tender/EDC type as a signed number; the rest is a reply body as
// the links leave it (fields separated by FS), read as ISO-8859-1. The command number comes
// from the reply's code ("T01" gives 1) as the dispatcher takes it, else from byte 1.
// Signature items are saved into a folder that does not exist, so an input writes no file.

#include <pugixml.hpp>

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Text.h"
#include "core/common.h"
#include "fuzz/FuzzSupport.h"
#include "manage/unpackManage.h"
#include "payment/unpackPayment.h"
#include "report/unpackReport.h"

namespace {

constexpr const char* kNoFolder = "no-such-folder";

int32_t commandNumber(const std::vector<std::string>& items, int8_t fallback) {
    const std::string& code = items.front();
    if (code.size() == 3 && std::isalpha(static_cast<unsigned char>(code[0])) &&
        std::isdigit(static_cast<unsigned char>(code[1])) &&
        std::isdigit(static_cast<unsigned char>(code[2])))
        return (code[1] - '0') * 10 + (code[2] - '0');
    return fallback;
}

// A fragment of a response: UTF-8, and well-formed XML that cannot close its wrapper.
void checkFragment(const std::optional<std::string>& fragment) {
    if (!fragment) return;
    VELQUIN_FUZZ_CHECK(velquin::fuzz::validUtf8(*fragment), "the fragment is UTF-8");
    const std::string wrapped = "<W>" + *fragment + "</W>";
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default, pugi::encoding_utf8);
    VELQUIN_FUZZ_CHECK(parsed, std::string("the fragment parses as XML: ") + parsed.description());
    VELQUIN_FUZZ_CHECK(!doc.first_child().next_sibling(), "the fragment cannot close its wrapper");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int family = data[0] % 3;
    const auto selector = static_cast<int8_t>(data[1]);
    const std::vector<std::string> items = velquin::fuzz::split(
        velquin::text::fromLatin1(velquin::fuzz::asText(data + 2, size - 2)), velquin::common::FS);
    const int32_t command = commandNumber(items, selector);

    if (family == 0) {
        std::unique_ptr<velquin::PaymentResponse> response;
        int32_t rc = velquin::unpackPayment().unpack(command, items, response, selector, kNoFolder);
        VELQUIN_FUZZ_CHECK((rc == 0) == (response != nullptr),
                           "a response exactly when the unpack succeeds");
        if (response) checkFragment(response->ExtData);
    } else if (family == 1) {
        std::unique_ptr<velquin::ManageResponse> response;
        int32_t rc = velquin::unpackManage().unpack(command, items, response, kNoFolder);
        if (rc >= 0 && response) checkFragment(response->ExtData);
    } else {
        std::unique_ptr<velquin::ReportResponse> response;
        int32_t rc = velquin::unpackReport().unpack(command, items, response, selector);
        if (rc >= 0 && response) {
            checkFragment(response->ExtData);
            checkFragment(response->TransTotal);
        }
    }
    return 0;
}
