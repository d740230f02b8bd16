// Batch reply unpacking on arbitrary reply bodies, with the ExtData fragment it writes
// checked as XML.
//
// Input: a reply body as the links leave it (fields separated by FS), received bytes read
// as ISO-8859-1 as the links read them. The command number comes from the reply's code
// ("B01" gives 1) as the dispatcher takes it; when item 0 is no code, from the first byte
// as a signed number, so numbers outside the placement table are tried too.

#include <pugixml.hpp>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/unpackBatch.h"
#include "core/Text.h"
#include "core/common.h"
#include "fuzz/FuzzSupport.h"
#include "velquin/BatchResponse.h"

namespace {

int32_t commandNumber(const std::vector<std::string>& items, std::string_view raw) {
    const std::string& code = items.front();
    if (code.size() == 3 && std::isalpha(static_cast<unsigned char>(code[0])) &&
        std::isdigit(static_cast<unsigned char>(code[1])) &&
        std::isdigit(static_cast<unsigned char>(code[2])))
        return (code[1] - '0') * 10 + (code[2] - '0');
    return raw.empty() ? 0 : static_cast<int8_t>(raw.front());
}

bool nameStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool nameChar(unsigned char c) {
    return nameStart(c) || std::isdigit(c) || c == '-' || c == '.';
}

bool elementName(std::string_view name) {
    if (name.empty() || !nameStart(static_cast<unsigned char>(name.front()))) return false;
    for (char c : name)
        if (!nameChar(static_cast<unsigned char>(c))) return false;
    return true;
}

// Every "&" starts one of the references the writer produces.
bool referencesEscaped(std::string_view xml) {
    for (size_t at = xml.find('&'); at != std::string_view::npos; at = xml.find('&', at + 1)) {
        std::string_view rest = xml.substr(at);
        if (rest.substr(0, 5) != "&amp;" && rest.substr(0, 4) != "&lt;" &&
            rest.substr(0, 4) != "&gt;")
            return false;
    }
    return true;
}

// A flat list of elements holding only text: what a reply's ExtData must be.
void checkExtData(const std::string& ext) {
    VELQUIN_FUZZ_CHECK(velquin::fuzz::validUtf8(ext), "ExtData is UTF-8");
    for (char c : ext) {
        const auto u = static_cast<unsigned char>(c);
        VELQUIN_FUZZ_CHECK(u >= 0x20 || c == '\t' || c == '\n' || c == '\r',
                           "ExtData holds no character XML cannot carry");
    }
    VELQUIN_FUZZ_CHECK(referencesEscaped(ext), "every & in ExtData is an escape");

    const std::string wrapped = "<ExtData>" + ext + "</ExtData>";
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default, pugi::encoding_utf8);
    VELQUIN_FUZZ_CHECK(parsed, std::string("ExtData parses as XML: ") + parsed.description());
    pugi::xml_node root = doc.first_child();
    VELQUIN_FUZZ_CHECK(std::string_view(root.name()) == "ExtData" && !root.next_sibling(),
                       "ExtData cannot close its root");
    for (pugi::xml_node child : root.children()) {
        VELQUIN_FUZZ_CHECK(child.type() == pugi::node_element, "ExtData is a list of elements");
        VELQUIN_FUZZ_CHECK(elementName(child.name()), "ExtData element names are XML names");
        VELQUIN_FUZZ_CHECK(!child.first_attribute(), "ExtData elements carry no attributes");
        for (pugi::xml_node inner : child.children())
            VELQUIN_FUZZ_CHECK(inner.type() == pugi::node_pcdata, "ExtData elements hold text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view raw = velquin::fuzz::asText(data, size);
    const std::vector<std::string> items =
        velquin::fuzz::split(velquin::text::fromLatin1(raw), velquin::common::FS);
    const int32_t command = commandNumber(items, raw);

    std::unique_ptr<velquin::BatchResponse> response;
    const int32_t rc = velquin::unpackBatch().unpack(command, items, response);
    VELQUIN_FUZZ_CHECK(response != nullptr, "unpack always leaves a response");
    if (items.size() > 12) {
        VELQUIN_FUZZ_CHECK(rc == -1, "more than 12 fields are refused");
        VELQUIN_FUZZ_CHECK(!response->ResultCode && !response->ExtData,
                           "a refused reply leaves the response empty");
        return 0;
    }
    VELQUIN_FUZZ_CHECK(rc == 0, "up to 12 fields are unpacked");
    VELQUIN_FUZZ_CHECK(response->ResultCode && response->ResultTxt && response->ExtData,
                       "an unpacked reply sets its properties");
    VELQUIN_FUZZ_CHECK(response->VisaAmount == "" && response->ExtendedCount == "",
                       "no reply fills the card-brand properties");
    checkExtData(*response->ExtData);
    return 0;
}
