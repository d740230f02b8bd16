// The reader of a caller's ExtData fragment on arbitrary fragments and names.
//
// Input: an element name, NUL, the fragment; without a NUL the whole input is the fragment.
// Besides that name, the names of the fragment's own top-level elements and a few usual
// ones are read, so that matches are found without the fuzzer having to guess names.

#include <pugixml.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/ExtFragment.h"
#include "core/common.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr std::string_view kUsual[] = {"Amount", "Account", "ExpDate", ""};

// Up to a few distinct names of the fragment's top-level elements, as an independent parse
// sees them.
void addOwnNames(std::string_view fragment, std::set<std::string>& names) {
    std::string wrapped = "<w>" + std::string(fragment) + "</w>";
    pugi::xml_document doc;
    if (!doc.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_minimal, pugi::encoding_utf8))
        return;
    int taken = 0;
    for (pugi::xml_node node : doc.first_child().children()) {
        if (node.type() != pugi::node_element) continue;
        names.insert(node.name());
        if (++taken == 4) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in = velquin::fuzz::asText(data, size);
    std::set<std::string> names(std::begin(kUsual), std::end(kUsual));
    std::string_view fragment = in;
    if (size_t nul = in.find('\0'); nul != std::string_view::npos) {
        names.emplace(in.substr(0, nul));
        fragment = in.substr(nul + 1);
    }
    addOwnNames(fragment, names);

    const velquin::ExtFragment parsed(fragment);
    VELQUIN_FUZZ_CHECK(parsed.wellFormed() == parsed.error().empty(),
                       "an error text exactly when the fragment is malformed");
    for (const std::string& name : names) {
        const std::string value = parsed.get(name);
        VELQUIN_FUZZ_CHECK(velquin::common::readFromExt(fragment, name) == value,
                           "readFromExt and a parsed fragment agree");
        if (!parsed.wellFormed()) VELQUIN_FUZZ_CHECK(value.empty(), "malformed gives \"\"");
        if (value.empty()) continue;
        // Inner XML as written: put back into an element it parses again, to itself.
        const velquin::ExtFragment again("<v>" + value + "</v>");
        VELQUIN_FUZZ_CHECK(again.wellFormed(), "a value is well-formed element content");
        VELQUIN_FUZZ_CHECK(again.get("v") == value, "a value reads back unchanged");
    }
    return 0;
}
