// Fuzzes what the LAN servers read from a request: the head parser and the two checks made on the raw
// head (Host/Origin, Content-Length), which must agree with what the parser hands the routes; and the
// percent and Base64 decoders of forms and replies, against their encoders.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "gallery/encoding.h"
#include "transfer/http.h"

namespace {

constexpr std::string_view kAddress = "192.168.1.20";
constexpr std::uint16_t kPort = 8766;

bool hasUpper(const std::string& text) {
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') return true;
    }
    return false;
}

void checkHead(std::string_view head) {
    transfer::RequestHead parsed;
    if (transfer::parseRequestHead(head, parsed) != transfer::HeadError::None) return;
    FUZZ_CHECK(parsed.version == "HTTP/1.1" || parsed.version == "HTTP/1.0");
    for (const auto& [name, value] : parsed.headers) {
        FUZZ_CHECK(!hasUpper(name));
        FUZZ_CHECK(value.find("\r\n") == std::string::npos);
    }
    // A request the Host/Origin check lets through must not reach a route with another host or origin.
    if (!transfer::foreignRequest(head, kAddress, kPort)) {
        const std::string host = std::string(kAddress) + ":" + std::to_string(kPort);
        if (parsed.has("host")) FUZZ_CHECK(parsed.header("host") == host);
        if (parsed.has("origin")) FUZZ_CHECK(parsed.header("origin") == "http://" + host);
    }
    // Nor a length the Content-Length check did not see.
    if (!transfer::ambiguousLength(head) && parsed.has("content-length")) {
        FUZZ_CHECK(parsed.header("content-length").find_first_of("+-") == std::string::npos);
    }
}

void checkDecoders(std::string_view input) {
    const std::string text(input);
    FUZZ_CHECK(percentDecode(percentEncode(text)) == text);
    FUZZ_CHECK(percentDecode(text).size() <= text.size());
    const std::vector<std::uint8_t> bytes(input.begin(), input.end());
    FUZZ_CHECK(base64Decode(base64Encode(bytes)) == bytes);
    FUZZ_CHECK(base64Decode(text).size() <= text.size() / 4 * 3 + 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkHead(input);
    checkDecoders(input);
    const std::string_view a = input.substr(0, size / 2);
    const std::string_view b = input.substr(size / 2);
    FUZZ_CHECK(transfer::constantTimeEqual(a, b) == (a == b));
    return 0;
}
