/*
 * Packs the three names and the logo into a single archive file in the zip layout, and reads such
 * a file back. Writing checks the limits, builds the whole archive in memory and then replaces the
 * target file. Reading walks the local entries from the first byte, verifies each one, remembers
 * where the names and the logo lie, and copies them out at the end. The names travel as a small
 * JSON object, written with jsonEscape and read by a scanner that looks up one top-level string at
 * a time. Both directions report failure through a message in error, which is cleared on success.
 */
#include "branding/bundle.h"

#include <new>
#include <string_view>

#include "base/text.h"
#include "branding/files.h"
#include "note/crc32.h"

namespace branding {

namespace {

constexpr std::uint64_t kMinFileBytes = 22;
constexpr std::uint64_t kMaxFileBytes = 9437184;
// The fixed part of a local header, as appendLocalEntry writes it before the name: 4 + 5 * 2 + 3 *
// 4 + 2 * 2 = 30.
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::string_view kJsonName = "branding.json";
constexpr std::string_view kLogoName = "logo.png";
constexpr std::uint16_t kVersion = 20;

constexpr const char* kUnsupported = "Only standard uncompressed branding.config files are supported.";
constexpr const char* kMissingNames = "Branding config is missing valid names or a logo.";

// Low byte first, as zip fields require: 20 becomes 14 00 in hexadecimal.
void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

void putBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The cast to unsigned char matters where char is signed: a byte FF would otherwise widen to
// FFFFFFFF and spoil the fields put together from it.
std::uint32_t byteAt(std::string_view in, std::size_t at) { return static_cast<unsigned char>(in[at]); }

// Does no range check, like get32: the caller makes sure that the field lies within the bytes.
std::uint16_t get16(std::string_view in, std::size_t at) {
    return static_cast<std::uint16_t>(byteAt(in, at) | (byteAt(in, at + 1) << 8));
}

std::uint32_t get32(std::string_view in, std::size_t at) {
    return byteAt(in, at) | (byteAt(in, at + 1) << 8) | (byteAt(in, at + 2) << 16) | (byteAt(in, at + 3) << 24);
}

// Three bytes are enough, since the four hexadecimal digits of an escape reach FFFF at most. Code
// E9 takes the middle branch and becomes C3 A9.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void skipSpace(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isJsonSpace(text[pos])) ++pos;
}

// Decodes the string literal whose opening quote is at pos; pos ends past the closing quote.
bool readString(std::string_view text, std::size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != '"') return false;
    // Collected apart from out, which therefore keeps its old value when the literal turns out to
    // be broken.
    std::string value;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            out = std::move(value);
            return true;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++pos >= text.size()) return false;
        switch (text[pos]) {
            case '"': value += '"'; break;
            case '/': value += '/'; break;
            case '\\': value += '\\'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case 'u': {
                // pos stands on the 'u' here, so four more bytes must follow it before the loop
                // may read them.
                if (text.size() - pos - 1 < 4) return false;
                unsigned code = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int digit = base::hexValue(text[pos + i]);
                    if (digit < 0) return false;
                    code = code * 16 + static_cast<unsigned>(digit);
                }
                appendUtf8(value, code);
                // Leaves pos on the last digit; the for loop's own step then moves past it.
                pos += 4;
                break;
            }
            default: return false;
        }
    }
    return false;
}

// Moves pos past a string literal without decoding it (its raw bytes stay between the quotes).
bool skipString(std::string_view text, std::size_t& pos) {
    for (++pos; pos < text.size(); ++pos) {
        if (text[pos] == '\\') {
            // Together with the loop's step this passes over the escaped byte, so an escaped quote
            // does not end the string.
            ++pos;
        } else if (text[pos] == '"') {
            ++pos;
            return true;
        }
    }
    return false;
}

