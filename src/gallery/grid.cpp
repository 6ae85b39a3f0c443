#include "gallery/grid.h"

#include <algorithm>

#include "app/shell_types.h"

namespace gallery_grid {

namespace {

bool down(std::uint32_t bits, std::uint32_t button) { return (bits & button) != 0; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::size_t characterLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

}  // namespace

std::uint64_t moveSelection(std::uint32_t padBits, std::uint64_t selection, std::uint64_t count, int columns) {
    if (columns < 1) return selection;
    const std::int64_t k = columns;
    std::int64_t c = static_cast<std::int32_t>(static_cast<std::uint32_t>(selection));
    if (down(padBits, PadButton::Left) && c % k == 1) --c;
    if (down(padBits, PadButton::Right) && c % k + 1 < k) ++c;
    if (down(padBits, PadButton::Up)) c -= k;
    if (down(padBits, PadButton::Down)) c += k;
    if (c >= 0 && static_cast<std::uint64_t>(c) < count) return static_cast<std::uint64_t>(c);
    return selection;
}

std::uint64_t moveListingSelection(std::uint32_t padBits, std::uint64_t selection, std::uint64_t count) {
    const std::uint64_t cards = std::min<std::uint64_t>(count, kCardsPerPage);
    std::uint64_t s = selection;
    if (down(padBits, PadButton::Left) && s > 0) --s;
    if (down(padBits, PadButton::Right) && s + 1 < cards) ++s;
    if (down(padBits, PadButton::Up) && s > 2) s -= 3;
    if (down(padBits, PadButton::Down) && s + 3 < cards) s += 3;
    return s;
}

std::int64_t pageCount(std::int32_t total) { return (static_cast<std::int64_t>(total) + 5) / kCardsPerPage; }

bool hasNextPage(std::int32_t page, std::int32_t total) {
    return (static_cast<std::int64_t>(page) + 1) * kCardsPerPage < total;
}

std::vector<std::string> wrapText(const std::string& text, int maxWidth,
                                  const std::function<int(const std::string&)>& width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size()) break;
        std::size_t end = i;
        while (end < text.size() && !isSpace(text[end])) ++end;
        const std::string word = text.substr(i, end - i);
        i = end;
        if (width(word) <= maxWidth) {
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && width(candidate) > maxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        std::string piece;
        for (std::size_t at = 0; at < word.size();) {
            const std::size_t n = std::min(characterLength(static_cast<unsigned char>(word[at])), word.size() - at);
            const std::string next = piece + word.substr(at, n);
            if (!piece.empty() && width(next) > maxWidth) {
                lines.push_back(piece);
                piece = word.substr(at, n);
            } else {
                piece = next;
            }
            at += n;
        }
        line = piece;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace gallery_grid
