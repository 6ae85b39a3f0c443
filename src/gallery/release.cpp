/*
 * Decides from the raw text of a release reply whether a newer version is on offer. judge drives
 * the rest: readTag takes the tag out of the body, versionParts turns the tag and the built-in
 * version into lists of numbers, and judge compares those lists part by part. Nothing is kept
 * between calls.
 */
#include "gallery/release.h"

#include <algorithm>
#include <limits>

#include "base/text.h"

namespace release_check {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string readTag(std::string_view body) {
    const std::size_t key = body.find("\"tag_name\"");
    if (key == std::string_view::npos) return {};
    // 10 is the length of the key with its two quotes, so the colon is looked for just behind it.
    std::size_t i = body.find(':', key + 10);
    if (i == std::string_view::npos) return {};
    ++i;
    while (i < body.size() && base::isAsciiSpace(body[i])) ++i;
    if (i >= body.size() || body[i] != '"') return {};
    std::string tag;
    for (++i; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"') return tag;
        if (c != '\\') {
            tag += c;
            continue;
        }
        if (++i >= body.size()) return {};
        switch (body[i]) {
        case '"': tag += '"'; break;
        case '\\': tag += '\\'; break;
        case '/': tag += '/'; break;
        case 'n': tag += '\n'; break;
        case 'r': tag += '\r'; break;
        case 't': tag += '\t'; break;
        default: return {};
        }
    }
    // The body ended before the closing quote. The part read so far is dropped, or a cut
    // "Ver-1.12" could pass for "Ver-1.1".
    return {};
}

bool versionParts(const std::string& text, std::vector<std::uint32_t>& parts) {
    std::string_view rest = text;
    if (rest.substr(0, 4) == "Ver ") rest.remove_prefix(4);
    else if (!rest.empty() && (rest[0] == 'V' || rest[0] == 'v')) rest.remove_prefix(1);
    if (rest.empty() || rest.back() == '.') return false;
    std::vector<std::uint32_t> found;
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t dot = rest.find('.', start);
        const std::string_view part = rest.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty()) return false;
        std::uint64_t value = 0;
        for (const char c : part) {
            if (!isDigit(c)) return false;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            // Tested after each digit, so value is at most 4294967295 before the next step and
            // value * 10 + 9 cannot overflow 64 bits.
            if (value > std::numeric_limits<std::uint32_t>::max()) return false;
        }
        found.push_back(static_cast<std::uint32_t>(value));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    parts = std::move(found);
    return true;
}

Outcome judge(std::string_view body, const std::string& current, const std::string& assetName) {
    Outcome outcome;
    outcome.tag = readTag(body);
    if (outcome.tag.empty()) return outcome;
    // From here an early return means UpToDate; only the comparison at the end can raise it.
    outcome.verdict = Verdict::UpToDate;
    const std::string& tag = outcome.tag;
    if (tag.rfind("Ver-", 0) != 0) return outcome;
    // versionParts would itself drop a leading "v", so without this test "Ver-v1.2" would count as
    // a version.
    for (std::size_t i = 4; i < tag.size(); ++i) {
        if (!isDigit(tag[i]) && tag[i] != '.') return outcome;
    }
    std::vector<std::uint32_t> latest;
    std::vector<std::uint32_t> mine;
    if (!versionParts(tag.substr(4), latest) || !versionParts(current, mine)) return outcome;
    if (body.find("\"" + assetName + "\"") == std::string_view::npos) return outcome;
    const std::size_t n = std::max(latest.size(), mine.size());
    for (std::size_t i = 0; i < n; ++i) {
        // A missing part counts as 0: 1.2 equals 1.2.0, and 1.2.1 is newer than 1.2.
        const std::uint32_t a = i < latest.size() ? latest[i] : 0;
        const std::uint32_t b = i < mine.size() ? mine[i] : 0;
        if (a == b) continue;
        if (a > b) {
            outcome.verdict = Verdict::Newer;
            outcome.latestVersion = tag.substr(4);
        }
        break;
    }
    return outcome;
}

}  // namespace release_check