// Moves pos past a value that is not a string: a number, a literal, or a nested object or array
// (strings inside it are skipped whole, so their brackets do not count).
bool skipOtherValue(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    std::size_t depth = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            // At depth 0 a quote is an error, as string values are handled by the caller. Inside a
            // nested value, skipString has already moved pos past the string, hence the continue
            // without another step.
            if (depth == 0 || !skipString(text, pos)) return false;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // A closing bracket at depth 0 belongs to the enclosing object, so it is left for the
            // caller to see.
            if (depth == 0) break;
            if (--depth == 0) {
                ++pos;
                return true;
            }
        } else if (depth == 0 && (c == ',' || isJsonSpace(c))) {
            break;
        }
        ++pos;
    }
    // Refuses a nested value that never closes, and an empty one such as the gap between colon and
    // comma in {"a":,"b":1}.
    return depth == 0 && pos > start;
}

// The string value of key among the members of the top-level object, unescaped. Keys are compared
// byte for byte with the text between their quotes; the first member with the key decides, and a
// key or value inside a nested value, or a value that merely looks like a key, never counts.
bool jsonString(std::string_view json, std::string_view key, std::string& value) {
    std::size_t pos = 0;
    skipSpace(json, pos);
    if (pos >= json.size() || json[pos] != '{') return false;
    ++pos;
    for (;;) {
        skipSpace(json, pos);
        if (pos >= json.size() || json[pos] != '"') return false;
        const std::size_t keyStart = pos + 1;
        if (!skipString(json, pos)) return false;
        // skipString leaves pos behind the closing quote, hence the minus one: in {"app":"X"}
        // keyStart is 2 and pos becomes 6, which gives a length of 3.
        const bool wanted = json.substr(keyStart, pos - 1 - keyStart) == key;
        skipSpace(json, pos);
        if (pos >= json.size() || json[pos] != ':') return false;
        ++pos;
        skipSpace(json, pos);
        if (pos < json.size() && json[pos] == '"') {
            // The search ends at the wanted member, so whatever follows it in the object is not
            // examined.
            if (wanted) return readString(json, pos, value);
            if (!skipString(json, pos)) return false;
        } else if (wanted || !skipOtherValue(json, pos)) {
            // Also taken when the wanted key has a value that is not a string; a later member with
            // the same key is not tried.
            return false;
        }
        skipSpace(json, pos);
        // The closing brace ends up here as well: the members have run out without the key being
        // found.
        if (pos >= json.size() || json[pos] != ',') return false;
        ++pos;
    }
}

// Writes the header with checksum and sizes already filled in, then the name and the data. The
// size appears twice because stored data is as long packed as unpacked, and readConfig insists
// that the two agree.
void appendLocalEntry(std::vector<std::uint8_t>& out, std::string_view name, const void* data, std::size_t size,
                      std::uint32_t crc) {
    put32(out, 0x04034B50);
    put16(out, kVersion);
    put16(out, 0);  // flags
    put16(out, 0);  // stored
    put16(out, 0);  // time
    put16(out, 0);  // date
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, static_cast<std::uint16_t>(name.size()));
    put16(out, 0);  // extra field
    putBytes(out, name.data(), name.size());
    putBytes(out, data, size);
}

// The directory's copy of the entry's details. The offset is the position of the local header,
// counted from the start of the archive, so it must be noted before that entry is appended.
void appendCentralEntry(std::vector<std::uint8_t>& out, std::string_view name, std::size_t size, std::uint32_t crc,
                        std::uint32_t offset) {
    put32(out, 0x02014B50);
    put16(out, kVersion);  // made by
    put16(out, kVersion);  // needed
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, static_cast<std::uint16_t>(name.size()));
    put16(out, 0);  // extra field
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, offset);
    putBytes(out, name.data(), name.size());
}

bool unsafeName(std::string_view name) {
    return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos || name == "..";
}

// at must not be beyond the end, or the subtraction would wrap. With fewer than four bytes left
// the answer is false, which ends readConfig's walk.
bool hasPrefix(std::string_view bytes, std::size_t at, std::uint32_t signature) {
    return bytes.size() - at >= 4 && get32(bytes, at) == signature;
}

