/*
 * Each function makes one pass over its input and builds a new result, keeping nothing between
 * calls. Base64 gathers bits in an integer: three bytes become four characters on the way out, and
 * each character adds six bits on the way in. Malformed input still yields a result, so a caller
 * that must notice it has to check what comes back.
 */
#include "gallery/encoding.h"

#include "base/text.h"

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Explicit ranges keep the answer independent of the locale. Bytes from 0x80 up fall outside them,
// so each byte of a UTF-8 sequence is escaped.
bool keptByPercentEncode(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string hexEncode(const std::uint8_t* bytes, std::size_t length) {
    return base::hexText(bytes, length, true);
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text.push_back(kBase64Alphabet[(group >> 18) & 63]);
        text.push_back(kBase64Alphabet[(group >> 12) & 63]);
        text.push_back(kBase64Alphabet[(group >> 6) & 63]);
        text.push_back(kBase64Alphabet[group & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    // One leftover byte gives two characters and "==", two give three and "=". The single byte
    // 0x4D becomes "TQ==".
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        text.push_back(kBase64Alphabet[(group >> 18) & 63]);
        text.push_back(kBase64Alphabet[(group >> 12) & 63]);
        text.push_back(rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

std::vector<std::uint8_t> base64Decode(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t pending = 0;
    int bits = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '=') break;
        const int value = base64Value(c);
        if (value < 0) continue;
        // At most 12 bits are waiting here, so the mask drops only bits already written. For "TQ"
        // the values 19 and 16 make 0x4D0; shifting out the 4 spare bits leaves 0x4D.
        pending = ((pending << 6) | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>((pending >> bits) & 0xFF));
        }
    }
    return bytes;
}

std::string percentEncode(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char ch : text) {
        // Without the unsigned cast, a byte from 0x80 up could be negative and index kDigits out
        // of range.
        const auto c = static_cast<unsigned char>(ch);
        if (keptByPercentEncode(c)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(kDigits[c >> 4]);
            encoded.push_back(kDigits[c & 0x0F]);
        }
    }
    return encoded;
}

std::string percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '+') {
            decoded.push_back(' ');
            continue;
        }
        // Both digits must exist, so a final "%4" stays as it is. Decoded characters are not read
        // again: "%2541" gives "%41".
        if (ch == '%' && i + 2 < text.size()) {
            const int high = base::hexValue(text[i + 1]);
            const int low = base::hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>((high << 4) | low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(ch);
    }
    return decoded;
}
