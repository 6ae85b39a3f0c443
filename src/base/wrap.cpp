/*
 * Fills lines greedily: a word joins the current line while the joined text still measures within
 * the limit, and otherwise starts the next one. The line being built is stored only when something
 * no longer fits or the text ends.
 */
#include "base/wrap.h"

#include <algorithm>

#include "base/text.h"

namespace base {

namespace {

// The bytes of the character a lead byte starts; any byte that is no lead of two or three counts
// as the start of four, and the caller keeps the cut inside the word.
std::size_t characterLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

}  // namespace

std::vector<std::string> wrapWords(const std::string& text, int maxWidth,
                                   const std::function<int(const std::string&)>& width, LongWords longWords) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isAsciiSpace(text[i])) ++i;
        if (i >= text.size()) break;
        std::size_t end = i;
        while (end < text.size() && !isAsciiSpace(text[end])) ++end;
        const std::string word = text.substr(i, end - i);
        i = end;
        if (longWords == LongWords::Keep || width(word) <= maxWidth) {
            const std::string candidate = line.empty() ? word : line + " " + word;
            // Without the empty test, a kept word wider than maxWidth would put an empty line
            // ahead of itself.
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
            // A single character wider than maxWidth still gets a piece of its own, with no empty
            // piece pushed before it.
            if (!piece.empty() && width(next) > maxWidth) {
                lines.push_back(piece);
                piece = word.substr(at, n);
            } else {
                piece = next;
            }
            at += n;
        }
        // The last piece stays open for the words that follow: with widths counted in bytes and
        // maxWidth 5, "ab cdefghij k" becomes "ab", "cdefg" and "hij k".
        line = piece;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace base