// Looks at lengths alone, so a name that breaks another part of the name rule still passes here.
bool namesWithinLimits(const Bundle& bundle) {
    return nameProblem(bundle.app, NameField::App) != NameProblem::Length &&
           nameProblem(bundle.singular, NameField::Singular) != NameProblem::Length &&
           nameProblem(bundle.plural, NameField::Plural) != NameProblem::Length;
}

}  // namespace

std::string jsonEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        // Compared as unsigned, because with a signed char the bytes of UTF-8 sequences would be
        // negative and pass for control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

bool writeConfig(const std::string& path, const Bundle& bundle, std::string& error) {
    // These limits also keep the sizes and offsets below well within the archive's 32-bit fields.
    if (!namesWithinLimits(bundle) || bundle.logo.empty() || bundle.logo.size() > kMaxLogoBytes) {
        error = "Branding values or logo are outside supported limits.";
        return false;
    }
    const std::string json = "{\"app\":" + jsonEscape(bundle.app) + ",\"singular\":" + jsonEscape(bundle.singular) +
                             ",\"plural\":" + jsonEscape(bundle.plural) + "}";
    // Each checksum is computed once and used twice, in the local header and in the directory,
    // where the two must agree.
    const std::uint32_t jsonCrc = dulk::crc32(json.data(), json.size());
    const std::uint32_t logoCrc = dulk::crc32(bundle.logo.data(), bundle.logo.size());

    std::vector<std::uint8_t> archive;
    try {
        // The exact size apart from the contents: two local headers of 30, two directory entries
        // of 46, an end record of 22, and both names (13 + 8 bytes) twice make 60 + 92 + 22 + 42 =
        // 216. The appends below therefore need no further allocation, which matters because they
        // stand outside the try.
        archive.reserve(216 + json.size() + bundle.logo.size());
    } catch (const std::bad_alloc&) {
        error = "Could not write branding.config.";
        return false;
    }
    appendLocalEntry(archive, kJsonName, json.data(), json.size(), jsonCrc);
    // Taken before the logo's entry is appended, so that it points at that entry's local header;
    // the first entry simply has offset 0.
    const auto logoOffset = static_cast<std::uint32_t>(archive.size());
    appendLocalEntry(archive, kLogoName, bundle.logo.data(), bundle.logo.size(), logoCrc);
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    appendCentralEntry(archive, kJsonName, json.size(), jsonCrc, 0);
    appendCentralEntry(archive, kLogoName, bundle.logo.size(), logoCrc, logoOffset);
    // Must be measured before the end record is added, since the size covers the directory entries
    // only.
    const auto directorySize = static_cast<std::uint32_t>(archive.size() - directoryOffset);
    // The end record closes the archive: two disk numbers, the entry count for this disk and in
    // total, the directory's size and place, and an empty comment.
    put32(archive, 0x06054B50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, 2);
    put16(archive, 2);
    put32(archive, directorySize);
    put32(archive, directoryOffset);
    put16(archive, 0);

    // A temporary sibling renamed into place: a failed write never leaves a partial bundle, and
    // success is reported only once the file is flushed, synced and closed.
    switch (replaceFile(path, std::string_view(reinterpret_cast<const char*>(archive.data()), archive.size()))) {
        case FileWrite::OpenFailed:
            error = "Could not create branding.config.";
            return false;
        case FileWrite::WriteFailed:
        case FileWrite::FinishFailed:
        case FileWrite::CheckFailed:
            error = "Could not write branding.config.";
            return false;
        case FileWrite::Done:
            break;
    }
    error.clear();
    return true;
}

// Fills bundle step by step: after a failure some names may already be replaced, so use it only
// when the result is true.
bool readConfig(const std::string& path, Bundle& bundle, std::string& error) {
    std::string bytes;
    switch (readWholeFile(path, kMinFileBytes, kMaxFileBytes, bytes)) {
        case FileRead::OpenFailed:
            error = "Copy a .config file to the Tamberlino folder first.";
            return false;
        case FileRead::BadSize:
            error = "Branding config size is invalid.";
            return false;
        case FileRead::ReadFailed:
            error = "Could not read branding config.";
            return false;
        case FileRead::Done:
            break;
    }

    // Where the two entries' data lie; a later entry of the same name replaces an earlier one.
    std::string_view json;
    // This pointer and the json view point into bytes, which must stay unchanged until the names
    // and the logo have been copied out.
    const char* logoData = nullptr;
    std::size_t logoSize = 0;
    std::size_t at = 0;
    // The walk ends at the first position without a local header signature, normally the start of
    // the directory. The directory itself is not consulted, so the local headers alone decide what
    // is read.
    while (hasPrefix(bytes, at, 0x04034B50)) {
        // hasPrefix vouches for four bytes only; the fields below reach up to offset 29.
        if (bytes.size() - at < kLocalHeaderBytes) {
            error = "Branding config archive is truncated.";
            return false;
        }
        const std::uint16_t flags = get16(bytes, at + 6);
        const std::uint16_t method = get16(bytes, at + 8);
        const std::uint32_t crc = get32(bytes, at + 14);
        const std::uint32_t compressed = get32(bytes, at + 18);
        const std::uint32_t uncompressed = get32(bytes, at + 22);
        const std::uint16_t nameLength = get16(bytes, at + 26);
        const std::uint16_t extraLength = get16(bytes, at + 28);
        // Method 0 means stored. Requiring zero flags also rules out encrypted entries and those
        // whose sizes follow the data instead of standing in the header.
        if (flags != 0 || method != 0) {
            error = kUnsupported;
            return false;
        }
        // Added up in 64 bits, so the two lengths taken from the file cannot make the sum wrap.
        const std::uint64_t dataStart = std::uint64_t{at} + kLocalHeaderBytes + nameLength + extraLength;
        // The order counts: dataStart is known to lie within the file before it is subtracted from
        // the file's size.
        if (dataStart > bytes.size() || compressed != uncompressed || bytes.size() - dataStart < compressed) {
            error = kUnsupported;
            return false;
        }
        const char* data = bytes.data() + dataStart;
        // Checked before the name is looked at, so a damaged entry fails the import even when it
        // is neither the names nor the logo.
        if (dulk::crc32(data, compressed) != crc) {
            error = "Branding config file checksum failed.";
            return false;
        }
        const std::string_view name(bytes.data() + at + kLocalHeaderBytes, nameLength);
        if (name == kJsonName) {
            json = std::string_view(data, compressed);
        } else if (name == kLogoName) {
            logoData = data;
            logoSize = compressed;
        } else if (unsafeName(name)) {
            error = "Branding config contains an unsafe file path.";
            return false;
        }
        // Stays within the file because of the range check above, and moves on by at least 30
        // bytes even for an empty entry, so the loop must end.
        at = static_cast<std::size_t>(dataStart + compressed);
    }

    // Only the lengths here: whoever imports the names applies the name rule and says which is wrong.
    if (json.empty() || logoSize == 0 || logoSize > kMaxLogoBytes || !jsonString(json, "app", bundle.app) ||
        !jsonString(json, "singular", bundle.singular) || !jsonString(json, "plural", bundle.plural) ||
        !namesWithinLimits(bundle)) {
        // One message covers all these cases: a missing or empty entry, an oversized logo, JSON
        // that cannot be followed to a wanted name, and a name of the wrong length.
        error = kMissingNames;
        return false;
    }
    try {
        const auto* first = reinterpret_cast<const std::uint8_t*>(logoData);
        std::vector<std::uint8_t> logo(first, first + logoSize);
        // Swapped in only once the copy is complete, so running out of memory leaves the bundle's
        // previous logo in place.
        bundle.logo.swap(logo);
    } catch (const std::bad_alloc&) {
        error = "Could not read branding config.";
        return false;
    }
    error.clear();
    return true;
}

}  // namespace branding
